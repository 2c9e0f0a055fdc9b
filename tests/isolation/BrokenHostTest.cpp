// Filter hosts that break the protocol or pass their memory limit, through
// the built library: a test host (GarbageHost.cpp) that sends one malformed
// frame, chosen by OSV_GARBAGE_MODE when it starts; a filter that leaks
// past the limit of 200 MiB. Each host serves one document
// (OSV_FILTER_HOST_DOCUMENTS=1), so that every document starts one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PluginHarness.h"
#include "converter/ScriptFilterInstalled.h"
#include "platform/Platform.h"
#include "support/HostProcesses.h"
#include "support/ScratchFolder.h"

namespace {

constexpr std::int32_t htmlCode = 0;

const bool isolationSet = [] {
    _putenv_s("OSV_ISOLATE_FILTERS", "1");
    _putenv_s("OSV_FILTER_TIMEOUT_MS", "5000");
    _putenv_s("OSV_FILTER_HOST_DOCUMENTS", "1");
    _putenv_s("OSV_FILTER_HOST_MEMORY_MB", "200");
    _putenv_s("OSV_TEST_FILTER_HOST", OSV_GARBAGE_HOST);
    return true;
}();

struct BrokenCase {
    const char* mode;
    const char* script;
    const char* endsThere;  // null: no handle
    const char* line;
};

const char valueAndText[] = "chunk value none propid=2\nvalue LPWSTR Title\nchunk text eop\ntext one\n";

const BrokenCase brokenCases[] = {
    {"oversized", valueAndText, "",
     "Filter host broke the protocol: a frame of 4294967280 bytes in GetChunk"},
    {"wrong-kind", valueAndText, "",
     "Filter host broke the protocol: a frame of kind 999 instead of 103 in GetChunk"},
    {"short-chunk", valueAndText, "",
     "Filter host broke the protocol: a chunk frame that does not read in GetChunk"},
    {"long-text", valueAndText, "chunk value none propid=2\nvalue LPWSTR Title\nchunk text eop\n",
     "Filter host broke the protocol: a text frame that does not read in GetText"},
    {"bad-value", valueAndText, "",
     "Filter host broke the protocol: a value frame that does not read in GetValue"},
    {"bad-version", valueAndText, nullptr,
     "Filter host broke the protocol: protocol version 99 instead of 2 in LoadIFilter"},
    {"half-frame", valueAndText, "", "Filter host ended: exit code 5 in GetChunk"},
    {"early-stop", valueAndText, "",
     "Filter host broke the protocol: a stopped frame before the document's deadline in GetChunk"},
    {"failed-filter", valueAndText, nullptr,
     "Filter host broke the protocol: a loaded frame that does not read in LoadIFilter"},
    // A leak of 100 MiB in each chunk call after the first passes the limit in the third.
    {"",
     "chunk text none\ntext One.\nleak get-chunk 100\nchunk text none\ntext Two.\nleak get-chunk 100\n"
     "chunk text eop\ntext Three.\n",
     "chunk text none\ntext One.\nchunk text none\ntext Two.\n",
     "Filter host ended: memory limit of 200 MiB passed in GetChunk"},
};

class BrokenHosts : public ::testing::TestWithParam<BrokenCase> {
protected:
    void SetUp() override { ASSERT_TRUE(plugin().isLoaded()) << plugin().error(); }
    void TearDown() override { _putenv_s("OSV_GARBAGE_MODE", ""); }

    std::string convert(const std::string& name, const std::string& script)
    {
        return convertDocument(m_folder.write(name, script), script, htmlCode);
    }

    ScratchFolder m_folder{"broken-hosts"};
    ScriptFilterInstalled m_filter;
};

TEST_P(BrokenHosts, EndTheHostWithALineAndKeepTheTextBefore)
{
    const BrokenCase& c = GetParam();
    _putenv_s("OSV_GARBAGE_MODE", c.mode);
    std::string converted;
    std::vector<std::string> lines;
    {
        PluginLog log;
        converted = convert("broken.cks", c.script);
        lines = log.messages();
    }
    _putenv_s("OSV_GARBAGE_MODE", "");
    EXPECT_EQ(countLines(lines, c.line), 1) << c.line;
    EXPECT_EQ(converted, c.endsThere != nullptr ? convert("ends-there.cks", c.endsThere) : "(no handle)");
    // Every host served its one document and is gone, none a zombie.
    EXPECT_TRUE(hostProcesses().empty());
    const std::string healthy = convert("healthy.cks", "chunk text none\ntext one\n");
    EXPECT_NE(healthy.find("one"), std::string::npos) << healthy;
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenHosts, ::testing::ValuesIn(brokenCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) {
                             std::string name = info.param.mode[0] != 0 ? info.param.mode : "leak";
                             for (char& c : name) c = c == '-' ? '_' : c;
                             return name;
                         });

}  // namespace
