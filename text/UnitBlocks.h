// Blocks of 16 bytes or 16 UTF-16 units, tested and converted with 16-byte
// vector instructions (SSE2, which every x86-64 processor has) for the
// ASCII fast paths of the conversions, the filter and the writers. A test
// gives a mask with a lane per element; bits() makes it 16 bits, bit k for
// element k, and leadingClear() says how many elements from the start have
// their bit clear (16 when none is set). It includes nothing of ours, so
// that every folder may use it: units are of any 16-bit type (WCHAR).
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

// Lanes of all ones where a test holds.
class DBlockMask {
public:
    DBlockMask(__m128i low, __m128i high) : m_low(low), m_high(high) {}

    DBlockMask operator|(const DBlockMask& other) const
    {
        return {_mm_or_si128(m_low, other.m_low), _mm_or_si128(m_high, other.m_high)};
    }
    DBlockMask operator&(const DBlockMask& other) const
    {
        return {_mm_and_si128(m_low, other.m_low), _mm_and_si128(m_high, other.m_high)};
    }
    DBlockMask operator~() const
    {
        const __m128i ones = _mm_set1_epi32(-1);
        return {_mm_xor_si128(m_low, ones), _mm_xor_si128(m_high, ones)};
    }
    // A bit per unit, bit k for unit k.
    unsigned bits() const { return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(m_low, m_high))); }

private:
    // Units 0 to 7 and 8 to 15, 16 bits a lane.
    __m128i m_low;
    __m128i m_high;
};

// How many elements from the start of a block have their bit clear.
inline int leadingClear(unsigned bits)
{
    return bits == 0 ? 16 : __builtin_ctz(bits);
}

class DUnitBlock {
public:
    static constexpr int size = 16;

    template <typename Unit>
    explicit DUnitBlock(const Unit* units)
        : m_low(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units))),
          m_high(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8)))
    {
        static_assert(sizeof(Unit) == 2, "UTF-16 units");
    }

    DBlockMask equal(std::uint16_t value) const
    {
        const __m128i v = _mm_set1_epi16(static_cast<short>(value));
        return {_mm_cmpeq_epi16(m_low, v), _mm_cmpeq_epi16(m_high, v)};
    }
    // first <= unit <= last, unsigned.
    DBlockMask within(std::uint16_t first, std::uint16_t last) const
    {
        const __m128i start = _mm_set1_epi16(static_cast<short>(first));
        const __m128i span = _mm_set1_epi16(static_cast<short>(last - first));
        const __m128i zero = _mm_setzero_si128();
        return {_mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(m_low, start), span), zero),
                _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(m_high, start), span), zero)};
    }
    DBlockMask nonAscii() const
    {
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
        const __m128i zero = _mm_setzero_si128();
        const DBlockMask ascii(_mm_cmpeq_epi16(_mm_and_si128(m_low, high), zero),
                               _mm_cmpeq_epi16(_mm_and_si128(m_high, high), zero));
        return ~ascii;
    }
    // The 16 units as bytes; exact for units below 256.
    void narrowTo(char* out) const
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(m_low, m_high));
    }

private:
    __m128i m_low;
    __m128i m_high;
};

class DByteBlock {
public:
    static constexpr int size = 16;

    explicit DByteBlock(const void* bytes) : m_bytes(_mm_loadu_si128(static_cast<const __m128i*>(bytes))) {}

    // A bit per byte, set for bytes above 127 and for those equal to one of
    // the values.
    unsigned nonAsciiOr(unsigned char a, unsigned char b) const
    {
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(m_bytes, _mm_set1_epi8(static_cast<char>(a))),
                                          _mm_cmpeq_epi8(m_bytes, _mm_set1_epi8(static_cast<char>(b))));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(m_bytes, hits)));
    }
    unsigned nonAscii() const { return static_cast<unsigned>(_mm_movemask_epi8(m_bytes)); }
    // A bit per byte outside printable ASCII: below 32, DEL and above 127.
    unsigned notPrintableAscii() const
    {
        // Compared as signed, the bytes above 127 are below 32 too.
        const __m128i low = _mm_cmplt_epi8(m_bytes, _mm_set1_epi8(0x20));
        const __m128i del = _mm_cmpeq_epi8(m_bytes, _mm_set1_epi8(0x7F));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, del)));
    }
    // A bit per byte equal to value.
    unsigned equalBits(unsigned char value) const
    {
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(m_bytes, _mm_set1_epi8(static_cast<char>(value)))));
    }
    // The 16 bytes as units.
    template <typename Unit>
    void widenTo(Unit* out) const
    {
        static_assert(sizeof(Unit) == 2, "UTF-16 units");
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(m_bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(m_bytes, zero));
    }

private:
    __m128i m_bytes;
};

// The first n of the 16 elements at from (n below 16) to out, nothing past
// them: two copies that overlap in the middle, of 8 or 4 elements, or
// three single ones, instead of a loop whose end the processor cannot
// foresee.
template <typename Element>
void copyLeading(const Element* from, Element* out, int n)
{
    if (n >= 8) {
        std::memcpy(out, from, 8 * sizeof(Element));
        std::memcpy(out + n - 8, from + n - 8, 8 * sizeof(Element));
    } else if (n >= 4) {
        std::memcpy(out, from, 4 * sizeof(Element));
        std::memcpy(out + n - 4, from + n - 4, 4 * sizeof(Element));
    } else if (n > 0) {
        out[0] = from[0];
        out[n / 2] = from[n / 2];
        out[n - 1] = from[n - 1];
    }
}

// The same tests and copies under one name for both kinds of block.
inline unsigned nonAsciiBits(const DUnitBlock& block)
{
    return block.nonAscii().bits();
}
inline unsigned nonAsciiBits(const DByteBlock& block)
{
    return block.nonAscii();
}
inline void copyBlockTo(const DUnitBlock& block, char* out)
{
    block.narrowTo(out);
}
template <typename Unit>
void copyBlockTo(const DByteBlock& block, Unit* out)
{
    block.widenTo(out);
}
// The block's first n elements (n below 16), converted, to out.
inline void copyLeadingTo(const DUnitBlock& block, char* out, int n)
{
    char bytes[DUnitBlock::size];
    block.narrowTo(bytes);
    copyLeading(bytes, out, n);
}
template <typename Unit>
void copyLeadingTo(const DByteBlock& block, Unit* out, int n)
{
    Unit units[DByteBlock::size];
    block.widenTo(units);
    copyLeading(units, out, n);
}

// The block of 16 elements of a text of bytes or of units.
template <typename Element>
using DBlockOf = std::conditional_t<sizeof(Element) == 1, DByteBlock, DUnitBlock>;

// How many elements (units or bytes) from the start of units[0, count)
// pass: blocks go by the bits that blockFails sets (a bit for each element
// that does not pass), and the last elements by the block that ends with
// the text, whose first elements are known to pass; a text shorter than a
// block, element by element (unitPasses).
template <typename Unit, typename BlockFails, typename UnitPasses>
std::int64_t leadingPassing(const Unit* units, std::int64_t count, BlockFails blockFails,
                            UnitPasses unitPasses)
{
    using Block = DBlockOf<Unit>;
    constexpr std::int64_t size = Block::size;
    std::int64_t n = 0;
    while (count - n >= size) {
        const int clear = leadingClear(blockFails(Block(units + n)));
        n += clear;
        if (clear < size) return n;
    }
    const std::int64_t left = count - n;
    if (left > 0 && count >= size) {
        const std::int64_t clear = leadingClear(blockFails(Block(units + count - size)) >> (size - left));
        return n + (clear < left ? clear : left);
    }
    while (n < count && unitPasses(units[n])) ++n;
    return n;
}
