// UTF-16 surrogate units: a high unit followed by a low unit is one character
// above U+FFFF; a surrogate unit without its partner is no character at all.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

constexpr std::uint32_t replacementCharacter = 0xFFFD;

constexpr bool isHighSurrogate(std::uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool isLowSurrogate(std::uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

constexpr bool isSurrogate(std::uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// The character of a high and a low unit.
constexpr std::uint32_t combineSurrogates(WCHAR high, WCHAR low)
{
    return 0x10000 + ((static_cast<std::uint32_t>(high) - 0xD800) << 10) +
           (static_cast<std::uint32_t>(low) - 0xDC00);
}

// units[i] and units[i + 1] form a pair (i + 1 below count).
inline bool startsSurrogatePair(const WCHAR* units, std::int64_t i, std::int64_t count)
{
    return isHighSurrogate(units[i]) && i + 1 < count && isLowSurrogate(units[i + 1]);
}
