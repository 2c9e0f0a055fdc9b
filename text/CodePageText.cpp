#include "text/CodePageText.h"

#include <cstring>

#include "text/UnicodeConversion.h"
#include "text/Utf8Encoder.h"

namespace {

constexpr WCHAR replacement = 0xFFFD;
// Text is converted in slices of about this many bytes, each on its own.
constexpr int sliceBytes = 512;

bool isTabledCodePage(UINT codePage)
{
    return codePage == 874 || codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
           (codePage >= 1250 && codePage <= 1258);
}

bool isDoubleByte(UINT codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// The first bytes of two-byte characters, whether or not the pair is one.
bool isLeadByte(UINT codePage, char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    if (codePage == 932) return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    return byte >= 0x81 && byte <= 0xFE;
}

// Systems give bytes a page leaves unassigned the C1 control of the same
// value, and user-defined characters private-use ones: neither means
// anything to a reader.
WCHAR shownUnit(WCHAR unit)
{
    return (unit >= 0x80 && unit <= 0x9F) || (unit >= 0xE000 && unit <= 0xF8FF) ? replacement : unit;
}

void appendUnit(DString& out, WCHAR unit)
{
    char bytes[4];
    out.append(bytes, encodeUtf8(unit, bytes));
}

// Whether exactly count bytes are one character, and which.
bool convertsAlone(UINT codePage, const char* bytes, int count, WCHAR& unit)
{
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, count, &unit, 1) == 1;
}

void appendEachCharacter(UINT codePage, const char* bytes, int count, DString& out)
{
    const bool doubleByte = isDoubleByte(codePage);
    for (int i = 0; i < count;) {
        WCHAR unit = replacement;
        if (doubleByte && isLeadByte(codePage, bytes[i])) {
            if (i + 1 < count && convertsAlone(codePage, bytes + i, 2, unit)) {
                i += 2;
            } else {
                // A pair without a character is one unknown character; a
                // lead byte before a byte no pair ends with stands alone.
                i += i + 1 < count && static_cast<unsigned char>(bytes[i + 1]) >= 0x40 ? 2 : 1;
                unit = replacement;
            }
        } else {
            if (!convertsAlone(codePage, bytes + i, 1, unit)) unit = replacement;
            ++i;
        }
        appendUnit(out, shownUnit(unit));
    }
}

// Where the slice from start ends: on a character boundary, so that each
// slice converts alone.
int sliceEnd(UINT codePage, const char* bytes, int start, int count)
{
    const int limit = count - start > sliceBytes ? start + sliceBytes : count;
    if (!isDoubleByte(codePage)) return limit;
    int i = start;
    while (i < limit) i += isLeadByte(codePage, bytes[i]) && i + 1 < count ? 2 : 1;
    return i;
}

bool assignTabled(DString& out, UINT codePage, const char* text, int count)
{
    WCHAR units[2 * (sliceBytes + 1)];
    for (int start = 0; start < count;) {
        const int end = sliceEnd(codePage, text, start, count);
        const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text + start, end - start, units,
                                          static_cast<int>(sizeof units / sizeof units[0]));
        if (n > 0) {
            for (int i = 0; i < n; ++i) appendUnit(out, shownUnit(units[i]));
        } else if (GetLastError() == ERROR_NO_UNICODE_TRANSLATION) {
            appendEachCharacter(codePage, text + start, end - start, out);
        } else {
            out.clear();
            return false;
        }
        start = end;
    }
    return true;
}

// Bytes of the longest start of a UTF-8 sequence at text that no
// well-formed sequence continues (at least 1): they become one U+FFFD.
int illFormedLength(const char* text, const char* end)
{
    const unsigned char lead = static_cast<unsigned char>(*text);
    if (lead < 0xC2 || lead > 0xF4) return 1;
    const int trailing = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    int length = 1;
    for (; length <= trailing && text + length < end; ++length) {
        const unsigned next = static_cast<unsigned char>(text[length]);
        if (next < low || next > high) break;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

void assignUtf8(DString& out, const char* text, int count)
{
    const char* at = text;
    const char* const end = text + count;
    WCHAR scratch[256];
    while (at < end) {
        const char* const run = at;
        ConversionResult result;
        do {
            WCHAR* target = scratch;
            result = convertUtf8ToUtf16(&at, end, &target, scratch + 256);
        } while (result == targetExhausted);
        out.append(run, at - run);
        if (result == conversionOk) break;
        appendUnit(out, replacement);
        at += illFormedLength(at, end);
    }
}

}  // namespace

bool assignCodePageText(DString& out, UINT codePage, const char* text)
{
    out.clear();
    if (codePage != utf8CodePage && !isTabledCodePage(codePage)) return false;
    if (text == nullptr) return true;
    const int count = static_cast<int>(std::strlen(text));
    if (codePage == utf8CodePage) {
        assignUtf8(out, text, count);
        return true;
    }
    return assignTabled(out, codePage, text, count);
}
