// How each document went, as the library records it with the log off: the
// handle's outcome for a document that opened, the thread's declined outcome
// for one that did not, each with the call, result or fault and the reason;
// faults on a filter's own apartment thread among them.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "converter/ScriptFilterInstalled.h"
#include "plugin/FilterFileParser.h"
#include "support/ExpectedFaults.h"
#include "support/ScratchFolder.h"
#include "support/ViewedDocument.h"

namespace {

std::string nullWriteName()
{
    for (const ExpectedFault& fault : expectedFaults()) {
        if (fault.directive == "null-write") return fault.name;
    }
    return "";
}

struct OutcomeCase {
    const char* label;
    const char* name;
    const char* script;
    bool opens;
    OutcomeStatus status;
    const char* call;
    std::uint32_t result;
    bool faults;
    // The reason, with {fault} for the fault's name on this platform.
    const char* reason;
};

void PrintTo(const OutcomeCase& c, std::ostream* out)
{
    *out << c.label;
}

class OutcomeFixture : public ::testing::Test {
protected:
    // The outcome of one document opened through makeViewer: the handle's,
    // or the thread's declined one.
    DDocumentOutcome view(const std::string& path, bool& opened)
    {
        const ViewedDocument viewed = viewDocument(path);
        opened = viewed.opened;
        return viewed.outcome;
    }
    // The case's script in a file of that name through makeViewer.
    void expectOutcome(const OutcomeCase& c, const std::string& name);

    ScriptFilterInstalled m_filter;
    ScratchFolder m_folder{"outcome"};
};

class DocumentOutcomes : public OutcomeFixture, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(DocumentOutcomes, AreRecordedWithTheLogOff)
{
    const OutcomeCase& c = GetParam();
    expectOutcome(c, c.name);
}

void OutcomeFixture::expectOutcome(const OutcomeCase& c, const std::string& name)
{
    bool opened = false;
    const DDocumentOutcome outcome = view(m_folder.write(name, c.script), opened);
    EXPECT_EQ(opened, c.opens);
    EXPECT_EQ(outcome.status(), c.status) << outcomeStatusName(outcome.status());
    EXPECT_STREQ(outcome.call(), c.call);
    EXPECT_EQ(static_cast<std::uint32_t>(outcome.result()), c.result);
    const std::string fault = c.faults ? nullWriteName() : "";
    EXPECT_EQ(outcome.fault(), fault);
    std::string reason = c.reason;
    const std::size_t at = reason.find("{fault}");
    if (at != std::string::npos) reason.replace(at, 7, fault);
    EXPECT_EQ(outcome.reason(), reason);
}

const OutcomeCase getChunkCrashes{"GetChunkCrashes",
                                  "d.cks",
                                  "chunk text none\ntext a\ncrash get-chunk null-write\n",
                                  true,
                                  OutcomeStatus::crashed,
                                  "GetChunk",
                                  0,
                                  true,
                                  "GetChunk crashed: {fault}"};
const OutcomeCase loadCrashes{"LoadCrashes",
                              "e.cks",
                              "crash load null-write\n",
                              false,
                              OutcomeStatus::crashed,
                              "LoadIFilter",
                              0,
                              true,
                              "LoadIFilter crashed: {fault}"};

INSTANTIATE_TEST_SUITE_P(
    Scripts, DocumentOutcomes,
    ::testing::Values(
        OutcomeCase{"Converted", "a.cks", "chunk text none\ntext Hello\n", true, OutcomeStatus::converted, "",
                    0, false, ""},
        OutcomeCase{"FilterRefusesTheLoad", "b.cks", "load-result FILTER_E_ACCESS\n", false,
                    OutcomeStatus::failed, "LoadIFilter", 0x80041703, false,
                    "Open returned FILTER_E_ACCESS(0x80041703)"},
        OutcomeCase{"InitFails", "c.cks", "init-result FILTER_E_PASSWORD\nchunk text none\ntext x\n", false,
                    OutcomeStatus::failed, "Init", 0x8004170B, false,
                    "IFilter::Init returned FILTER_E_PASSWORD(0x8004170b)"},
        getChunkCrashes, loadCrashes,
        OutcomeCase{"ForgedLinesInTheText", "f.cks",
                    "chunk text none\ntext GetChunk crashed: SIGSEGV\\nFilter host timed out after 1 ms in "
                    "GetChunk\\r\\nOpen returned FILTER_E_ACCESS(0x80041703)\n",
                    true, OutcomeStatus::converted, "", 0, false, ""}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.label); });

class ApartmentOutcomes : public OutcomeFixture,
                          public ::testing::WithParamInterface<ApartmentScriptExtension> {};

// A fault on a filter's own apartment thread is the document's, whose
// conversion waited for it on the calling thread.
TEST_P(ApartmentOutcomes, CrashesOnTheFiltersThreadAreTheDocuments)
{
    for (const OutcomeCase& c : {getChunkCrashes, loadCrashes}) {
        SCOPED_TRACE(c.label);
        expectOutcome(c, std::string(c.label) + GetParam().extension);
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, ApartmentOutcomes, ::testing::ValuesIn(apartmentScriptExtensions()),
                         [](const ::testing::TestParamInfo<ApartmentScriptExtension>& info) {
                             return info.param.label;
                         });
// Linux has no such classes.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ApartmentOutcomes);

TEST_F(DocumentOutcomes, NoFilterForTheTypeIsNoFilter)
{
    bool opened = true;
    const DDocumentOutcome outcome = view(m_folder.write("a.nofilter", "bytes"), opened);
    EXPECT_FALSE(opened);
    EXPECT_EQ(outcome.status(), OutcomeStatus::noFilter) << outcomeStatusName(outcome.status());
    EXPECT_STREQ(outcome.call(), "LoadIFilter");
    EXPECT_EQ(std::string(outcome.reason()).rfind("Open returned ", 0), 0u) << outcome.reason();
}

TEST_F(DocumentOutcomes, TheDeclinedOutcomeIsTheLastDeclineOfTheThread)
{
    bool opened = true;
    view(m_folder.write("refused.cks", "load-result FILTER_E_ACCESS\n"), opened);
    ASSERT_FALSE(opened);
    view(m_folder.write("good.cks", "chunk text none\ntext Hello\n"), opened);
    ASSERT_TRUE(opened);
    EXPECT_EQ(FileParsers::declinedOutcome().status(), OutcomeStatus::failed);
    EXPECT_STREQ(FileParsers::declinedOutcome().reason(), "Open returned FILTER_E_ACCESS(0x80041703)");
    // Another thread has declined nothing.
    OutcomeStatus other = OutcomeStatus::timedOut;
    std::thread([&] { other = FileParsers::declinedOutcome().status(); }).join();
    EXPECT_EQ(other, OutcomeStatus::converted);
}

}  // namespace
