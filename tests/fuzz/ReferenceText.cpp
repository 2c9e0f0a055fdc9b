/*
 * Converts text among UTF-8, UTF-16 and Windows-1252 by plain arithmetic and one table, keeping no
 * state between calls. isWellFormedUtf8 repeats decodeUtf8 over a whole text, and utf8OfUtf16
 * joins surrogate pairs before handing each code point to encodeUtf8. Decoding is stricter than
 * encoding: a lone surrogate is encoded to three bytes that decodeUtf8 refuses.
 */
#include "ReferenceText.h"

namespace reference {

namespace {

// Indexed by byte minus 0x80, so the order is the mapping: byte 0x85 is entry 5, U+2026.
// windows1252Byte searches the same table in reverse.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isHigh(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLow(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

// Needs at below text.size(): at the end itself, the string's terminator would pass as a one-byte
// character. After false, code and length may be unset or half built.
bool decodeUtf8(const std::string& text, std::size_t at, std::uint32_t& code, std::size_t& length)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const std::size_t left = text.size() - at;
    const unsigned char lead = byte(0);
    std::uint32_t minimum;
    if (lead < 0x80) {
        code = lead;
        length = 1;
        return true;
    }
    if (lead >= 0xC0 && lead < 0xE0) {
        length = 2;
        code = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        code = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        code = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return false;
    }
    // Must precede the loop, which reads length bytes unchecked.
    if (left < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return false;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // The minimum rejects overlong forms: C0 80 yields 0, below 0x80. ED A0 80 yields the
    // surrogate 0xD800, and F4 90 80 80 yields 0x110000; both fail too.
    return code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

bool isWellFormedUtf8(const std::string& text)
{
    std::uint32_t code;
    std::size_t length;
    // A successful decode sets length to at least 1, so the loop advances; empty text counts as
    // well formed.
    for (std::size_t at = 0; at < text.size(); at += length) {
        if (!decodeUtf8(text, at, code, length)) return false;
    }
    return true;
}

std::string encodeUtf8(std::uint32_t code)
{
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

std::u16string encodeUtf16(std::uint32_t code)
{
    if (code < 0x10000) return std::u16string(1, static_cast<char16_t>(code));
    // U+1F600 leaves 0xF600: the top ten bits, 0x3D, give D83D and the low ten, 0x200, give DE00.
    code -= 0x10000;
    return {static_cast<char16_t>(0xD800 + (code >> 10)), static_cast<char16_t>(0xDC00 + (code & 0x3FF))};
}

std::string utf8OfUtf16(const std::u16string& units)
{
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (isHigh(units[i]) && i + 1 < units.size() && isLow(units[i + 1])) {
            out += encodeUtf8(0x10000 + ((units[i] - 0xD800u) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        } else if (isHigh(units[i]) && i + 1 == units.size()) {
            break;
        } else {
            out += encodeUtf8(units[i]);
        }
    }
    return out;
}

bool hasLoneSurrogate(const std::u16string& units)
{
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (isHigh(units[i]) && i + 1 < units.size() && isLow(units[i + 1])) {
            ++i;
        } else if (isHigh(units[i]) || isLow(units[i])) {
            return true;
        }
    }
    return false;
}

char16_t windows1252Unit(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? windows1252High[byte - 0x80] : static_cast<char16_t>(byte);
}

int windows1252Byte(char16_t unit)
{
    // Units 0x80 to 0x9F go on to the table, so U+0081 gives 0x81 but U+0080 gives -1.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
    for (int i = 0; i < 32; ++i) {
        if (windows1252High[i] == unit) return 0x80 + i;
    }
    return -1;
}

std::u16string unitsOf(const std::string& bytes)
{
    std::u16string units;
    // Comparing i + 1 avoids the wrap that size() - 1 would have on empty input. The unsigned
    // casts keep a low byte of 0x80 or more from sign-extending over the high byte.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return units;
}

}  // namespace reference
