// The all-ASCII fast paths of the string conversions. Fixed-size blocks
// without an early exit inside let the compiler handle many units per
// instruction; only the tail goes one by one.
#pragma once

#include <cstdint>
#include <type_traits>

namespace ascii_text {

constexpr std::int64_t blockUnits = 32;

// True when no unit (UTF-16 unit or byte, read unsigned) exceeds 127.
template <typename Unit>
bool isAscii(const Unit* text, std::int64_t count)
{
    using Value = typename std::make_unsigned<Unit>::type;
    std::int64_t i = 0;
    for (; i + blockUnits <= count; i += blockUnits) {
        unsigned bits = 0;
        for (std::int64_t k = 0; k < blockUnits; ++k) bits |= static_cast<Value>(text[i + k]);
        if (bits > 127) return false;
    }
    unsigned bits = 0;
    for (; i < count; ++i) bits |= static_cast<Value>(text[i]);
    return bits <= 127;
}

// Copies ASCII units into another unit type, one for one.
template <typename From, typename To>
void copyAscii(const From* __restrict text, std::int64_t count, To* __restrict out)
{
    std::int64_t i = 0;
    for (; i + blockUnits <= count; i += blockUnits) {
        for (std::int64_t k = 0; k < blockUnits; ++k) out[i + k] = static_cast<To>(text[i + k]);
    }
    for (; i < count; ++i) out[i] = static_cast<To>(text[i]);
}

}  // namespace ascii_text
