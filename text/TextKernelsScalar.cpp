// The text kernels in plain C++, a character at a time: the reference of the
// vector paths, and the path of processors without them.
#include <cstring>

#include "text/TextKernels.h"
#include "text/Utf8Encoder.h"
#include "text/Utf8Sequences.h"

namespace text_kernels {
namespace {

std::uint16_t unitAt(const std::uint16_t* units, std::size_t i)
{
    std::uint16_t unit;
    std::memcpy(&unit, units + i, sizeof unit);
    return unit;
}

void storeUnit(std::uint16_t* out, std::size_t i, std::uint32_t unit)
{
    const std::uint16_t value = static_cast<std::uint16_t>(unit);
    std::memcpy(out + i, &value, sizeof value);
}

std::size_t utf16ToUtf8(const std::uint16_t* units, std::size_t count, char* out)
{
    char* target = out;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t code = unitAt(units, i);
        if ((code & 0xFC00) == 0xD800 && i + 1 < count && (unitAt(units, i + 1) & 0xFC00) == 0xDC00)
            code = 0x10000 + ((code - 0xD800) << 10) + (unitAt(units, ++i) - 0xDC00u);
        target += encodeUtf8(code, target);
    }
    return static_cast<std::size_t>(target - out);
}

std::size_t wellFormedUtf8Length(const char* bytes, std::size_t count, unsigned stops)
{
    const unsigned char* const b = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t n = 0;
    while (n < count) {
        const unsigned char lead = b[n];
        if (lead < 0x80) {
            if ((lead == '\n' && (stops & stopAtLineFeed)) ||
                (lead == '\r' && (stops & stopAtCarriageReturn)))
                break;
            ++n;
            continue;
        }
        const int length = wellFormedSequenceLength(b + n, count - n);
        if (length == 0 || ((stops & stopAtC1) && lead == 0xC2 && b[n + 1] < 0xA0)) break;
        n += static_cast<std::size_t>(length);
    }
    return n;
}

std::size_t utf8ToUtf16(const char* bytes, std::size_t count, std::uint16_t* out)
{
    const unsigned char* const b = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t units = 0;
    for (std::size_t n = 0; n < count;) {
        const std::uint32_t lead = b[n];
        if (lead < 0x80) {
            storeUnit(out, units++, lead);
            n += 1;
        } else if (lead < 0xE0) {
            storeUnit(out, units++, utf8Of2(b + n));
            n += 2;
        } else if (lead < 0xF0) {
            storeUnit(out, units++, utf8Of3(b + n));
            n += 3;
        } else {
            const std::uint32_t code = utf8Of4(b + n);
            storeUnit(out, units++, highSurrogateOf(code));
            storeUnit(out, units++, lowSurrogateOf(code));
            n += 4;
        }
    }
    return units;
}

std::size_t asciiToBytes(const std::uint16_t* units, std::size_t count, char* out)
{
    std::size_t n = 0;
    for (; n < count; ++n) {
        const std::uint16_t unit = unitAt(units, n);
        if (unit > 0x7F) break;
        out[n] = static_cast<char>(unit);
    }
    return n;
}

std::size_t asciiLinesToUtf16(const char* bytes, std::size_t count, std::uint16_t* out, TextLineState& state)
{
    std::size_t n = 0;
    for (; n < count && !(state.atLineStart && state.emptyLineSeen); ++n) {
        const unsigned char byte = static_cast<unsigned char>(bytes[n]);
        if (byte >= 0x80 || byte == '\r') break;
        storeUnit(out, n, byte);
        if (byte == '\n') {
            if (state.atLineStart) state.emptyLineSeen = true;
            state.atLineStart = true;
        } else {
            state.atLineStart = false;
            state.emptyLineSeen = false;
        }
    }
    return n;
}

}  // namespace
}  // namespace text_kernels

extern const TextKernels scalarTextKernels = {text_kernels::utf16ToUtf8, text_kernels::wellFormedUtf8Length,
                                              text_kernels::utf8ToUtf16, text_kernels::asciiToBytes,
                                              text_kernels::asciiLinesToUtf16};
