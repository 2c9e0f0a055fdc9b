// The support library's encoding conversions against the reference
// encodings: the two converters over exactly sized buffers (a read or write
// outside them is the sanitizer's to report), with room enough and with too
// little, the round trips that must hold, and the string operations built on
// them, the ANSI ones included; under each vector path of the text kernels
// that the processor has.
//
// Input: two bytes of choices, then the payload, read both as UTF-16 units
// (little-endian pairs) and as UTF-8 bytes.
//   byte 0: how much of the room each conversion needs it is given (all of it
//           for 0; otherwise that many units or bytes fewer, down to none)
//   byte 1: the size of the caller buffer under the strings (1 to 64 bytes)
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "EachVectorPath.h"
#include "FuzzFailure.h"
#include "FuzzInput.h"
#include "ReferenceText.h"
#include "text/CUiStringFromUtf8.h"
#include "text/CUtf8String.h"
#include "text/DString.h"
#include "text/DUtf8StringFromUiString.h"
#include "text/DWideString.h"
#include "text/UnicodeConversion.h"

namespace {

const char* resultName(ConversionResult result)
{
    switch (result) {
    case conversionOk: return "conversionOk";
    case sourceExhausted: return "sourceExhausted";
    case targetExhausted: return "targetExhausted";
    case sourceIllegal: return "sourceIllegal";
    }
    return "unknown";
}

// Blocks of exactly count elements, so that one element beyond is outside.
template <typename Unit>
std::unique_ptr<Unit[]> exactBlock(const Unit* from, std::size_t count)
{
    std::unique_ptr<Unit[]> block(new Unit[count]);
    if (count > 0) std::memcpy(block.get(), from, count * sizeof(Unit));
    return block;
}

std::size_t shrunk(std::size_t needed, std::uint8_t less)
{
    return less >= needed ? 0 : needed - less;
}

struct Expected {
    std::size_t consumed = 0;  // source units or bytes
    std::u16string units;
    std::string bytes;
    ConversionResult result = conversionOk;
};

// What convertUtf16ToUtf8 must do with room bytes: whole characters only,
// a final high surrogate left for the text that may follow.
Expected utf16ToUtf8(const std::u16string& units, std::size_t room)
{
    Expected out;
    while (out.consumed < units.size()) {
        const std::size_t i = out.consumed;
        const char16_t unit = units[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && i + 1 == units.size()) {
            out.result = sourceExhausted;
            break;
        }
        const bool pair = high && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        const std::string bytes =
            pair ? reference::utf8OfUtf16(units.substr(i, 2)) : reference::encodeUtf8(unit);
        if (out.bytes.size() + bytes.size() > room) {
            out.result = targetExhausted;
            break;
        }
        out.bytes += bytes;
        out.consumed += pair ? 2 : 1;
    }
    return out;
}

int trailingBytes(unsigned char lead)
{
    return lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
}

// What convertUtf8ToUtf16 must do with room units: stop at an impossible lead
// byte, at a sequence cut by the end, at an ill-formed one, or where the
// next character does not fit.
Expected utf8ToUtf16(const std::string& bytes, std::size_t room)
{
    Expected out;
    while (out.consumed < bytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(bytes[out.consumed]);
        if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4)) {
            out.result = sourceIllegal;
            break;
        }
        if (static_cast<std::size_t>(trailingBytes(lead)) >= bytes.size() - out.consumed) {
            out.result = sourceExhausted;
            break;
        }
        std::uint32_t code;
        std::size_t length;
        if (!reference::decodeUtf8(bytes, out.consumed, code, length)) {
            out.result = sourceIllegal;
            break;
        }
        const std::u16string units = reference::encodeUtf16(code);
        if (out.units.size() + units.size() > room) {
            out.result = targetExhausted;
            break;
        }
        out.units += units;
        out.consumed += length;
    }
    return out;
}

std::string unitText(const std::u16string& units)
{
    std::string out;
    for (char16_t unit : units) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X ", static_cast<unsigned>(unit));
        out += hex;
        if (out.size() > 200) return out + "...";
    }
    return out;
}

void checkUtf16ToUtf8(const std::u16string& units, std::size_t room)
{
    const Expected expected = utf16ToUtf8(units, room);
    const auto source = exactBlock(reinterpret_cast<const WCHAR*>(units.data()), units.size());
    const std::unique_ptr<char[]> target(new char[room]);
    const WCHAR* sourceCursor = source.get();
    char* targetCursor = target.get();
    const ConversionResult result =
        convertUtf16ToUtf8(&sourceCursor, source.get() + units.size(), &targetCursor, target.get() + room);
    const std::string written(target.get(), static_cast<std::size_t>(targetCursor - target.get()));
    if (!(result == expected.result && sourceCursor == source.get() + expected.consumed &&
          written == expected.bytes))
        fuzzFailure(std::string("convertUtf16ToUtf8 of ") + unitText(units) + "with " + std::to_string(room) +
                    " bytes of room: " + resultName(result) + " \"" + escapedBytes(written) +
                    "\", expected " + resultName(expected.result) + " \"" + escapedBytes(expected.bytes) +
                    "\"");
}

void checkUtf8ToUtf16(const std::string& bytes, std::size_t room)
{
    const Expected expected = utf8ToUtf16(bytes, room);
    const auto source = exactBlock(bytes.data(), bytes.size());
    const std::unique_ptr<WCHAR[]> target(new WCHAR[room]);
    const char* sourceCursor = source.get();
    WCHAR* targetCursor = target.get();
    const ConversionResult result =
        convertUtf8ToUtf16(&sourceCursor, source.get() + bytes.size(), &targetCursor, target.get() + room);
    const std::u16string written(reinterpret_cast<const char16_t*>(target.get()),
                                 static_cast<std::size_t>(targetCursor - target.get()));
    if (!(result == expected.result && sourceCursor == source.get() + expected.consumed &&
          written == expected.units))
        fuzzFailure("convertUtf8ToUtf16 of \"" + escapedBytes(bytes) + "\" with " + std::to_string(room) +
                    " units of room: " + resultName(result) + " " + unitText(written) + ", expected " +
                    resultName(expected.result) + " " + unitText(expected.units));
}

// Text with no lone surrogate comes back unchanged through UTF-8, and the
// well-formed start of any bytes comes back through UTF-16.
void checkRoundTrips(const std::u16string& units, const std::string& bytes)
{
    if (!reference::hasLoneSurrogate(units)) {
        const std::string utf8 = reference::utf8OfUtf16(units);
        const auto source = exactBlock(utf8.data(), utf8.size());
        const std::unique_ptr<WCHAR[]> target(new WCHAR[units.size()]);
        const char* sourceCursor = source.get();
        WCHAR* targetCursor = target.get();
        const ConversionResult result = convertUtf8ToUtf16(&sourceCursor, source.get() + utf8.size(),
                                                           &targetCursor, target.get() + units.size());
        const std::u16string back(reinterpret_cast<const char16_t*>(target.get()),
                                  static_cast<std::size_t>(targetCursor - target.get()));
        if (!(result == conversionOk && back == units))
            fuzzFailure("UTF-16 " + unitText(units) + "did not come back through UTF-8: " + unitText(back));
    }
    const Expected decoded = utf8ToUtf16(bytes, bytes.size());
    const auto source =
        exactBlock(reinterpret_cast<const WCHAR*>(decoded.units.data()), decoded.units.size());
    const std::size_t room = decoded.consumed;
    const std::unique_ptr<char[]> target(new char[room]);
    const WCHAR* sourceCursor = source.get();
    char* targetCursor = target.get();
    const ConversionResult result = convertUtf16ToUtf8(&sourceCursor, source.get() + decoded.units.size(),
                                                       &targetCursor, target.get() + room);
    if (!(result == conversionOk &&
          std::string(target.get(), static_cast<std::size_t>(targetCursor - target.get())) ==
              bytes.substr(0, decoded.consumed)))
        fuzzFailure("the well-formed start of \"" + escapedBytes(bytes) +
                    "\" did not come back through UTF-16");
}

std::string stringBytes(const DString& text)
{
    return std::string(text.text(), static_cast<std::size_t>(text.length()));
}

std::u16string wideUnits(const DWideString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.text()),
                          static_cast<std::size_t>(text.length()));
}

bool isAscii(const std::u16string& units)
{
    for (char16_t unit : units) {
        if (unit > 0x7F) return false;
    }
    return true;
}

// assignUtf16 over a small caller buffer that it outgrows: ASCII unit by
// unit (NULs kept), anything else through the converter up to the first NUL.
void checkStrings(const std::u16string& units, const std::string& bytes, std::size_t bufferSize)
{
    std::unique_ptr<char[]> buffer(new char[bufferSize]);
    DString utf8(buffer.get(), static_cast<std::int64_t>(bufferSize));
    const auto source = exactBlock(reinterpret_cast<const WCHAR*>(units.data()), units.size());
    for (int pass = 0; pass < 2; ++pass) {
        utf8.assignUtf16(source.get(), static_cast<std::int64_t>(units.size()));
        std::string expected;
        if (isAscii(units)) {
            for (char16_t unit : units) expected += static_cast<char>(unit);
        } else {
            expected = reference::utf8OfUtf16(units);
            expected = expected.substr(0, std::strlen(expected.c_str()));
        }
        if (!(stringBytes(utf8) == expected && utf8.text()[utf8.length()] == 0))
            fuzzFailure("assignUtf16 of " + unitText(units) + "gave \"" + escapedBytes(stringBytes(utf8)) +
                        "\", expected \"" + escapedBytes(expected) + "\"");
    }

    DWideString wide;
    wide.assignUtf8(bytes.data(), static_cast<int>(bytes.size()));
    std::u16string expectedWide;
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (char c : bytes) expectedWide += static_cast<char16_t>(c);
    } else {
        expectedWide = utf8ToUtf16(bytes, bytes.size() + 1).units;
    }
    if (!(wideUnits(wide) == expectedWide && wide.text()[wide.length()] == 0))
        fuzzFailure("assignUtf8 of \"" + escapedBytes(bytes) + "\" gave " + unitText(wideUnits(wide)) +
                    ", expected " + unitText(expectedWide));

    // Each unit on its own, pairs not combined.
    char small[16];
    CUtf8String single(small, sizeof small);
    single.appendUtf16(source.get(), static_cast<std::int64_t>(units.size()));
    std::string expectedSingle;
    for (char16_t unit : units) expectedSingle += reference::encodeUtf8(unit);
    if (!(stringBytes(single) == expectedSingle))
        fuzzFailure("CUtf8String of " + unitText(units) + "gave \"" + escapedBytes(stringBytes(single)) +
                    "\"");
}

// The ANSI code page: every byte is a character, and it comes back; a unit
// the code page lacks becomes "$".
void checkAnsi(const std::u16string& units, const std::string& bytes)
{
    DString ansi(static_cast<std::int64_t>(8));
    const auto source = exactBlock(reinterpret_cast<const WCHAR*>(units.data()), units.size());
    ansi.assignUtf16AsAnsi(source.get(), static_cast<std::int64_t>(units.size()));
    std::string expected;
    for (char16_t unit : units) {
        const int byte = reference::windows1252Byte(unit);
        expected += byte < 0 ? '$' : static_cast<char>(byte);
    }
    if (!(stringBytes(ansi) == expected))
        fuzzFailure("assignUtf16AsAnsi of " + unitText(units) + "gave \"" + escapedBytes(stringBytes(ansi)) +
                    "\", expected \"" + escapedBytes(expected) + "\"");

    const std::string text = bytes.substr(0, std::strlen(bytes.c_str()));
    DWideString wide;
    wide.assignAnsi(text.c_str());
    std::u16string expectedWide;
    for (char c : text) expectedWide += reference::windows1252Unit(static_cast<unsigned char>(c));
    if (!(wideUnits(wide) == expectedWide))
        fuzzFailure("assignAnsi of \"" + escapedBytes(text) + "\" gave " + unitText(wideUnits(wide)));

    const DUtf8StringFromUiString utf8(text.c_str());
    if (!(stringBytes(utf8) == reference::utf8OfUtf16(expectedWide)))
        fuzzFailure("DUtf8StringFromUiString of \"" + escapedBytes(text) + "\" gave \"" +
                    escapedBytes(stringBytes(utf8)) + "\"");
    const CUiStringFromUtf8 back(utf8.text());
    if (!(stringBytes(back) == text))
        fuzzFailure("the ANSI text \"" + escapedBytes(text) + "\" came back as \"" +
                    escapedBytes(stringBytes(back)) + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const std::uint8_t less = input.byte();
    const std::size_t bufferSize = 1 + input.byte() % 64;
    const std::string bytes = input.rest();
    const std::u16string units = reference::unitsOf(bytes);

    forEachVectorPath([&](VectorPath) {
        checkUtf16ToUtf8(units, shrunk(utf16ToUtf8(units, SIZE_MAX).bytes.size(), less));
        checkUtf8ToUtf16(bytes, shrunk(utf8ToUtf16(bytes, SIZE_MAX).units.size(), less));
        checkRoundTrips(units, bytes);
        checkStrings(units, bytes, bufferSize);
    });
    checkAnsi(units, bytes);
    return 0;
}
