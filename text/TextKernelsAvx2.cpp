// The text kernels on AVX2, taken where the processor has it: ASCII and the
// UTF-8 check 32 bytes at a time, and the bytes of a block's characters put
// in their places by byte shuffles from tables built at compile time.
// Built with -mavx2 (and, for Windows, with aligned vector moves encoded as
// unaligned ones: mingw-w64's GCC does not align the stack to 32 bytes).
#include <immintrin.h>

#include "text/TextKernelSteps.h"

namespace text_kernels {
namespace {

struct Avx2Bytes {
    using Reg = __m256i;
    static constexpr std::size_t size = 32;

    static Reg load(const unsigned char* bytes)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    }
    static Reg splat(unsigned char value) { return _mm256_set1_epi8(static_cast<char>(value)); }
    static Reg zero() { return _mm256_setzero_si256(); }
    static Reg eq(Reg a, Reg b) { return _mm256_cmpeq_epi8(a, b); }
    static Reg unite(Reg a, Reg b) { return _mm256_or_si256(a, b); }
    static Reg intersect(Reg a, Reg b) { return _mm256_and_si256(a, b); }
    static Reg differ(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
    static Reg atLeast(Reg x, unsigned char value)
    {
        return _mm256_cmpeq_epi8(_mm256_max_epu8(x, splat(value)), x);
    }
    static Reg notAtLeast(Reg x, unsigned char value)
    {
        return _mm256_cmpeq_epi8(_mm256_min_epu8(x, splat(static_cast<unsigned char>(value - 1))), x);
    }
    static Reg lessSigned(Reg a, Reg b) { return _mm256_cmpgt_epi8(b, a); }
    static unsigned bits(Reg x) { return static_cast<unsigned>(_mm256_movemask_epi8(x)); }
    template <int k>
    static Reg unitsLeft(Reg x)
    {
        return _mm256_slli_epi16(x, k);
    }
    template <int k>
    static Reg unitsRight(Reg x)
    {
        return _mm256_srli_epi16(x, k);
    }
    // The check by three table lookups, each a nibble of the byte before or
    // of the byte itself giving the ways the pair can be wrong: a lead byte
    // not continued, a continuation after ASCII or after a whole character,
    // overlong forms, surrogates and values past U+10FFFF, and the leads
    // that can never start one (by the pairs they begin). A byte that the
    // third or fourth byte before requires as a continuation is wrong just
    // when it is not the second of two continuations.
    template <bool c1>
    static Reg wrong(Reg block, Reg before, Reg twoBefore, Reg threeBefore)
    {
        constexpr char tooShort = 1, tooLong = 2, overlong3 = 4, tooLarge = 8, surrogate = 16, overlong2 = 32,
                       tooLarge1000 = 64, overlong4 = 64, twoContinuations = static_cast<char>(128);
        constexpr char carry = tooShort | tooLong | twoContinuations;
        const Reg byBeforeHigh = _mm256_setr_epi8(
            tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, twoContinuations,
            twoContinuations, twoContinuations, twoContinuations, tooShort | overlong2, tooShort,
            tooShort | overlong3 | surrogate, tooShort | tooLarge | tooLarge1000 | overlong4, tooLong,
            tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, twoContinuations, twoContinuations,
            twoContinuations, twoContinuations, tooShort | overlong2, tooShort,
            tooShort | overlong3 | surrogate, tooShort | tooLarge | tooLarge1000 | overlong4);
        constexpr char large = carry | tooLarge | tooLarge1000;
        const Reg byBeforeLow = _mm256_setr_epi8(
            carry | overlong3 | overlong2 | overlong4, carry | overlong2, carry, carry, carry | tooLarge,
            large, large, large, large, large, large, large, large, large | surrogate, large, large,
            carry | overlong3 | overlong2 | overlong4, carry | overlong2, carry, carry, carry | tooLarge,
            large, large, large, large, large, large, large, large, large | surrogate, large, large);
        constexpr char continuation80 =
            tooLong | overlong2 | twoContinuations | overlong3 | tooLarge1000 | overlong4;
        constexpr char continuation90 = tooLong | overlong2 | twoContinuations | overlong3 | tooLarge;
        constexpr char continuationA0 = tooLong | overlong2 | twoContinuations | surrogate | tooLarge;
        const Reg byHigh = _mm256_setr_epi8(
            tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, continuation80,
            continuation90, continuationA0, continuationA0, tooShort, tooShort, tooShort, tooShort, tooShort,
            tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, continuation80,
            continuation90, continuationA0, continuationA0, tooShort, tooShort, tooShort, tooShort);
        const Reg nibble = splat(0x0F);
        const Reg special = _mm256_and_si256(
            _mm256_and_si256(
                _mm256_shuffle_epi8(byBeforeHigh, _mm256_and_si256(_mm256_srli_epi16(before, 4), nibble)),
                _mm256_shuffle_epi8(byBeforeLow, _mm256_and_si256(before, nibble))),
            _mm256_shuffle_epi8(byHigh, _mm256_and_si256(_mm256_srli_epi16(block, 4), nibble)));
        const Reg required = _mm256_or_si256(_mm256_subs_epu8(twoBefore, splat(0xDF)),
                                             _mm256_subs_epu8(threeBefore, splat(0xEF)));
        Reg wrongBytes = _mm256_xor_si256(special, _mm256_and_si256(_mm256_cmpgt_epi8(required, zero()),
                                                                    splat(static_cast<unsigned char>(0x80))));
        if (c1) {
            wrongBytes = _mm256_or_si256(wrongBytes,
                                         _mm256_and_si256(eq(before, splat(0xC2)), notAtLeast(block, 0xA0)));
        }
        // A lane of all ones for each byte with a way to be wrong.
        return _mm256_xor_si256(eq(wrongBytes, zero()), eq(zero(), zero()));
    }
    // utf8ByWindows: the units of the characters that end in the 32 bytes at
    // at, eight 16-bit lanes at a time shuffled to the front.
    static constexpr std::size_t overhang = 8;
    static void window(const unsigned char* at, Reg bytes, Reg before, Reg twoBefore, Reg threeBefore,
                       std::uint16_t*& out);
    // The first n of the block's bytes as units at out.
    static void widen(Reg block, std::uint16_t* out, unsigned n)
    {
        const Reg low = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(block));
        const Reg high = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(block, 1));
        if (n == size) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), low);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), high);
            return;
        }
        std::uint16_t units[32];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(units), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(units + 16), high);
        std::memcpy(out, units, n * sizeof *units);
    }
    // The block moved k bytes on, the previous block's last k bytes first.
    template <int k>
    static Reg before(Reg previous, Reg block)
    {
        return _mm256_alignr_epi8(block, _mm256_permute2x128_si256(previous, block, 0x21), 16 - k);
    }
};

// Byte shuffles that gather the bytes a block's characters need, by a mask
// of the block's lanes, with the count of bytes they give.
struct Shuffles {
    // Eight units below U+0800 (oneOrTwoBytes), by the mask of those below U+0080.
    unsigned char oneOrTwo[256][16];
    unsigned char oneOrTwoLength[256];
    // Four units (upToThreeBytes), by the masks of those below U+0080 (low
    // four bits) and below U+0800 (high four).
    unsigned char upToThree[256][16];
    unsigned char upToThreeLength[256];
    // The 16-bit lanes whose bits are set, to the front.
    unsigned char lanes[256][16];
    unsigned char laneCount[256];
    // The 24 bytes of eight units of three bytes each, from their lead and
    // middle bytes (16-bit lanes) and from their last bytes: bytes 0 to 15
    // and 16 to 23.
    unsigned char threeLeads[2][16];
    unsigned char threeLasts[2][16];
};

constexpr Shuffles makeShuffles()
{
    Shuffles s{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned j = 0;
        for (unsigned k = 0; k < 8; ++k) {
            s.oneOrTwo[m][j++] = static_cast<unsigned char>(2 * k);
            if (((m >> k) & 1) == 0) s.oneOrTwo[m][j++] = static_cast<unsigned char>(2 * k + 1);
        }
        s.oneOrTwoLength[m] = static_cast<unsigned char>(j);
        while (j < 16) s.oneOrTwo[m][j++] = 0x80;

        j = 0;
        for (unsigned k = 0; k < 4; ++k) {
            const unsigned length = 3 - ((m >> k) & 1) - ((m >> (k + 4)) & 1);
            for (unsigned b = 0; b < length; ++b) s.upToThree[m][j++] = static_cast<unsigned char>(4 * k + b);
        }
        s.upToThreeLength[m] = static_cast<unsigned char>(j);
        while (j < 16) s.upToThree[m][j++] = 0x80;

        j = 0;
        for (unsigned p = 0; p < 8; ++p) {
            if (((m >> p) & 1) == 0) continue;
            s.lanes[m][j++] = static_cast<unsigned char>(2 * p);
            s.lanes[m][j++] = static_cast<unsigned char>(2 * p + 1);
        }
        s.laneCount[m] = static_cast<unsigned char>(j / 2);
        while (j < 16) s.lanes[m][j++] = 0x80;
    }
    for (unsigned j = 0; j < 32; ++j) {
        const unsigned k = j / 3;
        const unsigned r = j % 3;
        const bool used = j < 24;
        s.threeLeads[j / 16][j % 16] = static_cast<unsigned char>(used && r < 2 ? 2 * k + r : 0x80);
        s.threeLasts[j / 16][j % 16] = static_cast<unsigned char>(used && r == 2 ? k : 0x80);
    }
    return s;
}

constexpr Shuffles shuffles = makeShuffles();

[[gnu::always_inline]] inline __m128i shuffleOf(const unsigned char (&table)[16])
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
}

[[gnu::always_inline]] inline void store16(void* out, __m128i bytes)
{
    _mm_storeu_si128(static_cast<__m128i*>(out), bytes);
}

// The two 128-bit lanes of bytes, each shuffled by its row of a table
// (first, second), to out one after the other: a row gives the lane's
// first bytes, as many as its length says. Returns the end of them; writes
// up to 16 bytes past it.
template <std::size_t rows>
[[gnu::always_inline]] inline char* twoLanes(__m256i bytes, const unsigned char (&table)[rows][16],
                                             const unsigned char (&lengths)[rows], unsigned first,
                                             unsigned second, char* out)
{
    const __m256i shuffled =
        _mm256_shuffle_epi8(bytes, _mm256_inserti128_si256(_mm256_castsi128_si256(shuffleOf(table[first])),
                                                           shuffleOf(table[second]), 1));
    store16(out, _mm256_castsi256_si128(shuffled));
    out += lengths[first];
    store16(out, _mm256_extracti128_si256(shuffled, 1));
    return out + lengths[second];
}

// Eight units (no surrogate) as their one to three UTF-8 bytes at out, a
// 32-bit lane each (as upToThreeBytes); writes up to 12 bytes past them.
[[gnu::always_inline]] inline char* eightUnitsUpToThreeBytes(__m128i u, char* out)
{
    const __m256i units = _mm256_cvtepu16_epi32(u);
    const __m256i one = _mm256_cmpgt_epi32(_mm256_set1_epi32(0x80), units);
    const __m256i two = _mm256_cmpgt_epi32(_mm256_set1_epi32(0x800), units);
    const __m256i three = _mm256_or_si256(
        _mm256_or_si256(_mm256_set1_epi32(0x8080E0), _mm256_srli_epi32(units, 12)),
        _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(units, 2), _mm256_set1_epi32(0x3F00)),
                        _mm256_and_si256(_mm256_slli_epi32(units, 16), _mm256_set1_epi32(0x3F0000))));
    const __m256i twoBytes =
        _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(0x80C0), _mm256_srli_epi32(units, 6)),
                        _mm256_and_si256(_mm256_slli_epi32(units, 8), _mm256_set1_epi32(0x3F00)));
    const __m256i lanes = _mm256_blendv_epi8(_mm256_blendv_epi8(three, twoBytes, two), units, one);
    const unsigned ones = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(one)));
    const unsigned twos = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(two)));
    const unsigned first = (ones & 0xF) | ((twos & 0xF) << 4);
    const unsigned second = (ones >> 4) | ((twos >> 4) << 4);
    return twoLanes(lanes, shuffles.upToThree, shuffles.upToThreeLength, first, second, out);
}

// Eight units from U+0800 on (no surrogate) as their 24 bytes at out;
// writes 8 bytes past them.
[[gnu::always_inline]] inline char* eightThreeByteUnits(__m128i u, char* out)
{
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(u, 12), unitsOf(0xE0));
    const __m128i middle = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(u, 6), unitsOf(0x3F)), unitsOf(0x80));
    const __m128i last = _mm_or_si128(_mm_and_si128(u, unitsOf(0x3F)), unitsOf(0x80));
    const __m128i leadsAndMiddles = _mm_or_si128(lead, _mm_slli_epi16(middle, 8));
    const __m128i lasts = _mm_packus_epi16(last, last);
    for (unsigned half = 0; half < 2; ++half) {
        store16(out + 16 * half,
                _mm_or_si128(_mm_shuffle_epi8(leadsAndMiddles, shuffleOf(shuffles.threeLeads[half])),
                             _mm_shuffle_epi8(lasts, shuffleOf(shuffles.threeLasts[half]))));
    }
    return out + 24;
}

// Eight units (no surrogate) as UTF-8 at out; writes up to 12 bytes past
// what it gives.
[[gnu::always_inline]] inline char* eightUnits(__m128i u, char* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(u, unitsOf(0xFF80)), zero);
    const unsigned small =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(u, unitsOf(0xF800)), zero)));
    if (small == 0) return eightThreeByteUnits(u, out);
    if (small == 0xFFFF) {
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii, zero)));
        store16(out, _mm_shuffle_epi8(oneOrTwoBytes(u, ascii), shuffleOf(shuffles.oneOrTwo[m])));
        return out + shuffles.oneOrTwoLength[m];
    }
    return eightUnitsUpToThreeBytes(u, out);
}

// Sixteen units as UTF-8 at out, which moves past them; returns the units
// taken (seventeen for a pair the block's end parts). Writes up to 12 bytes
// past what it gives.
[[gnu::always_inline]] inline std::size_t sixteenUnits(const std::uint16_t* units, char*& out)
{
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units));
    const __m128i low = _mm256_castsi256_si128(u);
    const __m128i high = _mm256_extracti128_si256(u, 1);
    if (_mm256_testz_si256(u, _mm256_set1_epi16(static_cast<short>(0xFF80)))) {
        store16(out, _mm_packus_epi16(low, high));
        out += 16;
        return 16;
    }
    if (!_mm256_testz_si256(u, _mm256_set1_epi16(static_cast<short>(0xF800)))) {
        // The units before the first surrogate by lanes when there are eight.
        if (surrogateBits(low) != 0) return unitsToSurrogate(units, out);
        out = eightUnits(low, out);
        if (surrogateBits(high) != 0) return 8;
        out = eightUnits(high, out);
        return 16;
    }
    // All below U+0800: one or two bytes each, a lane of eight at a time.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ascii =
        _mm256_cmpeq_epi16(_mm256_and_si256(u, _mm256_set1_epi16(static_cast<short>(0xFF80))), zero);
    const __m256i lead = _mm256_or_si256(_mm256_srli_epi16(u, 6), _mm256_set1_epi16(0xC0));
    const __m256i trail =
        _mm256_or_si256(_mm256_and_si256(u, _mm256_set1_epi16(0x3F)), _mm256_set1_epi16(0x80));
    const __m256i words = _mm256_blendv_epi8(_mm256_or_si256(lead, _mm256_slli_epi16(trail, 8)), u, ascii);
    const unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(ascii, zero)));
    const unsigned first = m & 0xFF;
    const unsigned second = (m >> 16) & 0xFF;
    out = twoLanes(words, shuffles.oneOrTwo, shuffles.oneOrTwoLength, first, second, out);
    return 16;
}

std::size_t utf16ToUtf8(const std::uint16_t* units, std::size_t count, char* out)
{
    char* target = out;
    std::size_t n = 0;
    // While units follow to write over what a block writes past its bytes.
    while (count - n >= 16 + 12) n += sixteenUnits(units + n, target);
    auto block = [](const std::uint16_t* in, char*& t) __attribute__((always_inline))
    {
        return sixteenUnits(in, t);
    };
    target += finish<16, 3 * 32 + 12>(units + n, count - n, target, block);
    return static_cast<std::size_t>(target - out);
}

std::size_t wellFormedUtf8Length(const char* bytes, std::size_t count, unsigned stops)
{
    return checkedUtf8Length<Avx2Bytes>(bytes, count, stops);
}

[[gnu::always_inline]] inline void Avx2Bytes::window(const unsigned char* at, Reg bytes, Reg before,
                                                     Reg twoBefore, Reg threeBefore, std::uint16_t*& out)
{
    if (bits(bytes) == 0) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16),
                            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
        out += 32;
        return;
    }
    if (bits(unite(atLeast(bytes, 0xF0), atLeast(threeBefore, 0xF0))) != 0) {
        charactersEndingIn(at, size, out);
        return;
    }
    const unsigned ends = ~bits(lessSigned(load(at + 1), splat(0xC0)));
    const UnitsByEnd<Avx2Bytes> units = unitsByEnd<Avx2Bytes>(bytes, before, twoBefore);
    // Lanes of positions 0 to 7 and 16 to 23, and of 8 to 15 and 24 to 31.
    const __m256i low = _mm256_unpacklo_epi8(units.low, units.high);
    const __m256i high = _mm256_unpackhi_epi8(units.low, units.high);
    const unsigned m[4] = {ends & 0xFF, (ends >> 8) & 0xFF, (ends >> 16) & 0xFF, ends >> 24};
    const __m256i lows = _mm256_shuffle_epi8(
        low, _mm256_inserti128_si256(_mm256_castsi128_si256(shuffleOf(shuffles.lanes[m[0]])),
                                     shuffleOf(shuffles.lanes[m[2]]), 1));
    const __m256i highs = _mm256_shuffle_epi8(
        high, _mm256_inserti128_si256(_mm256_castsi128_si256(shuffleOf(shuffles.lanes[m[1]])),
                                      shuffleOf(shuffles.lanes[m[3]]), 1));
    store16(out, _mm256_castsi256_si128(lows));
    out += shuffles.laneCount[m[0]];
    store16(out, _mm256_castsi256_si128(highs));
    out += shuffles.laneCount[m[1]];
    store16(out, _mm256_extracti128_si256(lows, 1));
    out += shuffles.laneCount[m[2]];
    store16(out, _mm256_extracti128_si256(highs, 1));
    out += shuffles.laneCount[m[3]];
}

std::size_t utf8ToUtf16(const char* text, std::size_t count, std::uint16_t* out)
{
    return utf8ByWindows<Avx2Bytes>(text, count, out);
}

// The 32 units at units as bytes (exact for ASCII), and a bit for each
// unit that is ASCII.
struct AsciiBlock {
    __m256i bytes;
    unsigned ascii;
};

[[gnu::always_inline]] inline AsciiBlock asciiBlock(const std::uint16_t* units)
{
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + 16));
    const __m256i mask = _mm256_set1_epi16(static_cast<short>(0xFF80));
    const __m256i zero = _mm256_setzero_si256();
    // Packing works by 128-bit lanes: the quadwords back in order.
    const __m256i ascii =
        _mm256_permute4x64_epi64(_mm256_packs_epi16(_mm256_cmpeq_epi16(_mm256_and_si256(low, mask), zero),
                                                    _mm256_cmpeq_epi16(_mm256_and_si256(high, mask), zero)),
                                 0xD8);
    return {_mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8),
            static_cast<unsigned>(_mm256_movemask_epi8(ascii))};
}

std::size_t asciiToBytes(const std::uint16_t* units, std::size_t count, char* out)
{
    std::size_t n = 0;
    for (; count - n >= 32; n += 32) {
        const AsciiBlock block = asciiBlock(units + n);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n), block.bytes);
        if (block.ascii != 0xFFFFFFFFu) return n + static_cast<unsigned>(__builtin_ctz(~block.ascii));
    }
    if (n == count) return n;
    if (count >= 32) {
        // The last units as the block that ends with them: its first units
        // were written as the same bytes already.
        const AsciiBlock last = asciiBlock(units + count - 32);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count - 32), last.bytes);
        return n + static_cast<unsigned>(__builtin_ctz(~(last.ascii >> (32 - (count - n)))));
    }
    // Fewer units than a block, from a copy padded with a unit that is not ASCII.
    std::uint16_t copy[32];
    std::memset(copy, 0xFF, sizeof copy);
    std::memcpy(copy, units, count * sizeof *copy);
    const AsciiBlock block = asciiBlock(copy);
    char bytes[32];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), block.bytes);
    std::memcpy(out, bytes, count);
    return static_cast<unsigned>(__builtin_ctz(~block.ascii));
}

std::size_t asciiLinesToUtf16(const char* bytes, std::size_t count, std::uint16_t* out, TextLineState& state)
{
    return asciiLinesByBlocks<Avx2Bytes>(bytes, count, out, state);
}

}  // namespace
}  // namespace text_kernels

extern const TextKernels avx2TextKernels = {text_kernels::utf16ToUtf8, text_kernels::wellFormedUtf8Length,
                                            text_kernels::utf8ToUtf16, text_kernels::asciiToBytes,
                                            text_kernels::asciiLinesToUtf16};
