// The encodings the fuzz targets check the library against, written from
// the standards without any code of the library: UTF-8 (RFC 3629), UTF-16,
// and Windows-1252, the ANSI code page of the Linux build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace reference {

// The well-formed UTF-8 sequence at text[at], its code point and length;
// false when none starts there (or it is cut by the end).
bool decodeUtf8(const std::string& text, std::size_t at, std::uint32_t& code, std::size_t& length);
bool isWellFormedUtf8(const std::string& text);

// Any value up to U+10FFFF, surrogates included (three bytes each).
std::string encodeUtf8(std::uint32_t code);
// One character as UTF-16: one unit, or a pair above U+FFFF.
std::u16string encodeUtf16(std::uint32_t code);

// UTF-16 to UTF-8: pairs combined, every lone surrogate as its own three
// bytes; a high surrogate that ends the text is left out (it may begin a pair
// that the next text completes).
std::string utf8OfUtf16(const std::u16string& units);
// True when units hold a surrogate without its partner.
bool hasLoneSurrogate(const std::u16string& units);

// The character of a Windows-1252 byte; the five unassigned bytes stand for
// the C1 controls of the same value.
char16_t windows1252Unit(unsigned char byte);
// The byte of a unit, or -1 for a unit that the code page lacks.
int windows1252Byte(char16_t unit);

// Little-endian pairs of bytes as units; an odd last byte is left out.
std::u16string unitsOf(const std::string& bytes);

}  // namespace reference
