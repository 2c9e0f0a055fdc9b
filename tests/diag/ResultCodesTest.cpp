/*
 * Checks how numeric result codes become text. hresultText names a code, logHResult puts that name
 * into a log line between a label and an optional remark, and appendSystemErrorText uses the
 * message Windows holds for an error. Expected system messages are fetched from Windows at run
 * time, so the tests do not depend on the language of the system.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "diag/ResultCodes.h"
#include "support/LogCapture.h"
#include "support/TextBytes.h"
#include "text/DInlineString.h"

namespace {

struct NameCase {
    std::uint32_t code;
    const char* text;
};

class HResultText : public ::testing::TestWithParam<NameCase> {};

TEST_P(HResultText, NamesTheCode)
{
    DString80 text;
    // The earlier content must vanish, because hresultText replaces the string.
    text.append("old");
    hresultText(static_cast<std::int32_t>(GetParam().code), text);
    EXPECT_EQ(bytesOf(text), GetParam().text);
}

// A name is followed by the code in lower-case hexadecimal, except for the end of chunks, which
// stands alone. A success code such as 0x00041709 is shown as S_OK with its number.
INSTANTIATE_TEST_SUITE_P(
    Cases, HResultText,
    ::testing::Values(
        NameCase{0x80041700, "FILTER_E_END_OF_CHUNKS"}, NameCase{0x80041703, "FILTER_E_ACCESS(0x80041703)"},
        NameCase{0x8004170B, "FILTER_E_PASSWORD(0x8004170b)"},
        NameCase{0x8004170C, "FILTER_E_UNKNOWNFORMAT(0x8004170c)"}, NameCase{0, "S_OK(0x0)"},
        NameCase{1, "S_OK(0x1)"}, NameCase{0x00041709, "S_OK(0x41709)"},
        NameCase{0x80004002, "NO such interface supported(0x80004002)"},
        NameCase{0x80010106, "MAPI_E_INVALID_FLAGS(0x80010106)"},
        NameCase{0x80040000, "OLE_E_FIRST(0x80040000)"}, NameCase{0x80040100, "DRAGDROP_E_FIRST(0x80040100)"},
        NameCase{0x80004005, "E_FAIL(0x80004005)"}, NameCase{0x80004001, "E_NOTIMPL(0x80004001)"},
        NameCase{0x80030002, "STG_E_FILENOTFOUND(0x80030002)"}, NameCase{0x800401ff, "CO_E_LAST(0x800401ff)"},
        NameCase{0x80041701, "Unknown(0x80041701)"}, NameCase{0x80070000, "S_OK(0x80070000)"},
        NameCase{0x80070001, "S_FALSE(0x80070001)"}, NameCase{0x8007000E, "Unknown(0x8007000e)"}));

TEST(LogHResult, LogsLabelReturnedAndTheText)
{
    LogCapture capture;
    logHResult(static_cast<std::int32_t>(0x80004005), "IFilter::GetChunk", nullptr);
    logHResult(0, "LoadIFilter returned ", nullptr);
    logHResult(static_cast<std::int32_t>(0x80041700), "IFilter::GetChunk", "at chunk 3");
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"IFilter::GetChunk returned E_FAIL(0x80004005)\r\n",
                                        "LoadIFilter returned  returned S_OK(0x0)\r\n",
                                        "IFilter::GetChunk returned FILTER_E_END_OF_CHUNKS at chunk 3\r\n"}));
}

// The system's own text for a code, as FormatMessageA gives it, trimmed.
std::string systemText(DWORD code)
{
    char* message = nullptr;
    // With ALLOCATE_BUFFER the function stores the address of a new buffer in message, hence the
    // cast and the LocalFree. IGNORE_INSERTS is needed because no arguments are passed for
    // placeholders.
    FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        code, 0x400, reinterpret_cast<LPSTR>(&message), 0, nullptr);
    std::string text = message ? message : "";
    if (message) LocalFree(message);
    // System messages usually end in a line break, which would otherwise stand between the text
    // and the code.
    while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r')))
        text.pop_back();
    return text;
}

TEST(AppendSystemErrorText, SystemTextThenTheCode)
{
    DString256 s;
    s.append("replaced");
    appendSystemErrorText(s, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(systemText(ERROR_FILE_NOT_FOUND).empty());
    EXPECT_EQ(bytesOf(s), systemText(ERROR_FILE_NOT_FOUND) + " (2)");

    // -1 asks for the thread's last error, so it is set directly before the call, where no other
    // system call can change it.
    SetLastError(ERROR_ACCESS_DENIED);
    appendSystemErrorText(s, -1);
    EXPECT_EQ(bytesOf(s), systemText(ERROR_ACCESS_DENIED) + " (5)");

    s.assign("kept");
    // Zero leaves the string untouched, whereas the other codes here replace it.
    appendSystemErrorText(s, 0);
    EXPECT_EQ(bytesOf(s), "kept");
}

TEST(AppendSystemErrorText, CodeWithoutTextGivesOnlyTheCode)
{
    DString256 s;
    s.append("replaced");
    // Bit 29 marks codes reserved for applications, so the system has no message for this one. The
    // space before the bracket stays, and 0x20001234 is 536875572 in decimal.
    appendSystemErrorText(s, 0x20001234);
    EXPECT_EQ(bytesOf(s), " (536875572)");
}

}  // namespace
