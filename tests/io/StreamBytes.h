// Test bytes for sinks and readers.
#pragma once

#include <string>

#include "io/CReader.h"

// Bytes that tell their position: a reordering or a repeat shows at once.
inline std::string patterned(std::size_t n, std::size_t offset = 0)
{
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i + offset) * 7 % 251);
    return bytes;
}

// Everything a reader still has to give.
inline std::string readAll(CReader& reader)
{
    std::string out;
    char piece[65536];
    for (std::int32_t n; (n = reader.read(piece, sizeof piece)) > 0;) out.append(piece, n);
    return out;
}
