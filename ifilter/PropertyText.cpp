#include "ifilter/PropertyText.h"

#include <cstring>

#include "diag/Logging.h"
#include "text/CodePageText.h"
#include "text/DInlineString.h"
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

const GUID summarySet = {0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};
const GUID documentSummarySet = {
    0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};
const GUID zeroSet = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

struct KeyName {
    GUID set;
    PROPID id;
    const char* name;
};

// Our names for the keys that filters of every kind hand out.
const GUID storageSet = {0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}};
const GUID perceivedSet = {0x28636AA6, 0x953D, 0x11D2, {0xB5, 0xD6, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};
const KeyName keyNames[] = {
    {storageSet, 4, "Item Type"},
    {storageSet, 10, "Name"},
    {storageSet, 12, "Size"},
    {storageSet, 14, "Date Modified"},
    {storageSet, 15, "Date Created"},
    {storageSet, 16, "Date Accessed"},
    {perceivedSet, 9, "Perceived Type"},
    {perceivedSet, 11, "Item Type Name"},
    {{0xF7DB74B4, 0x4287, 0x4103, {0xAF, 0xBA, 0xF1, 0xB1, 0x3D, 0xCD, 0x75, 0xCF}}, 100, "Item Date"},
    {{0x1E3EE840, 0xBC2B, 0x476C, {0x82, 0x37, 0x2A, 0xCD, 0x1A, 0x83, 0x9B, 0x22}}, 3, "Kind"},
};

void appendHexDigits(std::uint32_t value, int digits, DString& out, const char* hex = "0123456789abcdef")
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.appendChar(hex[(value >> shift) & 0xF]);
}

// The key's text as the property system writes it: "{GUID} id", the GUID in
// upper case.
void appendKeyText(const GUID& set, PROPID id, DString& out)
{
    const char* const upper = "0123456789ABCDEF";
    out.appendChar('{');
    appendHexDigits(set.Data1, 8, out, upper);
    out.appendChar('-');
    appendHexDigits(set.Data2, 4, out, upper);
    out.appendChar('-');
    appendHexDigits(set.Data3, 4, out, upper);
    for (int i = 0; i < 8; ++i) {
        if (i == 0 || i == 2) out.appendChar('-');
        appendHexDigits(set.Data4[i], 2, out, upper);
    }
    out.append("} ");
    out.appendUInt(id);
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

// 8-bit text from a property: in the code page its set names, when the
// library reads that one; else UTF-8 stays, and anything else is read in the
// ANSI code page, as older documents store their summary texts.
void assignEightBitText(const char* text, UINT codePage, DString& out)
{
    if (text == nullptr) return;
    if (assignCodePageText(out, codePage, text)) return;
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

namespace {

// A value that is no vector; vectors (inside a vector of variants too) and
// arrays give nothing.
void scalarText(const PROPVARIANT& value, UINT codePage, DString& out)
{
    switch (value.vt) {
    case VT_I2:
    case VT_BOOL: out.appendInt(value.iVal); break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: out.appendInt(static_cast<std::int32_t>(value.lVal)); break;
    case VT_I1: out.appendInt(static_cast<signed char>(value.cVal)); break;
    case VT_UI1: out.appendInt(value.bVal); break;
    case VT_UI2: out.appendInt(value.uiVal); break;
    case VT_I8:
    case VT_UI8: out.appendInt64(static_cast<std::int64_t>(value.hVal.QuadPart)); break;
    case VT_BSTR:
        if (value.bstrVal != nullptr) out.assignUtf16(value.bstrVal);
        break;
    case VT_LPWSTR:
        if (value.pwszVal != nullptr) out.assignUtf16(value.pwszVal);
        break;
    case VT_LPSTR: assignEightBitText(value.pszVal, codePage, out); break;
    case VT_FILETIME: appendFileTime(value.filetime, out); break;
    case VT_BLOB: out.append("VT_BLOB"); break;
    case VT_STREAM: out.append("VT_STREAM"); break;
    case VT_STREAMED_OBJECT: out.append("VT_STREAMED_OBJECT"); break;
    default: break;
    }
}

// Each element's text through elementText(element, text), joined by "; ".
template <typename Counted, typename ElementText>
void joinElements(const Counted& vector, DString& out, ElementText elementText)
{
    if (vector.pElems == nullptr) return;
    DString80 text;
    bool first = true;
    for (ULONG i = 0; i < vector.cElems; ++i) {
        text.clear();
        elementText(vector.pElems[i], text);
        if (isBlankText(text.text())) continue;
        if (!first) out.append("; ");
        out.append(text.text(), text.length());
        first = false;
    }
}

void vectorText(const PROPVARIANT& value, UINT codePage, DString& out)
{
    // Integers as the scalar types give them: 32 and 64 bits read as signed.
    const auto integer = [](auto e, DString& t) { t.appendInt(e); };
    const auto signed32 = [](auto e, DString& t) { t.appendInt(static_cast<std::int32_t>(e)); };
    const auto signed64 = [](const auto& e, DString& t) {
        t.appendInt64(static_cast<std::int64_t>(e.QuadPart));
    };
    const auto wide = [](const WCHAR* e, DString& t) {
        if (e != nullptr) t.assignUtf16(e);
    };
    switch (value.vt & ~VT_VECTOR) {
    case VT_I1:
        joinElements(value.cac, out, [](char e, DString& t) { t.appendInt(static_cast<signed char>(e)); });
        break;
    case VT_UI1: joinElements(value.caub, out, integer); break;
    case VT_I2: joinElements(value.cai, out, integer); break;
    case VT_BOOL: joinElements(value.cabool, out, integer); break;
    case VT_UI2: joinElements(value.caui, out, integer); break;
    case VT_I4: joinElements(value.cal, out, signed32); break;
    case VT_UI4: joinElements(value.caul, out, signed32); break;
    case VT_I8: joinElements(value.cah, out, signed64); break;
    case VT_UI8: joinElements(value.cauh, out, signed64); break;
    case VT_FILETIME:
        joinElements(value.cafiletime, out, [](const FILETIME& e, DString& t) { appendFileTime(e, t); });
        break;
    case VT_BSTR: joinElements(value.cabstr, out, wide); break;
    case VT_LPWSTR: joinElements(value.calpwstr, out, wide); break;
    case VT_LPSTR:
        joinElements(value.calpstr, out,
                     [codePage](LPSTR e, DString& t) { assignEightBitText(e, codePage, t); });
        break;
    case VT_VARIANT:
        joinElements(value.capropvar, out,
                     [codePage](const PROPVARIANT& e, DString& t) { scalarText(e, codePage, t); });
        break;
    default: break;
    }
}

}  // namespace

void propVariantText(const PROPVARIANT* value, UINT codePage, DString& out)
{
    out.clear();
    if (value == nullptr) return;
    if (value->vt & VT_VECTOR) {
        vectorText(*value, codePage, out);
    } else {
        scalarText(*value, codePage, out);
    }
}

void propVariantText(const PROPVARIANT* value, DString& out)
{
    propVariantText(value, 0, out);
}

void propertyKeyName(const GUID& set, PROPID id, DString& out)
{
    out.clear();
    if (IsEqualGUID(set, summarySet) || IsEqualGUID(set, zeroSet)) {
        out.assign(summaryPropertyName(id));
        return;
    }
    if (IsEqualGUID(set, documentSummarySet)) {
        out.assign(documentSummaryPropertyName(id));
        return;
    }
    for (const KeyName& key : keyNames) {
        if (key.id == id && IsEqualGUID(key.set, set)) {
            out.assign(key.name);
            return;
        }
    }
    appendKeyText(set, id, out);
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
