// The chunk loop under the calling thread's document bound: it is asked
// before every GetChunk, GetText and GetValue, and past it the document
// ends with the text so far, one log line and the outcome stopped.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "diag/DocumentOutcome.h"
#include "filters/CChunkScriptFilter.h"
#include "io/CWriterToMem.h"
#include "isolation/DocumentBound.h"
#include "posix/ScriptedDocument.h"
#include "support/LogCapture.h"

namespace {

// Writes its text, property values and paragraph ends to the output the
// bound measures.
class WritingClient final : public CIFilterClient {
public:
    WritingClient() { watchOutput(&m_output); }
    void onText(const char* text, std::int32_t length) override { m_output.write(text, length); }
    void onProperty(const char*, const char* value) override
    {
        m_output.write(value, static_cast<std::int64_t>(std::strlen(value)));
    }
    void onEndOfParagraph() override { m_output.writeByte('\n'); }

    CWriterToMem m_output;
};

struct BoundCase {
    const char* name;
    const char* script;
    std::int64_t maxOutput;
    int getChunkCalls, getTextCalls, getValueCalls;
    const char* call;  // the call the document stopped before
};

class BoundedLoop : public ::testing::TestWithParam<BoundCase> {
protected:
    // Runs the loop over script under bound.
    void run(const std::string& script, DDocumentBound& bound)
    {
        const std::string path = writeScript(m_folder, "doc.cks", script);
        ASSERT_TRUE(m_client.open(path.c_str()));
        DocumentOutcomeScope outcomeScope(&m_outcome);
        DocumentBoundScope boundScope(&bound);
        EXPECT_TRUE(m_client.parse());
    }

    ScratchFolder m_folder{"bounded-loop"};
    ScriptedFilters m_filters;
    WritingClient m_client;
    DDocumentOutcome m_outcome;
};

// Each bound passes where the output reaches it: the call after that is
// never made.
TEST_P(BoundedLoop, StopsBeforeTheCallAfterTheOutputReachedItsLimit)
{
    const BoundCase& c = GetParam();
    DDocumentBound bound;
    bound.start(0, static_cast<std::uint64_t>(c.maxOutput));
    LogCapture capture;
    run(c.script, bound);
    const CChunkScriptFilter* filter = ScriptedFilters::last();
    EXPECT_EQ(filter->getChunkCalls(), c.getChunkCalls);
    EXPECT_EQ(filter->getTextCalls(), c.getTextCalls);
    EXPECT_EQ(filter->getValueCalls(), c.getValueCalls);
    EXPECT_TRUE(bound.stopped());
    const char* line = "Document stopped at 0 MiB of output: its output limit";
    EXPECT_EQ(countLines(capture.messages(), line), 1);
    EXPECT_EQ(m_outcome.status(), OutcomeStatus::stopped);
    EXPECT_STREQ(m_outcome.reason(), line);
    EXPECT_STREQ(m_outcome.call(), c.call);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedLoop,
    ::testing::Values(
        BoundCase{"BeforeGetText", "chunk text none\ntext abc\ntext def\n", 3, 1, 1, 0, "GetText"},
        BoundCase{"BeforeTheNextGetText", "chunk text none\ntext abc\ntext def\ntext ghi\n", 4, 1, 2, 0,
                  "GetText"},
        BoundCase{"BeforeGetValue", "chunk value eop propid=2\nvalue LPWSTR v\n", 1, 1, 0, 0, "GetValue"},
        BoundCase{"BeforeGetChunk", "chunk value none propid=2\nvalue LPWSTR abc\nchunk text none\ntext d\n",
                  3, 1, 0, 1, "GetChunk"},
        BoundCase{"InAnEndlessText", "chunk text none\ntext/pieces=endless x\n", 1000, 1, 1000, 0, "GetText"},
        BoundCase{"InEndlessTextChunks", "endless\nchunk text eop\ntext x\n", 1000, 500, 999, 0, "GetText"},
        BoundCase{"InEndlessValueChunks", "endless\nchunk value eop propid=2\nvalue LPWSTR x\n", 1000, 500, 0,
                  500, "GetChunk"}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

TEST_F(BoundedLoop, PastItsDeadlineCallsTheFilterNoMore)
{
    DDocumentBound bound;
    bound.start(GetTickCount64() - 2000, 1000, 0);
    LogCapture capture;
    run("chunk text none\ntext never\n", bound);
    EXPECT_EQ(ScriptedFilters::last()->getChunkCalls(), 0);
    EXPECT_EQ(m_client.m_output.total(), 0);
    std::vector<std::string> stops;
    const std::regex stop("Document stopped after ([0-9]+) ms: its time limit");
    std::smatch elapsed;
    for (const std::string& line : capture.messages()) {
        if (std::regex_match(line, elapsed, stop)) {
            stops.push_back(line);
            EXPECT_GE(std::stoll(elapsed[1]), 2000) << line;
        }
    }
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(m_outcome.status(), OutcomeStatus::stopped);
    EXPECT_EQ(m_outcome.reason(), stops[0]);
    EXPECT_STREQ(m_outcome.call(), "GetChunk");
}

TEST_F(BoundedLoop, WithoutBoundsRunsToTheEnd)
{
    DDocumentBound bound;
    bound.start(0, 0);
    run("chunk text none\ntext/repeat=100000 x\n", bound);
    EXPECT_FALSE(bound.stopped());
    EXPECT_EQ(m_client.m_output.total(), 100000);
    EXPECT_EQ(m_outcome.status(), OutcomeStatus::converted);
}

}  // namespace
