// A document's status from the plug-in's log lines as the log's line
// function receives them: thread prefix, indentation and line end included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/DocumentLog.h"

namespace {

// Replays log lines into a DocumentLog and checks the verdict it reaches. Lines go in through take
// in the order the plug-in wrote them. Afterwards status and explanation are asked with the same
// flag, which tells whether the document was opened, and they must agree: the explanation is the
// line that decided the status. A separate test fixes the two spellings of each status.
struct LogCase {
    const char* name;
    std::vector<std::string> lines;
    bool opened;
    DocumentStatus status;
    // The deciding line without thread prefix, tabs and line end, or empty when no line decided.
    std::string explanation;
};

class DocumentLogLines : public ::testing::TestWithParam<LogCase> {};

TEST_P(DocumentLogLines, GiveTheStatusAndTheLineBehindIt)
{
    const LogCase& c = GetParam();
    DocumentLog log;
    // All lines go in before the first question, since a later line can still change the answer.
    for (const std::string& line : c.lines) log.take(line.c_str());
    EXPECT_EQ(log.status(c.opened), c.status);
    EXPECT_EQ(log.explanation(c.opened), c.explanation);
}

// Contains no line that decides anything, so the flag alone does: the same lines give converted
// when the document was opened, and failed with an empty explanation when it was not.
const std::vector<std::string> healthy = {"<makeViewerImp IFilter>\r\n", "\t\tLoadIFilter a.cks\r\n",
                                          "\t\tLoadIFilter returned  returned S_OK(0x0)\r\n",
                                          "\t\tGetChunk returned 0 (0x0)\r\n",
                                          "</makeViewerImp IFilter>\r\n"};

// The first deciding line wins. In CrashAfterText the later Release crash is ignored, in
// HostTimedOut the timeout stands against a later crash, and in FilterRefusesTheFormat the second
// Open line does not turn failed into noFilter. A crash or timeout counts even when the document
// was opened. Of the Open errors here, REGDB_E_CLASSNOTREG and E_NOTIMPL mean that there is no
// filter, and the rest are failures. The "LoadIFilter returned" line in NoFilterRegistered carries
// the same code, but the explanation comes from the Open line.
INSTANTIATE_TEST_SUITE_P(
    Table, DocumentLogLines,
    ::testing::Values(
        LogCase{"Converted", healthy, true, DocumentStatus::converted, ""},
        LogCase{"CrashAfterText",
                {"[3]  \t\tGetChunk returned 0 (0x0)\r\n", "[3]  \t\tGetChunk crashed: SIGSEGV\r\n",
                 "[3]  \tRelease crashed: SIGILL\r\n"},
                true,
                DocumentStatus::crashed,
                "GetChunk crashed: SIGSEGV"},
        LogCase{"CrashingLoad",
                {"\t\tLoadIFilter crashed\r\n", "\t\tOpen returned E_FAIL(0x80004005) a.cks\r\n"},
                false,
                DocumentStatus::crashed,
                "LoadIFilter crashed"},
        LogCase{"HostEnded",
                {"[12]  \t\tFilter host ended: exit code 0xc0000005 in GetChunk\r\n"},
                true,
                DocumentStatus::crashed,
                "Filter host ended: exit code 0xc0000005 in GetChunk"},
        LogCase{"HostTimedOut",
                {"\t\tFilter host timed out after 60000 ms in GetText\r\n", "\tGetText crashed: x\r\n"},
                true,
                DocumentStatus::timedOut,
                "Filter host timed out after 60000 ms in GetText"},
        LogCase{"NoFilterRegistered",
                {"\t\tLoadIFilter returned  returned REGDB_E_CLASSNOTREG(0x80040154)\r\n",
                 "\t\tOpen returned REGDB_E_CLASSNOTREG(0x80040154) b.xyz\r\n"},
                false,
                DocumentStatus::noFilter,
                "Open returned REGDB_E_CLASSNOTREG(0x80040154) b.xyz"},
        LogCase{"LoadNotImplemented",
                {"\t\tOpen returned E_NOTIMPL(0x80004001) b.cks\r\n"},
                false,
                DocumentStatus::noFilter,
                "Open returned E_NOTIMPL(0x80004001) b.cks"},
        LogCase{"UnsupportedPlatform",
                {"Unsupported platform, returning (query.dll not found)\r\n"},
                false,
                DocumentStatus::noFilter,
                "Unsupported platform, returning (query.dll not found)"},
        LogCase{"FilterRefusesTheFormat",
                {"\t\tOpen returned FILTER_E_UNKNOWNFORMAT(0x8004170c) bad.cks\r\n",
                 "\t\tOpen returned REGDB_E_CLASSNOTREG(0x80040154) later\r\n"},
                false,
                DocumentStatus::failed,
                "Open returned FILTER_E_UNKNOWNFORMAT(0x8004170c) bad.cks"},
        LogCase{"StorageRefusesTheFile",
                {"\t\tOpen returned STG_E_SHAREVIOLATION(0x80030020) x.doc\r\n"},
                false,
                DocumentStatus::failed,
                "Open returned STG_E_SHAREVIOLATION(0x80030020) x.doc"},
        LogCase{"AccessDenied",
                {"\t\tOpen returned E_ACCESSDENIED(0x80070005) x.doc\r\n"},
                false,
                DocumentStatus::failed,
                "Open returned E_ACCESSDENIED(0x80070005) x.doc"},
        LogCase{"InitFails",
                {"\t\tIFilter::Init returned E_FAIL(0x80004005)\r\n"},
                false,
                DocumentStatus::failed,
                "IFilter::Init returned E_FAIL(0x80004005)"},
        LogCase{"OutputLost",
                {"\t\tUnable to write temporary file for CWriterToTemp -- the output is incomplete\r\n"},
                false,
                DocumentStatus::failed,
                "Unable to write temporary file for CWriterToTemp -- the output is incomplete"},
        LogCase{"DeclinedUnexplained", healthy, false, DocumentStatus::failed, ""},
        // Lines that only look alike: a label before, or more after the word.
        LogCase{"NotCrashLines",
                {"\t\tText:   GetChunk crashed: SIGSEGV\r\n", "\t\tGetChunk crashedly\r\n",
                 "\t\tField:  name= Open returned x\r\n"},
                true,
                DocumentStatus::converted,
                ""}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

// The words are for people and the tokens for the JSON report, where "no filter" becomes
// "no_filter" and "timed out" becomes "timed_out". Programs that read the report depend on the
// tokens, so changing one changes the report's format.
TEST(DocumentStatusNames, SummaryWordsAndReportTokens)
{
    // Written out by hand, so a new status is not covered until it gets a row.
    const std::vector<std::tuple<DocumentStatus, const char*, const char*>> names = {
        {DocumentStatus::converted, "converted", "converted"},
        {DocumentStatus::noFilter, "no filter", "no_filter"},
        {DocumentStatus::failed, "failed", "failed"},
        {DocumentStatus::crashed, "crashed", "crashed"},
        {DocumentStatus::timedOut, "timed out", "timed_out"},
        {DocumentStatus::skipped, "skipped", "skipped"}};
    for (const auto& name : names) {
        // Compares the characters, where EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(statusName(std::get<0>(name)), std::get<1>(name));
        EXPECT_STREQ(statusToken(std::get<0>(name)), std::get<2>(name));
    }
}

}  // namespace
