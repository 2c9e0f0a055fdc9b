// Everything a reader hands out, as bytes.
#pragma once

#include <cstdint>
#include <string>

#include "io/CReader.h"

inline std::string readAll(CReader* reader)
{
    std::string out;
    char piece[65536];
    for (std::int32_t n; (n = reader->read(piece, sizeof piece)) > 0;)
        out.append(piece, static_cast<std::size_t>(n));
    return out;
}
