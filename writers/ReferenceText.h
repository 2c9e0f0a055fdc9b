// The escapes that the writers put in place of a character, encoded straight
// into a buffer with referenceRoom bytes of room at out: decimal numbers by
// groups of four digits from a table, without a loop or a division by ten,
// in stores of whole words. Each function returns the end of what it wrote;
// the bytes it stored past that end are no output.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "digit words are stored low byte first");

// Each function here is a few instructions of the loop of a run: always
// inlined, into every branch that calls it.
// Bytes that the escapes of one character may touch from out on: two RTF
// words for a character above U+FFFF, each stored in words.
constexpr std::int64_t referenceRoom = 32;

// "0000" to "9999", four ASCII digits in a word, the first digit in its
// low byte.
extern const std::array<std::uint32_t, 10000> decimalGroups;

// value / 10000 as the compiler would write it for any 32-bit value,
// spelt out so that it never picks the division instruction.
constexpr std::uint32_t tenThousands(std::uint32_t value)
{
    return static_cast<std::uint32_t>((std::uint64_t(value) * 0xD1B71759u) >> 45);
}

// value (from 10^5 to below 10^8) in decimal; 8 bytes are stored.
char* putLongDecimal(char* out, std::uint32_t value);

// value (below 10^8) in decimal without leading zeros; up to 8 bytes are
// stored. Values of up to five digits, all of the BMP, take the short ways.
[[gnu::always_inline]] inline char* putDecimal(char* out, std::uint32_t value)
{
    if (value < 10000) {
        const int zeros = value < 1000 ? (value < 100 ? (value < 10 ? 3 : 2) : 1) : 0;
        const std::uint32_t digits = decimalGroups[value] >> (8 * zeros);
        std::memcpy(out, &digits, sizeof digits);
        return out + 4 - zeros;
    }
    if (value >= 100000) return putLongDecimal(out, value);
    const std::uint32_t high = tenThousands(value);
    const std::uint64_t digits = ('0' + high) | std::uint64_t(decimalGroups[value - high * 10000]) << 8;
    std::memcpy(out, &digits, sizeof digits);
    return out + 5;
}

// The references to the characters below U+0800 (the one- and two-byte
// forms of UTF-8), whole, the last byte of the word their length.
constexpr std::uint32_t shortReferences = 0x800;
extern const std::array<std::uint64_t, shortReferences> shortReferenceWords;

// The reference to a character from U+0800 to U+FFFF: four or five digits,
// one word.
[[gnu::always_inline]] inline char* putBmpReference(char* out, std::uint32_t c)
{
    if (c < 10000) {
        const std::uint64_t word = 0x2326u | std::uint64_t(decimalGroups[c]) << 16 | std::uint64_t(';') << 48;
        std::memcpy(out, &word, sizeof word);
        return out + 7;
    }
    const std::uint32_t high = tenThousands(c);
    const std::uint64_t word = 0x2326u | std::uint64_t('0' + high) << 16 |
                               std::uint64_t(decimalGroups[c - high * 10000]) << 24 |
                               std::uint64_t(';') << 56;
    std::memcpy(out, &word, sizeof word);
    return out + 8;
}

// The numeric character reference "&#", value in decimal, ";".
[[gnu::always_inline]] inline char* putNumericReference(char* out, std::uint32_t value)
{
    if (value < shortReferences) {
        const std::uint64_t word = shortReferenceWords[value];
        std::memcpy(out, &word, sizeof word);
        return out + (word >> 56);
    }
    if (value < 0x10000) return putBmpReference(out, value);
    std::memcpy(out, "&#", 2);
    out = putDecimal(out + 2, value);
    *out = ';';
    return out + 1;
}

// The RTF word for a UTF-16 unit: "\u", the unit in decimal, and "\'3f",
// a question mark for readers without Unicode.
[[gnu::always_inline]] inline char* putUnicodeWord(char* out, std::uint32_t unit)
{
    std::memcpy(out, "\\u", 2);
    out = putDecimal(out + 2, unit);
    std::memcpy(out, "\\'3f", 4);
    return out + 4;
}

// The entities of the markup characters, all below U+0040, indexed by the
// character: the entity padded to a word, the last byte its length (0 for
// a character without one).
constexpr std::uint32_t entityCharacters = 64;
extern const std::array<std::uint64_t, entityCharacters> markupEntityWords;

// "&quot;", "&amp;", "&lt;" or "&gt;" for those four characters, one load
// and one store, without a branch on which; null for any other.
[[gnu::always_inline]] inline char* putMarkupEntity(char* out, std::uint32_t c)
{
    if (c >= entityCharacters) return nullptr;
    const std::uint64_t word = markupEntityWords[c];
    if (word == 0) return nullptr;
    std::memcpy(out, &word, sizeof word);
    return out + (word >> 56);
}

// The character a reference in HTML stands for: a surrogate or a
// noncharacter, which HTML parsers reject, becomes U+FFFD.
constexpr std::uint32_t htmlReferenceValue(std::uint32_t c)
{
    if (c < 0xD800) return c;
    const bool surrogate = c <= 0xDFFF;
    const bool nonCharacter = (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
    return surrogate || nonCharacter ? 0xFFFD : c;
}
