#include "text/UnicodeConversion.h"

#include <cstdint>

#include "text/UnitBlocks.h"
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

// ASCII runs go sixteen units at a time while the target has room for a
// whole block; nothing is written past the units converted. Fewer than
// sixteen units before the end of the source go as the block that ends
// with it, when that block is ASCII: its first units were converted one
// for one already, and the same units are written over them again.
template <typename Block, typename From, typename To>
void copyAsciiBlocks(const From* start, const From*& source, const From* sourceEnd, To*& target,
                     const To* targetEnd)
{
    constexpr std::ptrdiff_t size = Block::size;
    while (sourceEnd - source >= size && targetEnd - target >= size) {
        const Block block(source);
        const int n = leadingClear(nonAsciiBits(block));
        if (n == size) {
            copyBlockTo(block, target);
        } else {
            copyLeadingTo(block, target, n);
        }
        source += n;
        target += n;
        if (n < size) return;
    }
    const std::ptrdiff_t left = sourceEnd - source;
    if (left == 0 || sourceEnd - start < size || targetEnd - target < left) return;
    const Block last(sourceEnd - size);
    if (nonAsciiBits(last) != 0) return;
    copyBlockTo(last, target + left - size);
    source = sourceEnd;
    target += left;
}

}  // namespace

ConversionResult convertUtf16ToUtf8(const WCHAR** sourceCursor, const WCHAR* sourceEnd, char** targetCursor,
                                    char* targetEnd)
{
    const WCHAR* source = *sourceCursor;
    char* target = *targetCursor;
    ConversionResult result = conversionOk;
    while (source < sourceEnd) {
        copyAsciiBlocks<DUnitBlock>(*sourceCursor, source, sourceEnd, target, targetEnd);
        if (source == sourceEnd) break;
        // A unit that is no surrogate, or a whole pair, goes at once when it
        // fits; the rest (lone surrogates, too little room) takes the
        // general way below.
        const std::uint32_t unit = static_cast<std::uint16_t>(*source);
        if ((unit < highSurrogateFirst || unit > lowSurrogateLast) &&
            targetEnd - target >= utf8Length(unit)) {
            target += encodeUtf8(unit, target);
            ++source;
            continue;
        }
        if (unit >= highSurrogateFirst && unit <= highSurrogateLast && sourceEnd - source >= 2 &&
            targetEnd - target >= 4) {
            const std::uint32_t next = static_cast<std::uint16_t>(source[1]);
            if (next >= lowSurrogateFirst && next <= lowSurrogateLast) {
                const std::uint32_t code =
                    ((unit - highSurrogateFirst) << 10) + (next - lowSurrogateFirst) + 0x10000;
                target[0] = static_cast<char>(0xF0 | (code >> 18));
                target[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                target[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                target[3] = static_cast<char>(0x80 | (code & 0x3F));
                target += 4;
                source += 2;
                continue;
            }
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
    while (source < end) {
        copyAsciiBlocks<DByteBlock>(reinterpret_cast<const unsigned char*>(*sourceCursor), source, end,
                                    target, targetEnd);
        if (source == end) break;
        // Well-formed sequences with room for their units go at once;
        // everything else takes the general way below, which also gives
        // every failure its result.
        const unsigned char lead = *source;
        if (lead < 0x80 && target < targetEnd) {
            *target++ = lead;
            ++source;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF && end - source >= 2 && target < targetEnd &&
            isContinuation(source[1], 0x80, 0xBF)) {
            *target++ = static_cast<WCHAR>(((lead & 0x1Fu) << 6) | (source[1] & 0x3Fu));
            source += 2;
            continue;
        }
        if (lead >= 0xE0 && lead <= 0xEF && end - source >= 3 && target < targetEnd &&
            isContinuation(source[1], lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF) &&
            isContinuation(source[2], 0x80, 0xBF)) {
            *target++ =
                static_cast<WCHAR>(((lead & 0x0Fu) << 12) | ((source[1] & 0x3Fu) << 6) | (source[2] & 0x3Fu));
            source += 3;
            continue;
        }
        if (lead >= 0xF0 && lead <= 0xF4 && end - source >= 4 && targetEnd - target >= 2 &&
            isContinuation(source[1], lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF) &&
            isContinuation(source[2], 0x80, 0xBF) && isContinuation(source[3], 0x80, 0xBF)) {
            const std::uint32_t above = (((lead & 0x07u) << 18) | ((source[1] & 0x3Fu) << 12) |
                                         ((source[2] & 0x3Fu) << 6) | (source[3] & 0x3Fu)) -
                                        0x10000;
            *target++ = static_cast<WCHAR>((above >> 10) + highSurrogateFirst);
            *target++ = static_cast<WCHAR>((above & 0x3FF) + lowSurrogateFirst);
            source += 4;
            continue;
        }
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
