// The steps the SSE2 and the AVX2 text kernels share, on 16-byte vectors
// (and the UTF-8 check on vectors of either width). Only the kernels'
// sources include it, each compiled for its own instruction set: everything
// here is in an unnamed namespace, so that each source keeps its own copy
// and no copy built for AVX2 can stand in for another (text_kernels around
// it names the kernels in profiles).
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/TextKernels.h"
#include "text/Utf8Sequences.h"

namespace text_kernels {
namespace {

[[gnu::always_inline]] inline __m128i bytesOf(unsigned char value)
{
    return _mm_set1_epi8(static_cast<char>(value));
}

[[gnu::always_inline]] inline __m128i unitsOf(std::uint16_t value)
{
    return _mm_set1_epi16(static_cast<short>(value));
}

[[gnu::always_inline]] inline __m128i select(__m128i mask, __m128i ifSet, __m128i ifClear)
{
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// Byte lanes of all ones where the byte is 0x80 to 0xBF.
[[gnu::always_inline]] inline __m128i continuationBytes(__m128i bytes)
{
    // Read as signed, they are those below 0xC0.
    return _mm_cmpgt_epi8(bytesOf(0xC0), bytes);
}

// Eight units below U+0800 as one or two UTF-8 bytes in their 16-bit lane:
// the unit itself below U+0080 (ascii has its lanes set), else the lead
// byte low and the trailing byte high.
[[gnu::always_inline]] inline __m128i oneOrTwoBytes(__m128i units, __m128i ascii)
{
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(units, 6), unitsOf(0xC0));
    const __m128i trail = _mm_or_si128(_mm_and_si128(units, unitsOf(0x3F)), unitsOf(0x80));
    return select(ascii, units, _mm_or_si128(lead, _mm_slli_epi16(trail, 8)));
}

// Four units (no surrogates), one in each 32-bit lane, as their one to three
// UTF-8 bytes from the lane's low end; one and two give the lanes of the
// units below U+0080 and U+0800.
[[gnu::always_inline]] inline __m128i upToThreeBytes(__m128i units, __m128i one, __m128i two)
{
    const __m128i three =
        _mm_or_si128(_mm_or_si128(_mm_set1_epi32(0x8080E0), _mm_srli_epi32(units, 12)),
                     _mm_or_si128(_mm_and_si128(_mm_slli_epi32(units, 2), _mm_set1_epi32(0x3F00)),
                                  _mm_and_si128(_mm_slli_epi32(units, 16), _mm_set1_epi32(0x3F0000))));
    const __m128i twoBytes = _mm_or_si128(_mm_or_si128(_mm_set1_epi32(0x80C0), _mm_srli_epi32(units, 6)),
                                          _mm_and_si128(_mm_slli_epi32(units, 8), _mm_set1_epi32(0x3F00)));
    return select(one, units, select(two, twoBytes, three));
}

// For a block of V::size bytes of well-formed text with the blocks that
// start one and two bytes before it, the unit of the character that ends at
// each byte, whatever lies past it: the low bytes of the units in low, the
// high bytes in high (characters of one to three bytes; those of four give
// none).
template <typename V>
struct UnitsByEnd {
    typename V::Reg low;
    typename V::Reg high;
};

template <typename V>
[[gnu::always_inline]] inline UnitsByEnd<V> unitsByEnd(typename V::Reg bytes, typename V::Reg before,
                                                       typename V::Reg twoBefore)
{
    using R = typename V::Reg;
    const R trailing = V::lessSigned(bytes, V::splat(0xC0));
    const R trailingBefore = V::lessSigned(before, V::splat(0xC0));
    // The shifts by 16-bit lanes move no set bit into the other byte.
    const R low =
        V::unite(V::intersect(bytes, V::splat(0x7F)),
                 V::intersect(trailing, V::template unitsLeft<6>(V::intersect(before, V::splat(0x03)))));
    const R high =
        V::unite(V::intersect(trailing, V::template unitsRight<2>(V::intersect(before, V::splat(0x3C)))),
                 V::intersect(V::intersect(trailing, trailingBefore),
                              V::template unitsLeft<4>(V::intersect(twoBefore, V::splat(0x0F)))));
    return {low, high};
}

// The characters of four bytes give two units; a window that holds one goes
// a character at a time: every character that ends in the size bytes at at
// (which have the three before them), as UTF-16 to out.
[[gnu::always_inline]] inline void charactersEndingIn(const unsigned char* at, std::size_t size,
                                                      std::uint16_t*& out)
{
    const unsigned char* c = at;
    while ((*c & 0xC0) == 0x80) --c;
    for (;;) {
        const std::uint32_t lead = c[0];
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (c + length > at + size) return;
        std::uint32_t code = lead;
        if (length == 2) code = utf8Of2(c);
        if (length == 3) code = utf8Of3(c);
        if (length == 4) {
            code = utf8Of4(c);
            const std::uint16_t pair[2] = {highSurrogateOf(code), lowSurrogateOf(code)};
            std::memcpy(out, pair, sizeof pair);
            out += 2;
        } else {
            const std::uint16_t unit = static_cast<std::uint16_t>(code);
            std::memcpy(out, &unit, sizeof unit);
            out += 1;
        }
        c += length;
    }
}

// utf8ToUtf16 by windows of V::size bytes, each giving the units of the
// characters that end in it, so that every window starts where the last
// one ended and none waits for the one before. V::window(at, bytes, before,
// twoBefore, threeBefore, out) takes the window's bytes and those of the
// blocks that start one to three bytes before it, reads the byte after the
// window and writes up to V::overhang units past its own. The first window
// has zeros before it, the last bytes go from a copy with the three bytes
// before them and zeros after them (each zero one unit), into scratch.
template <typename V>
[[gnu::always_inline]] inline void windowAt(const unsigned char* at, std::uint16_t*& out)
{
    V::window(at, V::load(at), V::load(at - 1), V::load(at - 2), V::load(at - 3), out);
}

template <typename V>
[[gnu::always_inline]] inline std::size_t utf8ByWindows(const char* text, std::size_t count,
                                                        std::uint16_t* out)
{
    constexpr std::size_t size = V::size;
    // Bytes after a window whose units surely write over what it writes
    // past its own (a unit for three bytes at least), and the byte after it.
    constexpr std::size_t room = size + 1 + 3 * V::overhang;
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
    std::uint16_t* target = out;
    std::size_t n = 0;
    if (count >= room) {
        const typename V::Reg first = V::load(bytes);
        V::window(bytes, first, V::template before<1>(V::zero(), first),
                  V::template before<2>(V::zero(), first), V::template before<3>(V::zero(), first), target);
        for (n = size; count - n >= room; n += size) windowAt<V>(bytes + n, target);
    }
    const std::size_t rest = count - n;
    const std::size_t before = n < 3 ? n : 3;
    unsigned char copy[3 + room + size] = {};
    std::memcpy(copy + 3 - before, bytes + n - before, before + rest);
    std::uint16_t scratch[room + size + V::overhang];
    std::uint16_t* t = scratch;
    std::size_t k = 0;
    for (; k < rest; k += size) windowAt<V>(copy + 3 + k, t);
    const std::size_t produced = static_cast<std::size_t>(t - scratch) - (k - rest);
    std::memcpy(target, scratch, produced * sizeof *scratch);
    return static_cast<std::size_t>(target - out) + produced;
}

// asciiLinesToUtf16 by blocks of V::size bytes: the LFs that complete an
// empty line are those at a line start, the LF before them or the state
// telling; a block is taken up to the first byte that stops (not ASCII, CR)
// or that follows such an LF. The last bytes go from a copy padded with
// bytes that stop. V::widen(block, out, n) writes the first n units.
template <typename V>
[[gnu::always_inline]] inline std::size_t asciiLinesByBlocks(const char* text, std::size_t count,
                                                             std::uint16_t* out, TextLineState& state)
{
    using R = typename V::Reg;
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
    bool atLineStart = state.atLineStart;
    bool emptyLineSeen = state.emptyLineSeen;
    std::size_t n = 0;
    while (n < count && !(atLineStart && emptyLineSeen)) {
        R block;
        if (count - n >= V::size) {
            block = V::load(bytes + n);
        } else {
            unsigned char copy[V::size];
            std::memset(copy, 0x80, sizeof copy);
            std::memcpy(copy, bytes + n, count - n);
            block = V::load(copy);
        }
        const unsigned feeds = V::bits(V::eq(block, V::splat('\n')));
        const unsigned emptyLines = feeds & ((feeds << 1) | (atLineStart ? 1u : 0u));
        const unsigned stops = V::bits(V::unite(block, V::eq(block, V::splat('\r')))) | (emptyLines << 1);
        const unsigned taken =
            stops == 0 ? static_cast<unsigned>(V::size) : static_cast<unsigned>(__builtin_ctz(stops));
        V::widen(block, out + n, taken);
        if (taken > 0) {
            const unsigned last = 1u << (taken - 1);
            atLineStart = (feeds & last) != 0;
            emptyLineSeen = (emptyLines & last) != 0;
        }
        n += taken;
        if (taken < V::size) break;
    }
    state = {atLineStart, emptyLineSeen};
    return n;
}

// A bit pair for each of the eight units that is a surrogate.
[[gnu::always_inline]] inline unsigned surrogateBits(__m128i units)
{
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, unitsOf(0xF800)), unitsOf(0xD800))));
}

// The units of a block up to its first surrogate and the character that
// starts there, a character at a time: a pair as one (its low half may
// follow the block), a half without its partner as its own three bytes.
// UTF-8 to out, which moves past it; returns the units taken.
[[gnu::always_inline]] inline std::size_t unitsToSurrogate(const std::uint16_t* units, char*& out)
{
    std::size_t i = 0;
    for (bool surrogate = false; !surrogate;) {
        std::uint16_t unit;
        std::memcpy(&unit, units + i, sizeof unit);
        std::uint32_t code = unit;
        ++i;
        surrogate = (unit & 0xF800) == 0xD800;
        if ((unit & 0xFC00) == 0xD800) {
            std::uint16_t next;
            std::memcpy(&next, units + i, sizeof next);
            if ((next & 0xFC00) == 0xDC00) {
                code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00u);
                ++i;
            }
        }
        unsigned char bytes[4];
        std::size_t length = 1;
        if (code < 0x80) {
            bytes[0] = static_cast<unsigned char>(code);
        } else if (code < 0x800) {
            bytes[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            length = 2;
        } else if (code < 0x10000) {
            bytes[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
            bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            length = 3;
        } else {
            bytes[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
            bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
            bytes[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            length = 4;
        }
        std::memcpy(out, bytes, length);
        out += length;
    }
    return i;
}

// The end of a conversion whose steps read and write past what they take
// and give: steps from the text itself while a step's input is there, then
// from a copy of the last elements padded with zeros (each of which gives
// one element), all into scratch, and only the output of the text's own
// elements to out. step(in, t) converts at least one element at in, which
// has blockIn elements, to t, which moves past its output, and returns the
// elements it took. Returns the output's length.
template <std::size_t blockIn, std::size_t scratchSize, typename In, typename Out, typename Step>
[[gnu::always_inline]] inline std::size_t finish(const In* in, std::size_t count, Out* out, Step step)
{
    Out scratch[scratchSize];
    Out* t = scratch;
    std::size_t n = 0;
    while (count - n >= blockIn) n += step(in + n, t);
    if (n < count) {
        In copy[2 * blockIn] = {};
        const std::size_t rest = count - n;
        std::memcpy(copy, in + n, rest * sizeof(In));
        std::size_t k = 0;
        while (k < rest) k += step(copy + k, t);
        t -= k - rest;
    }
    const std::size_t produced = static_cast<std::size_t>(t - scratch);
    std::memcpy(out, scratch, produced * sizeof(Out));
    return produced;
}

// Where the check of a well-formed text that goes wrong (or ends) at byte
// n stops: at n, or at the lead byte of a character that n would continue.
[[gnu::always_inline]] inline std::size_t stopBefore(const unsigned char* bytes, std::size_t n)
{
    if (n >= 1 && bytes[n - 1] >= 0xC0) return n - 1;
    if (n >= 2 && bytes[n - 2] >= 0xE0) return n - 2;
    return n >= 3 && bytes[n - 3] >= 0xF0 ? n - 3 : n;
}

// The UTF-8 check of wellFormedUtf8Length on a block of V::size bytes by
// compares, with the three blocks that start one, two and three bytes
// before it: the lanes of the bytes that are wrong. A byte is wrong where
// it continues no character or where a character's next byte does not
// continue it, where it can lead none (C0, C1, F5 to FF), where the second
// byte leaves the range after E0, ED, F0 and F4, and, with stopAtC1, where
// it is the second of C2 80 to C2 9F.
template <typename V, bool c1>
[[gnu::always_inline]] inline typename V::Reg comparedWrongBytes(typename V::Reg block,
                                                                 typename V::Reg before,
                                                                 typename V::Reg twoBefore,
                                                                 typename V::Reg threeBefore)
{
    using R = typename V::Reg;
    const R expected = V::unite(V::atLeast(before, 0xC0),
                                V::unite(V::atLeast(twoBefore, 0xE0), V::atLeast(threeBefore, 0xF0)));
    const R wrong = V::differ(expected, V::lessSigned(block, V::splat(0xC0)));
    const R neverLeads = V::unite(V::atLeast(block, 0xF5),
                                  V::unite(V::eq(block, V::splat(0xC0)), V::eq(block, V::splat(0xC1))));
    const R belowA0 = V::notAtLeast(block, 0xA0);
    R lowSecond = V::unite(V::intersect(V::eq(before, V::splat(0xE0)), belowA0),
                           V::intersect(V::eq(before, V::splat(0xF0)), V::notAtLeast(block, 0x90)));
    if (c1) lowSecond = V::unite(lowSecond, V::intersect(V::eq(before, V::splat(0xC2)), belowA0));
    const R highSecond = V::unite(V::intersect(V::eq(before, V::splat(0xED)), V::atLeast(block, 0xA0)),
                                  V::intersect(V::eq(before, V::splat(0xF4)), V::atLeast(block, 0x90)));
    return V::unite(V::unite(wrong, neverLeads), V::unite(lowSecond, highSecond));
}

// wellFormedUtf8Length on vectors of V::size bytes for a text of at least
// V::size + 3 bytes, the bytes before each block read again from memory,
// the last bytes as the block that ends with the text. Before the first
// wrong byte (V::wrong) every character is whole and right; where the
// check stops depends on no more than that byte and the three before it.
template <typename V, unsigned stops>
[[gnu::always_inline]] inline std::size_t checkedBlocks(const unsigned char* bytes, std::size_t count)
{
    using R = typename V::Reg;
    constexpr bool c1 = (stops & stopAtC1) != 0;
    auto stoppedAt = [](R block) {
        R stopped = V::zero();
        if (stops & stopAtLineFeed) stopped = V::eq(block, V::splat('\n'));
        if (stops & stopAtCarriageReturn) stopped = V::unite(stopped, V::eq(block, V::splat('\r')));
        return stopped;
    };
    // The first block, after nothing.
    R block = V::load(bytes);
    R stopped = stoppedAt(block);
    if (V::bits(block) == 0) {
        const unsigned bits = V::bits(stopped);
        if (bits != 0) return static_cast<unsigned>(__builtin_ctz(bits));
    } else {
        const R wrong = V::template wrong<c1>(block, V::template before<1>(V::zero(), block),
                                              V::template before<2>(V::zero(), block),
                                              V::template before<3>(V::zero(), block));
        const unsigned bits = V::bits(V::unite(wrong, stopped));
        if (bits != 0) return stopBefore(bytes, static_cast<unsigned>(__builtin_ctz(bits)));
    }
    bool previousAscii = V::bits(block) == 0;
    std::size_t n = V::size;
    for (;; n += V::size) {
        // The last bytes as the block that ends with the text: the bytes it
        // shares with the block before are right.
        if (count - n < V::size) {
            if (n == count) break;
            n = count - V::size;
            previousAscii = false;
        }
        block = V::load(bytes + n);
        stopped = stoppedAt(block);
        const bool ascii = V::bits(block) == 0;
        if (previousAscii && ascii) {
            // ASCII after ASCII: only a stop can end it.
            const unsigned bits = V::bits(stopped);
            if (bits != 0) return n + static_cast<unsigned>(__builtin_ctz(bits));
        } else {
            const R wrong = V::template wrong<c1>(block, V::load(bytes + n - 1), V::load(bytes + n - 2),
                                                  V::load(bytes + n - 3));
            const unsigned bits = V::bits(V::unite(wrong, stopped));
            if (bits != 0) return stopBefore(bytes, n + static_cast<unsigned>(__builtin_ctz(bits)));
        }
        previousAscii = ascii;
        if (n + V::size == count) break;
    }
    // A character that the end cuts.
    return stopBefore(bytes, count);
}

// The same for a text of any length: a short one from a copy padded with
// zeros, which are right and stop nothing.
template <typename V, unsigned stops>
std::size_t checkedUtf8Length(const char* text, std::size_t count)
{
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
    if (count >= V::size + 3) return checkedBlocks<V, stops>(bytes, count);
    unsigned char copy[2 * V::size] = {};
    std::memcpy(copy, bytes, count);
    const std::size_t n = checkedBlocks<V, stops>(copy, sizeof copy);
    return n < count ? n : count;
}

// wellFormedUtf8Length with the stops known when it is built.
template <typename V>
std::size_t checkedUtf8Length(const char* text, std::size_t count, unsigned stops)
{
    constexpr unsigned lines = stopAtLineFeed | stopAtCarriageReturn;
    switch (stops & (lines | stopAtC1)) {
    case 0: return checkedUtf8Length<V, 0>(text, count);
    case stopAtLineFeed: return checkedUtf8Length<V, stopAtLineFeed>(text, count);
    case stopAtCarriageReturn: return checkedUtf8Length<V, stopAtCarriageReturn>(text, count);
    case lines: return checkedUtf8Length<V, lines>(text, count);
    case stopAtC1: return checkedUtf8Length<V, stopAtC1>(text, count);
    case stopAtLineFeed | stopAtC1: return checkedUtf8Length<V, stopAtLineFeed | stopAtC1>(text, count);
    case stopAtCarriageReturn | stopAtC1:
        return checkedUtf8Length<V, stopAtCarriageReturn | stopAtC1>(text, count);
    default: return checkedUtf8Length<V, lines | stopAtC1>(text, count);
    }
}

}  // namespace
}  // namespace text_kernels
