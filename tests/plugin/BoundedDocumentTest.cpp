// Documents that never end, through the built library with a short time
// bound and 2 MiB of output (BoundSettings.cpp), in process and, built
// again, with filters in hosts: an endless chunk stream (of empty chunks,
// of text pieces without units, of unavailable embeddings) stops at the
// time bound, an endless text at the output bound, each with the text
// before kept and one log line; a stopped document's host is ended, and the
// next document converts. A filter on an apartment thread of its own that
// hangs stops at the time bound too.
#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "PluginHarness.h"
#include "converter/ScriptFilterInstalled.h"
#include "support/HostProcesses.h"
#include "support/ScratchFolder.h"

namespace {

constexpr std::int32_t utf8Code = 107;
const long long boundMs = std::stoll(OSV_BOUND_TEST_MS);
const bool isolated = OSV_BOUND_TEST_ISOLATED[0] == '1';

// The log's "Document stopped ..." lines only: an endless document logs
// without end.
std::mutex stopsLock;
std::vector<std::string> stops;
void keepStops(const char* line)
{
    const std::string text = line;
    const std::size_t at = text.find("Document stopped ");
    if (at == std::string::npos) return;
    std::lock_guard<std::mutex> guard(stopsLock);
    stops.push_back(text.substr(at, text.find_first_of("\r\n") - at));
}

class BoundedDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plugin().isLoaded()) << plugin().error();
        stops.clear();
        setPluginLog(&keepStops);
    }
    void TearDown() override { setPluginLog(nullptr); }

    std::string convert(const std::string& name, const std::string& script)
    {
        return convertDocument(m_folder.write(name, script), script, utf8Code);
    }

    // One line, at the time bound or after it.
    static void expectStoppedAtTheTimeBound()
    {
        ASSERT_EQ(stops.size(), 1u);
        std::smatch elapsed;
        ASSERT_TRUE(std::regex_match(stops[0], elapsed,
                                     std::regex("Document stopped after ([0-9]+) ms: its time limit")))
            << stops[0];
        EXPECT_GE(std::stoll(elapsed[1]), boundMs);
    }

    ScratchFolder m_folder{"bounded"};
    ScriptFilterInstalled m_filter;
};

struct EndlessCase {
    const char* name;
    const char* endless;  // the lines after "endless"
};

class EndlessDocuments : public BoundedDocuments, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(EndlessDocuments, StopAtTheTimeBoundWithTheTextBefore)
{
    const std::string text =
        convert("endless.cks", std::string("chunk text none\ntext Before the endless part.\nendless\n") +
                                   GetParam().endless);
    EXPECT_EQ(text, "Before the endless part.");
    ASSERT_NO_FATAL_FAILURE(expectStoppedAtTheTimeBound());
}

INSTANTIATE_TEST_SUITE_P(
    Streams, EndlessDocuments,
    ::testing::Values(EndlessCase{"EmptyChunks", "chunk text none\ntext\n"},
                      EndlessCase{"PiecesWithoutUnits", "chunk text none\ntext/pieces=endless\n"},
                      EndlessCase{"UnavailableEmbeddings",
                                  "chunk-error FILTER_E_EMBEDDING_UNAVAILABLE\nchunk value none propid=2\n"}),
    [](const ::testing::TestParamInfo<EndlessCase>& info) { return std::string(info.param.name); });

TEST_F(BoundedDocuments, EndlessTextStopsAtTheOutputBound)
{
    const std::string before = convert("before.cks", "chunk text none\ntext Before.\nchunk text eop\ntext\n");
    const std::string text =
        convert("endless-text.cks",
                "chunk text none\ntext Before.\nchunk text eop\ntext/pieces=endless,repeat=1000 x\n");
    ASSERT_EQ(text.compare(0, before.size(), before), 0);
    const std::size_t xs = text.size() - before.size();
    EXPECT_EQ(text.find_first_not_of('x', before.size()), std::string::npos);
    // Stopped before the first GetText once 2 MiB were out.
    EXPECT_EQ(xs % 1000, 0u);
    EXPECT_GE(text.size(), 2u << 20);
    EXPECT_LT(text.size(), (2u << 20) + 1000);
    EXPECT_EQ(stops, std::vector<std::string>{"Document stopped at 2 MiB of output: its output limit"});
}

class ApartmentHangs : public BoundedDocuments,
                       public ::testing::WithParamInterface<ApartmentScriptExtension> {};

// A filter on an apartment thread of its own that never returns is given
// up on at the document's deadline, in process and in a host: the document
// stops at its time bound with the text before, and the next one converts.
TEST_P(ApartmentHangs, StopAtTheTimeBoundWithTheTextBefore)
{
    const std::string extension = GetParam().extension;
    EXPECT_EQ(convert("hang" + extension, "chunk text none\ntext Before the hang.\nhang get-chunk\n"),
              "Before the hang.");
    ASSERT_NO_FATAL_FAILURE(expectStoppedAtTheTimeBound());
    EXPECT_EQ(convert("next" + extension, "chunk text none\ntext next\n"), "next");
}

INSTANTIATE_TEST_SUITE_P(Classes, ApartmentHangs, ::testing::ValuesIn(apartmentScriptExtensions()),
                         [](const ::testing::TestParamInfo<ApartmentScriptExtension>& info) {
                             return info.param.label;
                         });
// Linux has no such classes.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ApartmentHangs);

TEST_F(BoundedDocuments, StoppedDocumentsHostIsEndedAndTheNextDocumentConverts)
{
    if (!isolated) GTEST_SKIP() << "filters run in process";
    EXPECT_EQ(convert("first.cks", "chunk text none\ntext first\n"), "first");
    const std::vector<HostProcess> before = hostProcesses();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(convert("endless.cks", "chunk text none\ntext kept\nendless\nchunk text none\ntext\n"), "kept");
    EXPECT_FALSE(processRuns(before[0].id));
    for (const HostProcess& host : hostProcesses()) EXPECT_FALSE(host.zombie) << "host " << host.id;
    EXPECT_EQ(convert("next.cks", "chunk text none\ntext next\n"), "next");
    const std::vector<HostProcess> after = hostProcesses();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0].id, before[0].id);
}

}  // namespace
