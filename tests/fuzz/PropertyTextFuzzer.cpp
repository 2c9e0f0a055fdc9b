// Property values as text, for every variant type: any type number (vectors,
// arrays and references included) over any value bytes, strings that are
// null or hold any units, and the property names and set GUIDs of the log.
// Only the string types may be read through their pointer; every other
// pointer in the value is garbage that the sanitizer reports when touched.
// And the same texts as a document's OLE property sets give them: any sets
// of any properties read through the IFilter client, each property under the
// name the rules give it, every interface released again.
//
// Input: a byte whose bit 0 chooses the property sets (FuzzedStorage.h
// describes the bytes that follow); otherwise the variant type (2 bytes,
// little-endian), a byte whose bit 0 makes a string null, the 16 value bytes,
// then the string's bytes (UTF-16 units for BSTR and LPWSTR, 8-bit text for
// LPSTR, each ended by a NUL of its own; any NULs inside end it earlier).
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
    std::u16string units;
    for (char c : text) units += reference::windows1252Unit(static_cast<unsigned char>(c));
    return reference::utf8OfUtf16(units);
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
                         const std::u16string& units, const std::string& eightBit)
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
    case VT_LPSTR: return null ? "" : storedEightBit(eightBit);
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

void checkValueText(FuzzInput& input)
{
    const VARTYPE type = input.number<VARTYPE>();
    const bool null = input.byte() & 1;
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
    fillString(value, null, units, eightBit, storage);

    DString80 text;
    text.append("stale text");
    propVariantText(&value, text);
    const std::string expected = expectedText(type, bytes, null, units, eightBit);
    const std::string actual(text.text(), static_cast<std::size_t>(text.length()));
    if (actual != expected)
        fuzzFailure("variant type " + std::to_string(type) + " gave \"" + escapedBytes(actual) +
                    "\", expected \"" + escapedBytes(expected) + "\"");

    propVariantText(nullptr, text);
    if (text.length() != 0) fuzzFailure("a null value left text");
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
        if (isBlank(name))
            name = record != nullptr && *record == documentSummarySet ? documentSummaryPropertyName(listed.id)
                                                                      : summaryPropertyName(listed.id);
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
