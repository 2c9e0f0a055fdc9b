// Values, property ids and GUIDs as text.
#include <gtest/gtest.h>

#include <cstring>

#include "ifilter/PropertyText.h"
#include "support/LogCapture.h"
#include "support/TextBytes.h"
#include "text/DInlineString.h"

namespace {

const WCHAR wideText[] = {'W', 0xE9, 0};
char eightBitUtf8[] = "Gr\xC3\xBC\xC3\x9F";
char eightBitAnsi[] = "Caf\xE9 \x80";

struct ValueCase {
    const char* name;
    void (*fill)(PROPVARIANT& value);
    const char* text;
};

class PropVariantText : public ::testing::TestWithParam<ValueCase> {};

TEST_P(PropVariantText, RendersTheValue)
{
    PROPVARIANT value;
    std::memset(&value, 0, sizeof value);
    GetParam().fill(value);
    DString80 text;
    text.append("stale");
    propVariantText(&value, text);
    EXPECT_EQ(bytesOf(text), GetParam().text);
}

FILETIME fileTime(std::uint64_t ticks)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

INSTANTIATE_TEST_SUITE_P(
    Types, PropVariantText,
    ::testing::Values(ValueCase{"I2",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_I2;
                                    v.iVal = -32768;
                                },
                                "-32768"},
                      ValueCase{"BoolTrue",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_BOOL;
                                    v.boolVal = VARIANT_TRUE;
                                },
                                "-1"},
                      ValueCase{"BoolFalse",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_BOOL;
                                    v.boolVal = VARIANT_FALSE;
                                },
                                "0"},
                      ValueCase{"I4",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_I4;
                                    v.lVal = -123456;
                                },
                                "-123456"},
                      ValueCase{"UI4Max",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_UI4;
                                    v.ulVal = 4294967295u;
                                },
                                "-1"},
                      ValueCase{"Int",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_INT;
                                    v.intVal = 42;
                                },
                                "42"},
                      ValueCase{"UIntHigh",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_UINT;
                                    v.uintVal = 0x80000000u;
                                },
                                "-2147483648"},
                      ValueCase{"I1",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_I1;
                                    v.cVal = static_cast<char>(-5);
                                },
                                "-5"},
                      ValueCase{"UI1",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_UI1;
                                    v.bVal = 250;
                                },
                                "250"},
                      ValueCase{"UI2",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_UI2;
                                    v.uiVal = 65535;
                                },
                                "65535"},
                      ValueCase{"I8",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_I8;
                                    v.hVal.QuadPart = -9000000000LL;
                                },
                                "-9000000000"},
                      ValueCase{"UI8Max",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_UI8;
                                    v.uhVal.QuadPart = ~0ULL;
                                },
                                "-1"},
                      ValueCase{"Lpwstr",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_LPWSTR;
                                    v.pwszVal = const_cast<LPWSTR>(wideText);
                                },
                                "W\xC3\xA9"},
                      ValueCase{"Bstr",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_BSTR;
                                    v.bstrVal = const_cast<BSTR>(wideText);
                                },
                                "W\xC3\xA9"},
                      ValueCase{"LpstrUtf8",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_LPSTR;
                                    v.pszVal = eightBitUtf8;
                                },
                                "Gr\xC3\xBC\xC3\x9F"},
                      ValueCase{"LpstrAnsi",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_LPSTR;
                                    v.pszVal = eightBitAnsi;
                                },
                                "Caf\xC3\xA9 \xE2\x82\xAC"},
                      ValueCase{"LpwstrNull",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_LPWSTR;
                                    v.pwszVal = nullptr;
                                },
                                ""},
                      ValueCase{"BstrNull",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_BSTR;
                                    v.bstrVal = nullptr;
                                },
                                ""},
                      ValueCase{"LpstrNull",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_LPSTR;
                                    v.pszVal = nullptr;
                                },
                                ""},
                      ValueCase{"FileTime",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_FILETIME;
                                    v.filetime = fileTime(129383468030000000ULL);
                                },
                                "2011-01-01 09:13:23Z"},
                      ValueCase{"FileTimeOutOfRange",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_FILETIME;
                                    v.filetime = fileTime(~0ULL);
                                },
                                "0000-00-00 00:00:00Z"},
                      ValueCase{"Blob", [](PROPVARIANT& v) { v.vt = VT_BLOB; }, "VT_BLOB"},
                      ValueCase{"Stream", [](PROPVARIANT& v) { v.vt = VT_STREAM; }, "VT_STREAM"},
                      ValueCase{"StreamedObject", [](PROPVARIANT& v) { v.vt = VT_STREAMED_OBJECT; },
                                "VT_STREAMED_OBJECT"},
                      ValueCase{"Empty", [](PROPVARIANT& v) { v.vt = VT_EMPTY; }, ""},
                      ValueCase{"R8",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_R8;
                                    v.dblVal = 2.5;
                                },
                                ""},
                      ValueCase{"R4",
                                [](PROPVARIANT& v) {
                                    v.vt = VT_R4;
                                    v.fltVal = 1.5f;
                                },
                                ""},
                      ValueCase{"Date", [](PROPVARIANT& v) { v.vt = VT_DATE; }, ""},
                      ValueCase{"EmptyVector", [](PROPVARIANT& v) { v.vt = VT_VECTOR | VT_LPSTR; }, ""}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(PropVariantTextNull, LeavesTheTextEmpty)
{
    DString80 text;
    text.append("stale");
    propVariantText(nullptr, text);
    EXPECT_EQ(bytesOf(text), "");
}

TEST(SummaryPropertyName, NamesTheSummaryIds)
{
    const char* const names[] = {"Code Page",       "Title",       "Subject",      "Author",
                                 "Keywords",        "Comments",    "Template",     "Last Author",
                                 "Revision Number", "Edit Time",   "Last Printed", "Create Date",
                                 "Last Save Date",  "Page Count",  "Word Count",   "Char Count",
                                 "Thumbnail",       "Application", "Security"};
    LogCapture capture;
    for (PROPID id = 1; id <= 19; ++id) EXPECT_STREQ(summaryPropertyName(id), names[id - 1]) << id;
    EXPECT_TRUE(capture.lines().empty());
}

TEST(SummaryPropertyName, OtherIdsHaveNoName)
{
    LogCapture capture;
    EXPECT_STREQ(summaryPropertyName(0), "");
    EXPECT_STREQ(summaryPropertyName(20), "");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Unrecognized property id:  0 (0x0)\r\n",
                                                         "Unrecognized property id:  20 (0x14)\r\n"}));
}

TEST(DocumentSummaryPropertyName, NamesSixIds)
{
    LogCapture capture;
    EXPECT_STREQ(documentSummaryPropertyName(2), "Category");
    EXPECT_STREQ(documentSummaryPropertyName(4), "Byte Count");
    EXPECT_STREQ(documentSummaryPropertyName(5), "Line Count");
    EXPECT_STREQ(documentSummaryPropertyName(6), "Paragraph Count");
    EXPECT_STREQ(documentSummaryPropertyName(14), "Manager");
    EXPECT_STREQ(documentSummaryPropertyName(15), "Company");
    EXPECT_STREQ(documentSummaryPropertyName(3), "");
    EXPECT_TRUE(capture.lines().empty());
}

TEST(GuidText, ZeroPaddedLowerCaseWithoutBraces)
{
    const GUID guid = {0x0000000B, 0x00A0, 0x0001, {0xC0, 0x00, 0x0F, 0x10, 0xAB, 0xCD, 0xEF, 0x46}};
    DString80 text;
    text.append("x=");
    appendGuidText(guid, text);
    EXPECT_EQ(bytesOf(text), "x=0000000b-00a0-0001-c0000f10abcdef46");
}

// Multi-valued properties: the elements' texts joined by "; ", blank ones
// left out; elements of a vector of variants as values of their own types.
WCHAR ann[] = {'A', 'n', 'n', 0};
WCHAR blank[] = {' ', '\t', 0};
WCHAR empty[] = {0};
WCHAR bob[] = {'B', 0xF6, 'b', 0};
LPWSTR wideElements[] = {ann, empty, nullptr, blank, bob};
char utf8Element[] = "Gr\xC3\xBC\xC3\x9F";
char ansiElement[] = "Caf\xE9";
char cyrillicElement[] = "\xC8\xE2\xE0\xED";
LPSTR eightBitElements[] = {utf8Element, nullptr, ansiElement};
char signedBytes[] = {-5, 0, 127};
BYTE unsignedBytes[] = {250, 1};
short shorts[] = {-32768, 7};
VARIANT_BOOL bools[] = {VARIANT_TRUE, VARIANT_FALSE};
USHORT unsignedShorts[] = {65535};
ULONG longs[] = {4294967295u, 42};
LARGE_INTEGER hugeNumbers[1];
ULARGE_INTEGER unsignedHugeNumbers[2];
FILETIME times[2];
PROPVARIANT variants[6];

template <typename Counted, typename Element, std::size_t n>
void setElements(Counted& vector, Element (&elements)[n])
{
    vector.cElems = static_cast<ULONG>(n);
    vector.pElems = elements;
}

INSTANTIATE_TEST_SUITE_P(Vectors, PropVariantText,
                         ::testing::Values(ValueCase{"Lpwstr",
                                                     [](PROPVARIANT& v) {
                                                         v.vt = VT_VECTOR | VT_LPWSTR;
                                                         setElements(v.calpwstr, wideElements);
                                                     },
                                                     "Ann; B\xC3\xB6"
                                                     "b"},
                                           ValueCase{"Bstr",
                                                     [](PROPVARIANT& v) {
                                                         v.vt = VT_VECTOR | VT_BSTR;
                                                         setElements(v.cabstr, wideElements);
                                                     },
                                                     "Ann; B\xC3\xB6"
                                                     "b"},
                                           ValueCase{"Lpstr",
                                                     [](PROPVARIANT& v) {
                                                         v.vt = VT_VECTOR | VT_LPSTR;
                                                         setElements(v.calpstr, eightBitElements);
                                                     },
                                                     "Gr\xC3\xBC\xC3\x9F; Caf\xC3\xA9"},
                                           ValueCase{"I1",
                                                     [](PROPVARIANT& v) {
                                                         v.vt = VT_VECTOR | VT_I1;
                                                         setElements(v.cac, signedBytes);
                                                     },
                                                     "-5; 0; 127"},
                                           ValueCase{"UI1",
                                                     [](PROPVARIANT& v) {
                                                         v.vt = VT_VECTOR | VT_UI1;
                                                         setElements(v.caub, unsignedBytes);
                                                     },
                                                     "250; 1"},
                                           ValueCase{"I2",
                                                     [](PROPVARIANT& v) {
                                                         v.vt = VT_VECTOR | VT_I2;
                                                         setElements(v.cai, shorts);
                                                     },
                                                     "-32768; 7"},
                                           ValueCase{"Bool",
                                                     [](PROPVARIANT& v) {
                                                         v.vt = VT_VECTOR | VT_BOOL;
                                                         setElements(v.cabool, bools);
                                                     },
                                                     "-1; 0"},
                                           ValueCase{"UI2",
                                                     [](PROPVARIANT& v) {
                                                         v.vt = VT_VECTOR | VT_UI2;
                                                         setElements(v.caui, unsignedShorts);
                                                     },
                                                     "65535"},
                                           ValueCase{"I4",
                                                     [](PROPVARIANT& v) {
                                                         v.vt = VT_VECTOR | VT_I4;
                                                         v.cal.cElems = 2;
                                                         v.cal.pElems =
                                                             reinterpret_cast<decltype(v.cal.pElems)>(longs);
                                                     },
                                                     "-1; 42"},
                                           ValueCase{"UI4",
                                                     [](PROPVARIANT& v) {
                                                         v.vt = VT_VECTOR | VT_UI4;
                                                         setElements(v.caul, longs);
                                                     },
                                                     "-1; 42"},
                                           ValueCase{"I8",
                                                     [](PROPVARIANT& v) {
                                                         hugeNumbers[0].QuadPart = -9000000000LL;
                                                         v.vt = VT_VECTOR | VT_I8;
                                                         setElements(v.cah, hugeNumbers);
                                                     },
                                                     "-9000000000"},
                                           ValueCase{"UI8",
                                                     [](PROPVARIANT& v) {
                                                         unsignedHugeNumbers[0].QuadPart = ~0ULL;
                                                         unsignedHugeNumbers[1].QuadPart = 5;
                                                         v.vt = VT_VECTOR | VT_UI8;
                                                         setElements(v.cauh, unsignedHugeNumbers);
                                                     },
                                                     "-1; 5"},
                                           ValueCase{"FileTime",
                                                     [](PROPVARIANT& v) {
                                                         times[0] = fileTime(129383468030000000ULL);
                                                         times[1] = fileTime(~0ULL);
                                                         v.vt = VT_VECTOR | VT_FILETIME;
                                                         setElements(v.cafiletime, times);
                                                     },
                                                     "2011-01-01 09:13:23Z; 0000-00-00 00:00:00Z"},
                                           ValueCase{"Variant",
                                                     [](PROPVARIANT& v) {
                                                         std::memset(variants, 0, sizeof variants);
                                                         variants[0].vt = VT_LPWSTR;
                                                         variants[0].pwszVal = ann;
                                                         variants[1].vt = VT_R8;
                                                         variants[1].dblVal = 2.5;
                                                         variants[2].vt = VT_I4;
                                                         variants[2].lVal = -3;
                                                         variants[3].vt = VT_VECTOR | VT_LPWSTR;
                                                         setElements(variants[3].calpwstr, wideElements);
                                                         variants[4].vt = VT_BLOB;
                                                         variants[5].vt = VT_LPSTR;
                                                         variants[5].pszVal = ansiElement;
                                                         v.vt = VT_VECTOR | VT_VARIANT;
                                                         setElements(v.capropvar, variants);
                                                     },
                                                     "Ann; -3; VT_BLOB; Caf\xC3\xA9"},
                                           ValueCase{"CountWithoutElements",
                                                     [](PROPVARIANT& v) {
                                                         v.vt = VT_VECTOR | VT_LPWSTR;
                                                         v.calpwstr.cElems = 3;
                                                     },
                                                     ""},
                                           ValueCase{"Array",
                                                     [](PROPVARIANT& v) {
                                                         v.vt = VT_ARRAY | VT_LPWSTR;
                                                         setElements(v.calpwstr, wideElements);
                                                     },
                                                     ""},
                                           ValueCase{"R8",
                                                     [](PROPVARIANT& v) {
                                                         v.vt = VT_VECTOR | VT_R8;
                                                         v.cal.cElems = 0;
                                                     },
                                                     ""}),
                         [](const ::testing::TestParamInfo<ValueCase>& info) {
                             return std::string(info.param.name);
                         });

// A property set's 8-bit texts in the code page it names; code pages the
// library does not read keep the rule for filters' values.
struct CodePageCase {
    const char* name;
    UINT codePage;
    bool vector;
    char* text;
    const char* rendered;
};

class PropVariantTextInCodePage : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(PropVariantTextInCodePage, ReadsTheSetsCodePage)
{
    const CodePageCase& c = GetParam();
    PROPVARIANT value;
    std::memset(&value, 0, sizeof value);
    LPSTR elements[] = {c.text, c.text};
    if (c.vector) {
        value.vt = VT_VECTOR | VT_LPSTR;
        setElements(value.calpstr, elements);
    } else {
        value.vt = VT_LPSTR;
        value.pszVal = c.text;
    }
    DString80 text;
    propVariantText(&value, c.codePage, text);
    EXPECT_EQ(bytesOf(text), c.rendered);
}

char shiftJis[] = "\x93\xFA\x96\x7B";
char looksLikeUtf8[] = "\xD0\x9F";
char badUtf8[] = "a\xFF";

INSTANTIATE_TEST_SUITE_P(
    CodePages, PropVariantTextInCodePage,
    ::testing::Values(CodePageCase{"ShiftJis", 932, false, shiftJis, "\xE6\x97\xA5\xE6\x9C\xAC"},
                      CodePageCase{"CyrillicVector", 1251, true, cyrillicElement,
                                   "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD; \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"},
                      CodePageCase{"CyrillicOverUtf8", 1251, false, looksLikeUtf8, "\xD0\xA0\xD1\x9F"},
                      CodePageCase{"Utf8WithAnUnknownByte", 65001, false, badUtf8, "a\xEF\xBF\xBD"},
                      CodePageCase{"UnicodeSetKeepsTheRule", 1200, false, ansiElement, "Caf\xC3\xA9"},
                      CodePageCase{"NoCodePageKeepsTheRule", 0, false, looksLikeUtf8, "\xD0\x9F"},
                      CodePageCase{"UnreadCodePageKeepsTheRule", 437, false, ansiElement, "Caf\xC3\xA9"}),
    [](const ::testing::TestParamInfo<CodePageCase>& info) { return std::string(info.param.name); });

// Names by property key: the summary names for the summary set and the
// zero GUID, the document-summary names for theirs, our names for other
// well-known keys, the key's text for any other.
struct KeyCase {
    const char* name;
    GUID set;
    PROPID id;
    const char* expected;
};

class PropertyKeyName : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PropertyKeyName, NamesTheKey)
{
    DString80 name;
    name.append("stale");
    propertyKeyName(GetParam().set, GetParam().id, name);
    EXPECT_EQ(bytesOf(name), GetParam().expected);
}

const GUID summary = {0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};
const GUID zero = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const GUID documentSummary = {0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};
const GUID userDefined = {0xD5CDD505, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};
const GUID storage = {0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}};
const GUID perceived = {0x28636AA6, 0x953D, 0x11D2, {0xB5, 0xD6, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};
const GUID itemDate = {0xF7DB74B4, 0x4287, 0x4103, {0xAF, 0xBA, 0xF1, 0xB1, 0x3D, 0xCD, 0x75, 0xCF}};
const GUID kind = {0x1E3EE840, 0xBC2B, 0x476C, {0x82, 0x37, 0x2A, 0xCD, 0x1A, 0x83, 0x9B, 0x22}};
const GUID small = {0x0000000B, 0x00A0, 0x0001, {0xC0, 0x00, 0x0F, 0x10, 0xAB, 0xCD, 0xEF, 0x46}};

INSTANTIATE_TEST_SUITE_P(
    Keys, PropertyKeyName,
    ::testing::Values(
        KeyCase{"SummaryTitle", summary, 2, "Title"}, KeyCase{"SummaryWithoutName", summary, 20, ""},
        KeyCase{"ZeroGuidRevision", zero, 9, "Revision Number"},
        KeyCase{"DocumentSummaryCompany", documentSummary, 15, "Company"},
        KeyCase{"DocumentSummaryWithoutName", documentSummary, 3, ""},
        KeyCase{"ItemType", storage, 4, "Item Type"}, KeyCase{"ItemName", storage, 10, "Name"},
        KeyCase{"Size", storage, 12, "Size"}, KeyCase{"DateModified", storage, 14, "Date Modified"},
        KeyCase{"DateCreated", storage, 15, "Date Created"},
        KeyCase{"DateAccessed", storage, 16, "Date Accessed"},
        KeyCase{"PerceivedType", perceived, 9, "Perceived Type"},
        KeyCase{"ItemTypeName", perceived, 11, "Item Type Name"},
        KeyCase{"ItemDate", itemDate, 100, "Item Date"}, KeyCase{"Kind", kind, 3, "Kind"},
        KeyCase{"StorageOther", storage, 19, "{B725F130-47EF-101A-A5F1-02608C9EEBAC} 19"},
        KeyCase{"PerceivedOther", perceived, 10, "{28636AA6-953D-11D2-B5D6-00C04FD918D0} 10"},
        KeyCase{"UserDefined", userDefined, 4, "{D5CDD505-2E9C-101B-9397-08002B2CF9AE} 4"},
        KeyCase{"ZeroPadded", small, 4294967295u, "{0000000B-00A0-0001-C000-0F10ABCDEF46} 4294967295"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(PropertyKeyNameLog, OnlyTheSummaryTableLogsAnIdWithoutName)
{
    LogCapture capture;
    DString80 name;
    propertyKeyName(zero, 20, name);
    propertyKeyName(documentSummary, 3, name);
    propertyKeyName(storage, 19, name);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Unrecognized property id:  20 (0x14)\r\n"}));
}

}  // namespace
