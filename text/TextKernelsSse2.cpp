// The text kernels on SSE2, which every x86-64 processor has: the tests
// and conversions take 16 bytes at a time; without a byte shuffle, the
// bytes of a block's characters go to their places a lane at a time.
#include <emmintrin.h>

#include "text/TextKernelSteps.h"

namespace text_kernels {
namespace {

struct Sse2Bytes {
    using Reg = __m128i;
    static constexpr std::size_t size = 16;

    static Reg load(const unsigned char* bytes)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    }
    static Reg splat(unsigned char value) { return bytesOf(value); }
    static Reg zero() { return _mm_setzero_si128(); }
    static Reg eq(Reg a, Reg b) { return _mm_cmpeq_epi8(a, b); }
    static Reg unite(Reg a, Reg b) { return _mm_or_si128(a, b); }
    static Reg intersect(Reg a, Reg b) { return _mm_and_si128(a, b); }
    static Reg differ(Reg a, Reg b) { return _mm_xor_si128(a, b); }
    static Reg atLeast(Reg x, unsigned char value)
    {
        return _mm_cmpeq_epi8(_mm_max_epu8(x, bytesOf(value)), x);
    }
    static Reg notAtLeast(Reg x, unsigned char value)
    {
        return _mm_cmpeq_epi8(_mm_min_epu8(x, bytesOf(static_cast<unsigned char>(value - 1))), x);
    }
    static Reg lessSigned(Reg a, Reg b) { return _mm_cmpgt_epi8(b, a); }
    static unsigned bits(Reg x) { return static_cast<unsigned>(_mm_movemask_epi8(x)); }
    template <int k>
    static Reg unitsLeft(Reg x)
    {
        return _mm_slli_epi16(x, k);
    }
    template <int k>
    static Reg unitsRight(Reg x)
    {
        return _mm_srli_epi16(x, k);
    }
    template <bool c1>
    static Reg wrong(Reg block, Reg before, Reg twoBefore, Reg threeBefore)
    {
        return comparedWrongBytes<Sse2Bytes, c1>(block, before, twoBefore, threeBefore);
    }
    // utf8ByWindows: the units of the characters that end in the 16 bytes at
    // at; without a byte shuffle, each unit goes to its place on its own.
    static constexpr std::size_t overhang = 1;
    static void window(const unsigned char* at, Reg bytes, Reg before, Reg twoBefore, Reg threeBefore,
                       std::uint16_t*& out)
    {
        if (bits(bytes) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero()));
            out += 16;
            return;
        }
        if (bits(unite(atLeast(bytes, 0xF0), atLeast(threeBefore, 0xF0))) != 0) {
            charactersEndingIn(at, size, out);
            return;
        }
        const unsigned ends = ~bits(continuationBytes(load(at + 1))) & 0xFFFF;
        const UnitsByEnd<Sse2Bytes> units = unitsByEnd<Sse2Bytes>(bytes, before, twoBefore);
        std::uint16_t all[16];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(all), _mm_unpacklo_epi8(units.low, units.high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(all + 8), _mm_unpackhi_epi8(units.low, units.high));
        std::uint16_t* target = out;
        // Mostly ASCII: every unit in turn; else only those that end a character.
        unsigned trailing = ~ends & 0xFFFF;
        trailing &= trailing - 1;
        trailing &= trailing - 1;
        if ((trailing & (trailing - 1)) == 0) {
            for (unsigned p = 0; p < 16; ++p) {
                std::memcpy(target, all + p, 2);
                target += (ends >> p) & 1;
            }
        } else {
            for (unsigned left = ends; left != 0; left &= left - 1)
                std::memcpy(target++, all + __builtin_ctz(left), 2);
        }
        out = target;
    }
    // The first n of the block's bytes as units at out.
    static void widen(Reg block, std::uint16_t* out, unsigned n)
    {
        const Reg low = _mm_unpacklo_epi8(block, zero());
        const Reg high = _mm_unpackhi_epi8(block, zero());
        if (n == size) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), high);
            return;
        }
        std::uint16_t units[16];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(units), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(units + 8), high);
        std::memcpy(out, units, n * sizeof *units);
    }
    // The block moved k bytes on, the previous block's last k bytes first.
    template <int k>
    static Reg before(Reg previous, Reg block)
    {
        return _mm_or_si128(_mm_slli_si128(block, k), _mm_srli_si128(previous, 16 - k));
    }
};

[[gnu::always_inline]] inline __m128i loadUnits(const std::uint16_t* units)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
}

// Four units in 32-bit lanes as UTF-8 at out; writes up to 3 bytes past
// what it gives.
[[gnu::always_inline]] inline char* fourUnits(__m128i units, char* out)
{
    const __m128i one = _mm_cmplt_epi32(units, _mm_set1_epi32(0x80));
    const __m128i two = _mm_cmplt_epi32(units, _mm_set1_epi32(0x800));
    std::uint32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), upToThreeBytes(units, one, two));
    const unsigned ones = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(one)));
    const unsigned twos = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(two)));
    for (unsigned k = 0; k < 4; ++k) {
        std::memcpy(out, lanes + k, 4);
        out += 3 - ((ones >> k) & 1) - ((twos >> k) & 1);
    }
    return out;
}

// Eight units as UTF-8 at out, which moves past them; returns the units
// taken (nine for a pair the block's end parts). Writes up to 3 bytes past
// what it gives.
[[gnu::always_inline]] inline std::size_t eightUnits(const std::uint16_t* units, char*& out)
{
    const __m128i u = loadUnits(units);
    const __m128i zero = _mm_setzero_si128();
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(u, unitsOf(0xFF80)), zero);
    const unsigned asciiBits = static_cast<unsigned>(_mm_movemask_epi8(ascii));
    if (asciiBits == 0xFFFF) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(u, u));
        out += 8;
        return 8;
    }
    const unsigned surrogates = surrogateBits(u);
    if (surrogates != 0) {
        // The units before the first surrogate by lanes when there are four.
        if ((surrogates & 0xFF) != 0) return unitsToSurrogate(units, out);
        out = fourUnits(_mm_unpacklo_epi16(u, zero), out);
        return 4;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(u, unitsOf(0xF800)), zero)) == 0xFFFF) {
        std::uint16_t words[8];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words), oneOrTwoBytes(u, ascii));
        for (unsigned k = 0; k < 8; ++k) {
            std::memcpy(out, words + k, 2);
            out += 2 - ((asciiBits >> (2 * k)) & 1);
        }
        return 8;
    }
    out = fourUnits(_mm_unpackhi_epi16(u, zero), fourUnits(_mm_unpacklo_epi16(u, zero), out));
    return 8;
}

std::size_t utf16ToUtf8(const std::uint16_t* units, std::size_t count, char* out)
{
    char* target = out;
    std::size_t n = 0;
    // While units follow to write over what a block writes past its bytes.
    while (count - n >= 8 + 3) n += eightUnits(units + n, target);
    auto block = [](const std::uint16_t* in, char*& t) __attribute__((always_inline))
    {
        return eightUnits(in, t);
    };
    target += finish<8, 3 * 16 + 3>(units + n, count - n, target, block);
    return static_cast<std::size_t>(target - out);
}

std::size_t wellFormedUtf8Length(const char* bytes, std::size_t count, unsigned stops)
{
    return checkedUtf8Length<Sse2Bytes>(bytes, count, stops);
}

std::size_t utf8ToUtf16(const char* text, std::size_t count, std::uint16_t* out)
{
    return utf8ByWindows<Sse2Bytes>(text, count, out);
}

// A bit for each of the 16 units from units that is ASCII.
[[gnu::always_inline]] inline unsigned asciiBits(__m128i low, __m128i high)
{
    const __m128i zero = _mm_setzero_si128();
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(low, unitsOf(0xFF80)), zero),
                                          _mm_cmpeq_epi16(_mm_and_si128(high, unitsOf(0xFF80)), zero))));
}

std::size_t asciiToBytes(const std::uint16_t* units, std::size_t count, char* out)
{
    std::size_t n = 0;
    for (; count - n >= 16; n += 16) {
        const __m128i low = loadUnits(units + n);
        const __m128i high = loadUnits(units + n + 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_packus_epi16(low, high));
        const unsigned ascii = asciiBits(low, high);
        if (ascii != 0xFFFF) return n + static_cast<unsigned>(__builtin_ctz(~ascii));
    }
    if (n == count) return n;
    if (count >= 16) {
        // The last units as the block that ends with them: its first units
        // were written as the same bytes already.
        const __m128i low = loadUnits(units + count - 16);
        const __m128i high = loadUnits(units + count - 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count - 16), _mm_packus_epi16(low, high));
        return n + static_cast<unsigned>(__builtin_ctz(~(asciiBits(low, high) >> (16 - (count - n)))));
    }
    // Fewer units than a block, from a copy padded with a unit that is not ASCII.
    std::uint16_t copy[16];
    std::memset(copy, 0xFF, sizeof copy);
    std::memcpy(copy, units, count * sizeof *copy);
    const __m128i low = loadUnits(copy);
    const __m128i high = loadUnits(copy + 8);
    char bytes[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(low, high));
    std::memcpy(out, bytes, count);
    return static_cast<unsigned>(__builtin_ctz(~asciiBits(low, high)));
}

std::size_t asciiLinesToUtf16(const char* bytes, std::size_t count, std::uint16_t* out, TextLineState& state)
{
    return asciiLinesByBlocks<Sse2Bytes>(bytes, count, out, state);
}

}  // namespace
}  // namespace text_kernels

extern const TextKernels sse2TextKernels = {text_kernels::utf16ToUtf8, text_kernels::wellFormedUtf8Length,
                                            text_kernels::utf8ToUtf16, text_kernels::asciiToBytes,
                                            text_kernels::asciiLinesToUtf16};
