#include "text/UnicodeConversion.h"

#include <algorithm>
#include <cstdint>

#include "text/TextKernels.h"
#include "text/Utf8Encoder.h"

namespace {

constexpr std::uint32_t highSurrogateFirst = 0xD800;
constexpr std::uint32_t highSurrogateLast = 0xDBFF;
constexpr std::uint32_t lowSurrogateFirst = 0xDC00;
constexpr std::uint32_t lowSurrogateLast = 0xDFFF;

// Continuation bytes, and 0xC0/0xC1 (overlong) and 0xF5 up (beyond U+10FFFF).
bool isIllegalLead(unsigned char lead)
{
    return lead >= 0x80 && (lead < 0xC2 || lead > 0xF4);
}

// Trailing bytes that follow a lead byte, by its top bits.
int trailingBytes(unsigned char lead)
{
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

bool isContinuation(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

// What accumulating value * 64 + byte adds for the marks of each length.
constexpr std::uint32_t accumulatedMarks[4] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u};

// The trailing bytes of a sequence whose lead byte is legal.
bool hasWellFormedTrail(const unsigned char* sequence, int trailing)
{
    const unsigned char lead = sequence[0];
    for (int i = 1; i <= trailing; ++i) {
        if (sequence[i] < 0x80 || sequence[i] > 0xBF) return false;
    }
    if (trailing == 0) return true;
    const unsigned char first = sequence[1];
    switch (lead) {
    case 0xE0: return first >= 0xA0;
    case 0xED: return first <= 0x9F;
    case 0xF0: return first >= 0x90;
    case 0xF4: return first <= 0x8F;
    default: return true;
    }
}

// UTF-8 runs are checked and converted a stretch at a time, so that the
// conversion finds the stretch in the cache.
constexpr std::ptrdiff_t stretch = 4096;

bool isHighSurrogate(std::uint16_t unit)
{
    return unit >= highSurrogateFirst && unit <= highSurrogateLast;
}

const std::uint16_t* unitsOf(const WCHAR* units)
{
    return reinterpret_cast<const std::uint16_t*>(units);
}

std::uint16_t* unitsOf(WCHAR* units)
{
    return reinterpret_cast<std::uint16_t*>(units);
}

}  // namespace

ConversionResult convertUtf16ToUtf8(const WCHAR** sourceCursor, const WCHAR* sourceEnd, char** targetCursor,
                                    char* targetEnd)
{
    const WCHAR* source = *sourceCursor;
    char* target = *targetCursor;
    ConversionResult result = conversionOk;
    const TextKernels& kernels = textKernels();
    while (source < sourceEnd) {
        // Whole characters go by the kernel while three bytes a unit fit, up
        // to a high surrogate that ends them, which may begin a pair with
        // what comes after; that and the rest, a character at a time, the
        // general way below.
        std::ptrdiff_t fits = std::min(sourceEnd - source, (targetEnd - target) / 3);
        if (fits > 0 && isHighSurrogate(static_cast<std::uint16_t>(source[fits - 1]))) --fits;
        if (fits > 0) {
            target += kernels.utf16ToUtf8(unitsOf(source), static_cast<std::size_t>(fits), target);
            source += fits;
            continue;
        }
        const WCHAR* start = source;
        std::uint32_t ch = static_cast<std::uint16_t>(*source++);
        if (ch >= highSurrogateFirst && ch <= highSurrogateLast) {
            if (source == sourceEnd) {
                source = start;
                result = sourceExhausted;
                break;
            }
            const std::uint32_t next = static_cast<std::uint16_t>(*source);
            if (next >= lowSurrogateFirst && next <= lowSurrogateLast) {
                ch = ((ch - highSurrogateFirst) << 10) + (next - lowSurrogateFirst) + 0x10000;
                ++source;
            }
        }
        if (targetEnd - target < utf8Length(ch)) {
            source = start;
            result = targetExhausted;
            break;
        }
        target += encodeUtf8(ch, target);
    }
    *sourceCursor = source;
    *targetCursor = target;
    return result;
}

ConversionResult convertUtf8ToUtf16(const char** sourceCursor, const char* sourceEnd, WCHAR** targetCursor,
                                    WCHAR* targetEnd)
{
    const unsigned char* source = reinterpret_cast<const unsigned char*>(*sourceCursor);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(sourceEnd);
    WCHAR* target = *targetCursor;
    ConversionResult result = conversionOk;
    const TextKernels& kernels = textKernels();
    while (source < end) {
        // Whole well-formed characters go by the kernel while a unit a byte
        // fits; the rest, a character at a time, the general way below, which
        // also gives every failure its result.
        std::size_t run =
            kernels.wellFormedUtf8Length(reinterpret_cast<const char*>(source),
                                         static_cast<std::size_t>(std::min(end - source, stretch)), 0);
        while (run > 0) {
            std::size_t fits = std::min(run, static_cast<std::size_t>(targetEnd - target));
            // Not inside a character.
            while (fits > 0 && fits < run && isContinuation(source[fits], 0x80, 0xBF)) --fits;
            if (fits == 0) break;
            target += kernels.utf8ToUtf16(reinterpret_cast<const char*>(source), fits, unitsOf(target));
            source += fits;
            run -= fits;
        }
        if (source == end) break;
        const int trailing = trailingBytes(*source);
        // A lead byte that can never start a character is ill-formed wherever
        // it stands; only a possible sequence can be cut by the end.
        if (isIllegalLead(*source)) {
            result = sourceIllegal;
            break;
        }
        if (trailing >= end - source) {
            result = sourceExhausted;
            break;
        }
        if (!hasWellFormedTrail(source, trailing)) {
            result = sourceIllegal;
            break;
        }
        std::uint32_t ch = 0;
        for (int i = 0; i <= trailing; ++i) ch = (ch << 6) + source[i];
        ch -= accumulatedMarks[trailing];
        if (target >= targetEnd) {
            result = targetExhausted;
            break;
        }
        if (ch <= 0xFFFF) {
            *target++ = static_cast<WCHAR>(ch);
        } else {
            if (targetEnd - target < 2) {
                result = targetExhausted;
                break;
            }
            ch -= 0x10000;
            *target++ = static_cast<WCHAR>((ch >> 10) + highSurrogateFirst);
            *target++ = static_cast<WCHAR>((ch & 0x3FF) + lowSurrogateFirst);
        }
        source += trailing + 1;
    }
    *sourceCursor = reinterpret_cast<const char*>(source);
    *targetCursor = target;
    return result;
}
