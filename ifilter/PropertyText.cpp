/*
 * Renders property variants, property ids and GUIDs as text. propVariantText goes by the variant
 * type: numbers are printed, strings converted, times written as date and time, and blobs and
 * streams only named. 8-bit strings pass through isWellFormedUtf8 first, which decides whether
 * they are kept or converted. The name lookups return string constants, which callers must not
 * free.
 */
#include "ifilter/PropertyText.h"

#include <cstring>

#include "diag/Logging.h"
#include "text/DUtf8StringFromUiString.h"
#include "text/UnicodeConversion.h"

namespace {

// Indexed by property id, so the order is fixed; entry 0 only fills the place below the first id,
// 1.
const char* const summaryNames[] = {
    "",           "Code Page",    "Title",       "Subject",        "Author",
    "Keywords",   "Comments",     "Template",    "Last Author",    "Revision Number",
    "Edit Time",  "Last Printed", "Create Date", "Last Save Date", "Page Count",
    "Word Count", "Char Count",   "Thumbnail",   "Application",    "Security"};

// Works from the highest digit down: 0x1F with 4 digits uses the shifts 12, 8, 4 and 0 and gives
// "001f". Bits above the requested digits are dropped.
void appendHexDigits(std::uint32_t value, int digits, DString& out)
{
    static const char hex[] = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.appendChar(hex[(value >> shift) & 0xF]);
}

void appendFileTime(const FILETIME& time, DString& out)
{
    SYSTEMTIME calendar;
    // A time outside the convertible range is written from zero fields instead of uninitialised
    // ones.
    if (!FileTimeToSystemTime(&time, &calendar)) std::memset(&calendar, 0, sizeof calendar);
    out.appendDate(calendar.wYear, calendar.wMonth, calendar.wDay, '-');
    out.appendChar(' ');
    out.appendTime(calendar.wHour, calendar.wMinute, calendar.wSecond);
    // FileTimeToSystemTime yields UTC, which the Z states.
    out.appendChar('Z');
}

// 8-bit text from a property: UTF-8 stays, anything else is read in the
// ANSI code page, as older documents store their summary texts.
void assignEightBitText(const char* text, DString& out)
{
    // Null leaves out as the caller passed it; propVariantText has already emptied it.
    if (text == nullptr) return;
    if (isWellFormedUtf8(text)) {
        out.assign(text);
        return;
    }
    DUtf8StringFromUiString converted(text);
    out.assign(converted);
}

}  // namespace

bool isWellFormedUtf8(const char* text)
{
    if (text == nullptr) return true;
    const char* source = text;
    const char* end = text + std::strlen(text);
    // The converted text is thrown away; only the result code matters.
    WCHAR scratch[64];
    while (source < end) {
        WCHAR* target = scratch;
        const ConversionResult result = convertUtf8ToUtf16(&source, end, &target, scratch + 64);
        // A full scratch buffer is no failure: the call has moved source on, and the next round
        // starts with an empty buffer. 100 ASCII letters take two rounds, 64 and then 36. A
        // sequence cut off at the end counts as malformed.
        if (result == sourceIllegal || result == sourceExhausted) return false;
    }
    return true;
}

void propVariantText(const PROPVARIANT* value, DString& out)
{
    out.clear();
    if (value == nullptr) return;
    switch (value->vt) {
    case VT_I2:
    // The boolean shares its storage with iVal, and VARIANT_TRUE is -1, so true prints as "-1" and
    // false as "0".
    case VT_BOOL: out.appendInt(value->iVal); break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: out.appendInt(static_cast<std::int32_t>(value->lVal)); break;
    // Plain char may be signed or unsigned depending on the compiler; the cast makes the byte 0xC8
    // print as -56 either way.
    case VT_I1: out.appendInt(static_cast<signed char>(value->cVal)); break;
    case VT_UI1: out.appendInt(value->bVal); break;
    case VT_UI2: out.appendInt(value->uiVal); break;
    case VT_I8:
    case VT_UI8: out.appendInt64(static_cast<std::int64_t>(value->hVal.QuadPart)); break;
    case VT_BSTR:
        if (value->bstrVal != nullptr) out.assignUtf16(value->bstrVal);
        break;
    case VT_LPWSTR:
        if (value->pwszVal != nullptr) out.assignUtf16(value->pwszVal);
        break;
    case VT_LPSTR: assignEightBitText(value->pszVal, out); break;
    case VT_FILETIME: appendFileTime(value->filetime, out); break;
    case VT_BLOB: out.append("VT_BLOB"); break;
    case VT_STREAM: out.append("VT_STREAM"); break;
    case VT_STREAMED_OBJECT: out.append("VT_STREAMED_OBJECT"); break;
    default: break;
    }
}

const char* summaryPropertyName(PROPID id)
{
    // Accepts ids 1 to 19. Id 0 has only the placeholder, so it is logged like an unknown one.
    if (id >= 1 && id < sizeof summaryNames / sizeof summaryNames[0]) return summaryNames[id];
    logInt("Unrecognized property id: ", static_cast<std::int32_t>(id));
    return "";
}

// Unlike summaryPropertyName, an id without a name is not logged.
const char* documentSummaryPropertyName(PROPID id)
{
    switch (id) {
    case 2: return "Category";
    case 4: return "Byte Count";
    case 5: return "Line Count";
    case 6: return "Paragraph Count";
    case 14: return "Manager";
    case 15: return "Company";
    default: return "";
    }
}

void appendGuidText(const GUID& guid, DString& out)
{
    appendHexDigits(guid.Data1, 8, out);
    out.appendChar('-');
    appendHexDigits(guid.Data2, 4, out);
    out.appendChar('-');
    appendHexDigits(guid.Data3, 4, out);
    out.appendChar('-');
    // The last eight bytes run on without a dash after the second, unlike the usual registry form.
    for (int i = 0; i < 8; ++i) appendHexDigits(guid.Data4[i], 2, out);
}
