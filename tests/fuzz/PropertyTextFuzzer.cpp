// Property values as text, for every variant type: any type number (vectors,
// arrays and references included) over any value bytes, strings that are
// null or hold any units, vectors of the element types the library renders
// with any elements, 8-bit texts in the code pages a property set may name,
// and the property names by key and set GUIDs of the log. Only the string
// types and those vectors may be read through their pointers; every other
// pointer in the value is garbage that the sanitizer reports when touched.
// And the same texts as a document's OLE property sets give them: any sets
// of any properties read through the IFilter client, each property under the
// name the rules give it, every interface released again.
//
// Input: a byte whose bit 0 chooses the property sets (FuzzedStorage.h
// describes the bytes that follow); otherwise the variant type (2 bytes,
// little-endian), a byte whose bit 0 makes a string null and whose bits 1-3
// choose the code page, the 16 value bytes, then the string's bytes (UTF-16
// units for BSTR and LPWSTR, 8-bit text for LPSTR, each ended by a NUL of its
// own; any NULs inside end it earlier). A vector takes its element count from
// the first value byte, which elements are null from the second, the types
// of a variant vector's elements from the bytes after, and its elements'
// numbers and texts from the string's bytes: 8 bytes a number, texts ended
// by NULs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "FuzzFailure.h"
#include "FuzzedStorage.h"
#include "FuzzInput.h"
#include "ReferenceText.h"
#include "ifilter/PropertyText.h"
#include "posix/ScriptedDocument.h"
#include "text/DInlineString.h"

namespace {

std::string inAnsiCodePage(const std::string& text)
{
    std::u16string units;
    for (char c : text) units += reference::windows1252Unit(static_cast<unsigned char>(c));
    return reference::utf8OfUtf16(units);
}

const char replacement[] = "\xEF\xBF\xBD";

// Whether some well-formed UTF-8 sequence starts with these bytes.
bool startsASequence(const std::string& start)
{
    for (std::size_t total = start.size() + 1; total <= 4; ++total) {
        const std::size_t trailing = total - start.size();
        for (std::uint32_t pick = 0; pick < (1u << (6 * trailing)); ++pick) {
            std::string candidate = start;
            for (std::size_t i = 0; i < trailing; ++i)
                candidate += static_cast<char>(0x80 | ((pick >> (6 * i)) & 0x3F));
            std::uint32_t code = 0;
            std::size_t length = 0;
            if (reference::decodeUtf8(candidate, 0, code, length) && length == total) return true;
        }
    }
    return false;
}

// UTF-8 with every longest start of a sequence that does not go on (at
// least one byte) as U+FFFD.
std::string replacedUtf8(const std::string& text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t code = 0;
        std::size_t length = 0;
        if (reference::decodeUtf8(text, at, code, length)) {
            out += text.substr(at, length);
            at += length;
            continue;
        }
        std::size_t start = 1;
        while (start < 3 && at + start < text.size() && startsASequence(text.substr(at, start + 1))) ++start;
        out += replacement;
        at += start;
    }
    return out;
}

std::size_t codePoints(const std::string& utf8)
{
    std::size_t count = 0;
    for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

template <typename Number>
Number valueAt(const std::uint8_t (&bytes)[16])
{
    Number value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// A UTF-16 text as assignUtf16 stores it: ASCII unit by unit, anything else
// through UTF-8 up to the first NUL.
std::string storedUtf16(const std::u16string& units)
{
    std::string ascii;
    for (char16_t unit : units) {
        if (unit > 0x7F) {
            const std::string utf8 = reference::utf8OfUtf16(units);
            return utf8.substr(0, std::strlen(utf8.c_str()));
        }
        ascii += static_cast<char>(unit);
    }
    return ascii;
}

// UTF-8 stays; other 8-bit text is read in the ANSI code page.
std::string storedEightBit(const std::string& text)
{
    if (reference::isWellFormedUtf8(text)) return text;
    return inAnsiCodePage(text);
}

// The code pages a property set may name: 0, 1200 and 437 keep the rule
// for filters' values, 65001 and 1252 have a reference here, the others are
// checked for what their texts must be.
const UINT codePages[] = {0, 1200, 65001, 1252, 437, 1251, 932, 949};

bool hasReference(UINT codePage)
{
    return codePage != 1251 && codePage != 932 && codePage != 949;
}

std::string eightBitInCodePage(const std::string& text, UINT codePage)
{
    if (codePage == 65001) return replacedUtf8(text);
    if (codePage != 1252) return storedEightBit(text);
    // Windows-1252 read as a set's code page: its unassigned bytes are unknown.
    std::string expected;
    for (char c : text) {
        const char16_t unit = reference::windows1252Unit(static_cast<unsigned char>(c));
        expected += unit >= 0x80 && unit <= 0x9F ? std::string(replacement) : reference::encodeUtf8(unit);
    }
    return expected;
}

// A text read through the system's tables: UTF-8, one character a byte
// (two bytes at most in a double-byte code page).
void checkTabledText(const std::string& text, UINT codePage, const std::string& actual)
{
    const std::string where = "code page " + std::to_string(codePage) + " for \"" + escapedBytes(text) + "\"";
    if (!reference::isWellFormedUtf8(actual)) fuzzFailure(where + " gave ill-formed UTF-8");
    const std::size_t characters = codePoints(actual);
    const bool doubleByte = codePage == 932 || codePage == 949;
    if (doubleByte ? characters > text.size() || 2 * characters < text.size() : characters != text.size())
        fuzzFailure(where + " gave " + std::to_string(characters) + " characters");
}

// UTC, without time zones; a time with the top bit set has no calendar date.
std::string fileTimeText(std::uint64_t ticks)
{
    if (ticks >> 63) return "0000-00-00 00:00:00Z";
    const std::int64_t secondsFrom1601To1970 = 11644473600;
    const std::time_t seconds = static_cast<std::time_t>(ticks / 10000000) - secondsFrom1601To1970;
    std::tm calendar;
    if (gmtime_r(&seconds, &calendar) == nullptr)
        fuzzFailure("no calendar date for " + std::to_string(ticks));
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02dZ", calendar.tm_year + 1900,
                  calendar.tm_mon + 1, calendar.tm_mday, calendar.tm_hour, calendar.tm_min, calendar.tm_sec);
    return text;
}

std::string expectedText(VARTYPE type, const std::uint8_t (&bytes)[16], bool null,
                         const std::u16string& units, const std::string& eightBit, UINT codePage = 0)
{
    switch (type) {
    case VT_I2:
    case VT_BOOL: return std::to_string(valueAt<std::int16_t>(bytes));
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: return std::to_string(valueAt<std::int32_t>(bytes));
    case VT_I1: return std::to_string(valueAt<std::int8_t>(bytes));
    case VT_UI1: return std::to_string(valueAt<std::uint8_t>(bytes));
    case VT_UI2: return std::to_string(valueAt<std::uint16_t>(bytes));
    case VT_I8:
    case VT_UI8: return std::to_string(valueAt<std::int64_t>(bytes));
    case VT_BSTR:
    case VT_LPWSTR: return null ? "" : storedUtf16(units);
    case VT_LPSTR: return null ? "" : eightBitInCodePage(eightBit, codePage);
    case VT_FILETIME: return fileTimeText(valueAt<std::uint64_t>(bytes));
    case VT_BLOB: return "VT_BLOB";
    case VT_STREAM: return "VT_STREAM";
    case VT_STREAMED_OBJECT: return "VT_STREAMED_OBJECT";
    default: return "";
    }
}

// The string of a string type, in a block of exactly its size with the NUL.
struct StringValue {
    std::unique_ptr<WCHAR[]> wide;
    std::unique_ptr<char[]> narrow;
    BSTR basic = nullptr;

    ~StringValue() { SysFreeString(basic); }
};

void fillString(PROPVARIANT& value, bool null, const std::u16string& units, const std::string& eightBit,
                StringValue& storage)
{
    const WCHAR* text = reinterpret_cast<const WCHAR*>(units.c_str());
    switch (value.vt) {
    case VT_BSTR:
        if (!null) storage.basic = SysAllocStringLen(text, static_cast<UINT>(units.size()));
        value.bstrVal = storage.basic;
        break;
    case VT_LPWSTR:
        if (!null) {
            storage.wide.reset(new WCHAR[units.size() + 1]);
            std::memcpy(storage.wide.get(), text, (units.size() + 1) * sizeof(WCHAR));
        }
        value.pwszVal = storage.wide.get();
        break;
    case VT_LPSTR:
        if (!null) {
            storage.narrow.reset(new char[eightBit.size() + 1]);
            std::memcpy(storage.narrow.get(), eightBit.c_str(), eightBit.size() + 1);
        }
        value.pszVal = storage.narrow.get();
        break;
    default: break;
    }
}

bool isBlank(const std::string& text);

// The element types of the vectors the library renders, and the types of
// the elements of a vector of variants (vectors and arrays among them, whose
// pointers are garbage: an element that is a vector has no text).
const VARTYPE vectorElementTypes[] = {VT_I1, VT_UI1, VT_I2,       VT_UI2,  VT_BOOL,   VT_I4,    VT_UI4,
                                      VT_I8, VT_UI8, VT_FILETIME, VT_BSTR, VT_LPWSTR, VT_LPSTR, VT_VARIANT};
const VARTYPE variantElementTypes[] = {
    VT_I2,   VT_I4,  VT_UI8,    VT_FILETIME,           VT_BSTR,         VT_LPWSTR, VT_LPSTR, VT_R8, VT_EMPTY,
    VT_BLOB, VT_INT, VT_STREAM, VT_VECTOR | VT_LPWSTR, VT_ARRAY | VT_I4};

bool isVectorElementType(VARTYPE type)
{
    for (VARTYPE element : vectorElementTypes) {
        if (element == type) return true;
    }
    return false;
}

std::size_t elementBytes(VARTYPE type)
{
    switch (type) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4: return 4;
    default: return 8;
    }
}

bool isTextType(VARTYPE type)
{
    return type == VT_BSTR || type == VT_LPWSTR || type == VT_LPSTR;
}

// A vector's elements in blocks of exactly their size, with what each
// element must give.
struct VectorValue {
    std::vector<std::uint64_t> numbers;  // the elements' bytes, 8-byte aligned
    std::vector<PROPVARIANT> variants;
    std::vector<void*> pointers;
    std::vector<std::unique_ptr<StringValue>> strings;
    std::vector<std::string> texts;
};

// Element i's 8 value bytes from the payload, zero past its end.
void elementNumber(const std::string& payload, std::size_t i, std::uint8_t (&bytes)[16])
{
    std::memset(bytes, 0, sizeof bytes);
    for (std::size_t b = 0; b < 8 && 8 * i + b < payload.size(); ++b)
        bytes[b] = static_cast<std::uint8_t>(payload[8 * i + b]);
}

// The payload's NUL-ended texts, the i-th of them (empty past the last).
std::string nthText(const std::string& payload, std::size_t i)
{
    std::size_t start = 0;
    for (std::size_t skipped = 0; skipped < i; ++skipped) {
        const std::size_t end = payload.find('\0', start);
        if (end == std::string::npos) return "";
        start = end + 1;
    }
    const std::size_t end = payload.find('\0', start);
    return payload.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// One text element of a string type, its storage kept in vector; null when
// chosen so.
void* textElement(VARTYPE type, const std::string& text, bool null, VectorValue& vector)
{
    if (null) return nullptr;
    vector.strings.push_back(std::make_unique<StringValue>());
    PROPVARIANT holder;
    std::memset(&holder, 0, sizeof holder);
    holder.vt = type;
    std::u16string units = reference::unitsOf(text);
    units = units.substr(0, units.find(u'\0'));
    fillString(holder, false, units, text, *vector.strings.back());
    if (type == VT_BSTR) return holder.bstrVal;
    if (type == VT_LPWSTR) return holder.pwszVal;
    return holder.pszVal;
}

std::string textOfElement(VARTYPE type, const std::string& text, bool null, UINT codePage)
{
    std::u16string units = reference::unitsOf(text);
    units = units.substr(0, units.find(u'\0'));
    const std::uint8_t none[16] = {};
    return expectedText(type, none, null, units, text, codePage);
}

// Fills value (of type VT_VECTOR | base) with elements made from the input;
// the texts they must give go to vector.texts.
void fillVector(PROPVARIANT& value, VARTYPE base, const std::uint8_t (&bytes)[16], const std::string& payload,
                UINT codePage, VectorValue& vector)
{
    const std::size_t count = bytes[0] % 9;
    const auto isNull = [&](std::size_t i) { return ((bytes[1] >> i) & 1) != 0; };
    if (base == VT_VARIANT) {
        vector.variants.assign(count, PROPVARIANT());
        for (std::size_t i = 0; i < count; ++i) {
            PROPVARIANT& element = vector.variants[i];
            std::uint8_t number[16];
            elementNumber(payload, i, number);
            std::memset(&element, 0, sizeof element);
            element.vt = variantElementTypes[bytes[2 + i] %
                                             (sizeof variantElementTypes / sizeof variantElementTypes[0])];
            std::memcpy(&element.hVal, number, 8);
            // A vector or an array in a variant: garbage where its elements would be.
            if (element.vt & (VT_VECTOR | VT_ARRAY))
                std::memset(reinterpret_cast<char*>(&element.hVal) + 8, 0xA5, sizeof element - 16);
            if (isTextType(element.vt)) {
                void* const pointer = textElement(element.vt, nthText(payload, i), isNull(i), vector);
                if (element.vt == VT_BSTR) element.bstrVal = static_cast<BSTR>(pointer);
                else if (element.vt == VT_LPWSTR) element.pwszVal = static_cast<LPWSTR>(pointer);
                else element.pszVal = static_cast<LPSTR>(pointer);
                vector.texts.push_back(textOfElement(element.vt, nthText(payload, i), isNull(i), codePage));
            } else {
                vector.texts.push_back(element.vt & (VT_VECTOR | VT_ARRAY)
                                           ? ""
                                           : expectedText(element.vt, number, false, u"", "", codePage));
            }
        }
        value.capropvar.cElems = static_cast<ULONG>(count);
        value.capropvar.pElems = count ? vector.variants.data() : nullptr;
        return;
    }
    if (isTextType(base)) {
        vector.pointers.assign(count, nullptr);
        for (std::size_t i = 0; i < count; ++i) {
            vector.pointers[i] = textElement(base, nthText(payload, i), isNull(i), vector);
            vector.texts.push_back(textOfElement(base, nthText(payload, i), isNull(i), codePage));
        }
        value.calpstr.cElems = static_cast<ULONG>(count);
        value.calpstr.pElems = count ? reinterpret_cast<LPSTR*>(vector.pointers.data()) : nullptr;
        return;
    }
    const std::size_t width = elementBytes(base);
    vector.numbers.assign((count * width + 7) / 8, 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t number[16];
        elementNumber(payload, i, number);
        std::memcpy(reinterpret_cast<char*>(vector.numbers.data()) + i * width, number, width);
        vector.texts.push_back(expectedText(base, number, false, u"", ""));
    }
    value.cal.cElems = static_cast<ULONG>(count);
    value.cal.pElems = count ? reinterpret_cast<decltype(value.cal.pElems)>(vector.numbers.data()) : nullptr;
}

std::string joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& text : texts) {
        if (isBlank(text)) continue;
        if (!out.empty()) out += "; ";
        out += text;
    }
    return out;
}

void checkValueText(FuzzInput& input)
{
    const VARTYPE type = input.number<VARTYPE>();
    const std::uint8_t choices = input.byte();
    const bool null = choices & 1;
    const UINT codePage = codePages[(choices >> 1) & 7];
    std::uint8_t bytes[16];
    for (std::uint8_t& byte : bytes) byte = input.byte();
    const std::string payload = input.rest();
    const std::string eightBit = payload.substr(0, std::strlen(payload.c_str()));
    std::u16string units = reference::unitsOf(payload);
    units = units.substr(0, units.find(u'\0'));

    PROPVARIANT value;
    std::memset(&value, 0, sizeof value);
    value.vt = type;
    static_assert(sizeof value - offsetof(PROPVARIANT, lVal) >= sizeof bytes, "the value bytes fit");
    std::memcpy(&value.lVal, bytes, sizeof bytes);
    StringValue storage;
    VectorValue vector;
    const VARTYPE base = static_cast<VARTYPE>(type & ~VT_VECTOR);
    const bool renderedVector = (type & VT_VECTOR) && isVectorElementType(base);
    // The vectors' 8-bit elements are checked against the references only.
    const UINT shownCodePage = renderedVector && !hasReference(codePage) ? 0 : codePage;
    if (renderedVector) {
        fillVector(value, base, bytes, payload, shownCodePage, vector);
    } else {
        fillString(value, null, units, eightBit, storage);
    }

    DString80 text;
    text.append("stale text");
    propVariantText(&value, shownCodePage, text);
    const std::string actual(text.text(), static_cast<std::size_t>(text.length()));
    std::string expected;
    if (renderedVector) {
        expected = joined(vector.texts);
    } else if (type == VT_LPSTR && !null && !hasReference(codePage)) {
        checkTabledText(eightBit, codePage, actual);
        expected = actual;
    } else {
        expected = expectedText(type, bytes, null, units, eightBit, codePage);
    }
    if (actual != expected)
        fuzzFailure("variant type " + std::to_string(type) + " in code page " +
                    std::to_string(shownCodePage) + " gave \"" + escapedBytes(actual) + "\", expected \"" +
                    escapedBytes(expected) + "\"");
    if (shownCodePage == 0) {
        DString80 plain;
        propVariantText(&value, plain);
        if (std::string(plain.text(), static_cast<std::size_t>(plain.length())) != actual)
            fuzzFailure("the value's text differs without a code page");
    }

    propVariantText(nullptr, text);
    if (text.length() != 0) fuzzFailure("a null value left text");
}

const GUID zeroSet = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const GUID storageSet = {0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}};

// A property's name by its key: the two summary tables for their sets (the
// zero GUID's too), our names for the storage set's ids that have one, the
// key's text for the rest.
std::string expectedKeyName(const GUID& set, PROPID id)
{
    if (set == summarySet || set == zeroSet) return summaryPropertyName(id);
    if (set == documentSummarySet) return documentSummaryPropertyName(id);
    if (set == storageSet) {
        switch (id) {
        case 4: return "Item Type";
        case 10: return "Name";
        case 12: return "Size";
        case 14: return "Date Modified";
        case 15: return "Date Created";
        case 16: return "Date Accessed";
        default: break;
        }
    }
    char key[64];
    std::snprintf(key, sizeof key, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X} %u",
                  static_cast<unsigned>(set.Data1), static_cast<unsigned>(set.Data2),
                  static_cast<unsigned>(set.Data3), set.Data4[0], set.Data4[1], set.Data4[2], set.Data4[3],
                  set.Data4[4], set.Data4[5], set.Data4[6], set.Data4[7], static_cast<unsigned>(id));
    return key;
}

// The names of the log and the property sets: the fixed tables, and a GUID
// in the 8-4-4-16 form.
void checkNamesAndGuid(FuzzInput& input)
{
    static const char* const summary[] = {
        "",           "Code Page",    "Title",       "Subject",        "Author",
        "Keywords",   "Comments",     "Template",    "Last Author",    "Revision Number",
        "Edit Time",  "Last Printed", "Create Date", "Last Save Date", "Page Count",
        "Word Count", "Char Count",   "Thumbnail",   "Application",    "Security"};
    const PROPID id = input.number<PROPID>() % 64;
    const std::string name = summaryPropertyName(id);
    if (name != (id < 20 ? summary[id] : ""))
        fuzzFailure("summary name of " + std::to_string(id) + ": " + name);
    const std::string documentName = documentSummaryPropertyName(id);
    const char* expected = id == 2    ? "Category"
                           : id == 4  ? "Byte Count"
                           : id == 5  ? "Line Count"
                           : id == 6  ? "Paragraph Count"
                           : id == 14 ? "Manager"
                           : id == 15 ? "Company"
                                      : "";
    if (documentName != expected)
        fuzzFailure("document summary name of " + std::to_string(id) + ": " + documentName);

    GUID guid;
    guid.Data1 = input.number<std::uint32_t>();
    guid.Data2 = input.number<std::uint16_t>();
    guid.Data3 = input.number<std::uint16_t>();
    for (auto& byte : guid.Data4) byte = input.byte();
    char reference[64];
    std::snprintf(reference, sizeof reference, "%08x-%04x-%04x-", static_cast<unsigned>(guid.Data1),
                  static_cast<unsigned>(guid.Data2), static_cast<unsigned>(guid.Data3));
    std::string expectedGuid = reference;
    for (auto byte : guid.Data4) {
        std::snprintf(reference, sizeof reference, "%02x", static_cast<unsigned>(byte));
        expectedGuid += reference;
    }
    DString80 text;
    appendGuidText(guid, text);
    if (expectedGuid != text.text())
        fuzzFailure(std::string("GUID text ") + text.text() + ", expected " + expectedGuid);

    // The same id by the key of a set the input chooses, or of that GUID.
    const GUID* const sets[] = {&summarySet, &zeroSet, &documentSummarySet, &storageSet, &guid};
    const GUID& set = *input.choose(sets);
    DString80 keyName;
    propertyKeyName(set, id, keyName);
    if (expectedKeyName(set, id) != keyName.text())
        fuzzFailure(std::string("key name ") + keyName.text() + ", expected " + expectedKeyName(set, id));
}

bool isBlank(const std::string& text)
{
    for (char c : text) {
        if (c != ' ' && (c < '\t' || c > '\r')) return false;
    }
    return true;
}

std::u16string toNul(const std::u16string& text)
{
    return text.substr(0, text.find(u'\0'));
}

std::string propertyValueText(const TestProperty& property)
{
    std::uint8_t bytes[16] = {};
    std::memcpy(bytes, &property.number, sizeof property.number);
    if (property.type == VT_LPWSTR || property.type == VT_BSTR) return storedUtf16(toNul(property.text));
    return expectedText(property.type, bytes, false, u"", "");
}

const TestProperty& firstWithId(const TestPropertySet& set, PROPID id)
{
    for (const TestProperty& property : set.properties) {
        if (property.id == id) return property;
    }
    fuzzFailure("a property that its set does not hold");
}

// One set's properties as the reader must pass them on: a value the set
// lets read, under its stored name, its dictionary name, or the name of its
// id in the last set enumerated, when both the name and the value hold more
// than blanks.
void readSet(const TestPropertySet& set, const FMTID* record, std::vector<std::string>& events)
{
    for (const TestProperty& listed : set.properties) {
        // The set answers for an id with the first property of that id.
        const TestProperty& property = firstWithId(set, listed.id);
        if (FAILED(property.readResult)) continue;
        const std::string value = propertyValueText(property);
        std::string name = storedUtf16(toNul(listed.storedName));
        if (isBlank(name))
            name = property.nameResult == S_OK ? storedUtf16(toNul(property.dictionaryName)) : "";
        if (isBlank(name)) name = expectedKeyName(record != nullptr ? *record : zeroSet, listed.id);
        if (!isBlank(name) && !isBlank(value)) events.push_back("property:" + name + "=" + value);
    }
}

// Every set the storage enumerates, then the user-defined set once more;
// nothing at all when an enumerated set does not open.
std::vector<std::string> expectedEvents(const TestStorage& storage)
{
    std::vector<std::string> events = {"begin"};
    const FMTID* record = nullptr;
    for (const TestPropertySet& set : storage.sets) {
        if (!set.enumerated) continue;
        record = &set.formatId;
        if (FAILED(set.openResult)) return {"begin"};
        readSet(set, record, events);
    }
    for (const TestPropertySet& set : storage.sets) {
        if (set.formatId == userDefinedSet && SUCCEEDED(set.openResult)) readSet(set, record, events);
    }
    return events;
}

struct PropertySetDocument {
    PropertySetDocument() : path(writeScript(folder, "document.cks", "init-flags ole\n")) {}

    ScratchFolder folder{"fuzz-property-sets"};
    ScriptedFilters filters;
    OlePropertyProvider provider;
    std::string path;
};

void checkPropertySets(FuzzInput& input)
{
    static PropertySetDocument document;
    const TestStorage storage = fuzzedStorage(input);
    document.provider.add(document.path, storage);
    OlePropertyProvider::clearCalls();
    std::vector<std::string> events;
    {
        RecordingClient client;
        if (!client.open(document.path.c_str())) fuzzFailure("the document did not open");
        client.parse();
        events = client.m_events;
    }
    const std::vector<std::string> expected = expectedEvents(storage);
    if (events != expected) {
        std::string both;
        for (const std::string& event : events) both += "[" + escapedBytes(event, 80) + "] ";
        both += "instead of ";
        for (const std::string& event : expected) both += "[" + escapedBytes(event, 80) + "] ";
        fuzzFailure("the property sets gave " + both);
    }
    if (OlePropertyProvider::liveObjects() != 0)
        fuzzFailure(std::to_string(OlePropertyProvider::liveObjects()) + " storage objects not released");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    if (input.byte() & 1) {
        checkPropertySets(input);
        return 0;
    }
    const std::size_t mode = size > 0 ? 1 : 0;
    FuzzInput names(data + mode, size - mode);
    checkNamesAndGuid(names);
    checkValueText(input);
    return 0;
}
