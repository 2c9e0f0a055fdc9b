// A filter that crashes in one of its calls: the client logs the call and
// the fault, keeps what was delivered before, never calls or releases the
// filter again, and ends the document as for E_FAIL.
#include <gtest/gtest.h>

#include "ifilter/AbandonedFilters.h"
#include "posix/ScriptedDocument.h"
#include "support/LogCapture.h"

namespace {

// One row gives a script with a crash in it and what must be left afterwards. The call counts
// include the crashed call itself: in the GetChunk row one call returns the chunk and the second
// crashes, which makes 2.
struct CrashCase {
    const char* name;
    const char* script;
    // False only for the crash in Init, where open() itself fails and parse() is not run.
    bool opens;
    std::vector<std::string> events;
    const char* line;  // the crash's log line, as the capture shows it
    int chunkCalls, textCalls, valueCalls;
};

// The text after each crash must be missing from the events. The text count is 2 where a chunk was
// read to its end, one call for the text and one that finds no more. A stack overflow is reported
// as SIGSEGV, like a null write.
const CrashCase crashCases[] = {
    {"Init",
     "crash init null-write\nchunk text none\ntext one\n",
     false,
     {},
     "Init crashed: SIGSEGV\r\n",
     0,
     0,
     0},
    {"GetChunk",
     "chunk text none\ntext one\ncrash get-chunk null-write\nchunk text eop\ntext two\n",
     true,
     {"begin", "text:one"},
     "\tGetChunk crashed: SIGSEGV\r\n",
     2,
     2,
     0},
    {"GetText",
     "chunk text none\ntext one\ncrash get-text stack-overflow\ntext two\nchunk text eop\ntext three\n",
     true,
     {"begin", "text:one"},
     "\tGetText crashed: SIGSEGV\r\n",
     1,
     2,
     0},
    {"GetValue",
     "chunk text none\ntext one\nchunk value none propid=2\ncrash get-value divide-by-zero\n"
     "value LPWSTR T\nchunk text eop\ntext two\n",
     true,
     {"begin", "text:one"},
     "\tGetValue crashed: SIGFPE\r\n",
     2,
     2,
     1},
};

class ClientCrash : public ::testing::TestWithParam<CrashCase> {
protected:
    ScratchFolder m_folder{"clientcrash"};
    ScriptedFilters m_filters;
    RecordingClient m_client;
};

TEST_P(ClientCrash, AbandonsTheFilterAndKeepsWhatCameBefore)
{
    const CrashCase& c = GetParam();
    // The count goes on from whatever earlier tests left, so only the difference is checked.
    const int abandonedBefore = abandonedFilterCount();
    LogCapture capture;
    const std::string path = writeScript(m_folder, "crash.cks", c.script);
    ASSERT_EQ(m_client.open(path.c_str()), c.opens);
    if (c.opens) {
        // A crash ends the document but parse() still returns true, as it does after E_FAIL.
        EXPECT_TRUE(m_client.parse());
    }
    // The client has already let go of the filter here, so this call must neither reach it nor log
    // a release.
    m_client.releaseFilter();
    EXPECT_EQ(m_client.filter(), nullptr);
    EXPECT_EQ(m_client.m_events, c.events);
    EXPECT_EQ(countLines(capture.lines(), c.line), 1);
    EXPECT_EQ(countLines(capture.lines(), "Releasing IFilter...\r\n"), 0);
    EXPECT_EQ(abandonedFilterCount(), abandonedBefore + 1);
    // The crashed filter is left alive and not released, which is why its counters can still be
    // read.
    const CChunkScriptFilter* filter = ScriptedFilters::last();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->getChunkCalls(), c.chunkCalls);
    EXPECT_EQ(filter->getTextCalls(), c.textCalls);
    EXPECT_EQ(filter->getValueCalls(), c.valueCalls);
    EXPECT_EQ(filter->releaseCalls(), 0);
}

// The row's name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ClientCrash, ::testing::ValuesIn(crashCases),
                         [](const ::testing::TestParamInfo<CrashCase>& info) { return info.param.name; });

// The same members without a parameter, for tests that bring their own scripts.
class ClientCrashAt : public ::testing::Test {
protected:
    ScratchFolder m_folder{"clientcrash"};
    ScriptedFilters m_filters;
    RecordingClient m_client;
};

TEST_F(ClientCrashAt, ReleaseIsNotRepeatedAndNotLoggedAsDone)
{
    const std::string path =
        writeScript(m_folder, "release.cks", "crash release null-write\nchunk text none\ntext one\n");
    ASSERT_TRUE(m_client.open(path.c_str()));
    EXPECT_TRUE(m_client.parse());
    const int abandonedBefore = abandonedFilterCount();
    // Capturing starts after the parse, so the log can be compared as a whole and holds only the
    // lines of the release.
    LogCapture capture;
    m_client.releaseFilter();
    // The second call must do nothing: the filter counts as abandoned after the first crash, and
    // another release would call into it again.
    m_client.releaseFilter();
    EXPECT_EQ(m_client.filter(), nullptr);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"Releasing IFilter...\r\n", "Release crashed: SIGSEGV\r\n"}));
    EXPECT_EQ(ScriptedFilters::last()->releaseCalls(), 1);
    EXPECT_EQ(abandonedFilterCount(), abandonedBefore + 1);
    EXPECT_EQ(m_client.m_events, (std::vector<std::string>{"begin", "text:one"}));
}

TEST_F(ClientCrashAt, AFaultTheFilterHandlesItselfChangesNothing)
{
    // Faults are placed in six calls, from load to release, and the filter deals with each one
    // itself. None may be taken for a crash, so all content arrives.
    const std::string path = writeScript(
        m_folder, "handled.cks",
        "crash load handled\ncrash init handled\ncrash release handled\nchunk text none\ntext one\n"
        "crash get-text handled\ntext two\ncrash get-chunk handled\nchunk value none propid=2\n"
        "crash get-value handled\nvalue LPWSTR T\n");
    // Taken before open(), because load and init have faults too.
    const int abandonedBefore = abandonedFilterCount();
    ASSERT_TRUE(m_client.open(path.c_str()));
    EXPECT_TRUE(m_client.parse());
    m_client.releaseFilter();
    EXPECT_EQ(m_client.m_events,
              (std::vector<std::string>{"begin", "text:one", "text:two", "property:Title=T"}));
    EXPECT_EQ(abandonedFilterCount(), abandonedBefore);
    // The filter is released once in the normal way and does not join the abandoned ones.
    EXPECT_EQ(ScriptedFilters::last()->releaseCalls(), 1);
}

}  // namespace
