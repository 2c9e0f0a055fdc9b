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
                      ValueCase{"Vector", [](PROPVARIANT& v) { v.vt = VT_VECTOR | VT_LPSTR; }, ""}),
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

}  // namespace
