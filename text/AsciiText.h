// The all-ASCII fast paths of the string conversions: sixteen bytes or
// units at a time (text/UnitBlocks.h); only the tail goes one by one.
#pragma once

#include <cstdint>

#include "platform/Platform.h"
#include "text/UnitBlocks.h"

namespace ascii_text {

// True when no unit (UTF-16 unit or byte, read unsigned) exceeds 127.
inline bool isAscii(const WCHAR* text, std::int64_t count)
{
    std::int64_t i = 0;
    for (; count - i >= DUnitBlock::size; i += DUnitBlock::size) {
        if (DUnitBlock(text + i).nonAscii().bits() != 0) return false;
    }
    unsigned bits = 0;
    for (; i < count; ++i) bits |= static_cast<std::uint16_t>(text[i]);
    return bits <= 127;
}

inline bool isAscii(const char* text, std::int64_t count)
{
    std::int64_t i = 0;
    for (; count - i >= DByteBlock::size; i += DByteBlock::size) {
        if (DByteBlock(text + i).nonAscii() != 0) return false;
    }
    unsigned bits = 0;
    for (; i < count; ++i) bits |= static_cast<unsigned char>(text[i]);
    return bits <= 127;
}

// Copies ASCII units into bytes, or bytes into units, one for one.
inline void copyAscii(const WCHAR* text, std::int64_t count, char* out)
{
    std::int64_t i = 0;
    for (; count - i >= DUnitBlock::size; i += DUnitBlock::size) DUnitBlock(text + i).narrowTo(out + i);
    for (; i < count; ++i) out[i] = static_cast<char>(text[i]);
}

inline void copyAscii(const char* text, std::int64_t count, WCHAR* out)
{
    std::int64_t i = 0;
    for (; count - i >= DByteBlock::size; i += DByteBlock::size) DByteBlock(text + i).widenTo(out + i);
    for (; i < count; ++i) out[i] = static_cast<unsigned char>(text[i]);
}

}  // namespace ascii_text
