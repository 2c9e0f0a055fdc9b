// A host that spoils the index of the memory it shares with the library
// (GarbageHost.cpp's bad-index) breaks the protocol like a malformed frame:
// one line, no handle, the host gone, and the next document converts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PluginHarness.h"
#include "converter/ScriptFilterInstalled.h"
#include "platform/Platform.h"
#include "support/HostProcesses.h"
#include "support/ScratchFolder.h"

namespace {

TEST(BrokenRing, AnIndexOutOfBoundsEndsTheHost)
{
    ASSERT_TRUE(plugin().isLoaded()) << plugin().error();
    ScratchFolder folder("broken-ring");
    ScriptFilterInstalled filter;
    const std::string script = "chunk text none\ntext one\nchunk text eop\ntext two\n";
    std::string converted;
    std::vector<std::string> lines;
    _putenv_s("OSV_GARBAGE_MODE", "bad-index");
    {
        PluginLog log;
        converted = convertDocument(folder.write("broken.cks", script), script, 0);
        lines = log.messages();
    }
    _putenv_s("OSV_GARBAGE_MODE", "");
    EXPECT_EQ(
        countLines(lines, "Filter host broke the protocol: a channel index out of bounds in LoadIFilter"), 1)
        << (lines.empty() ? std::string() : lines.back());
    EXPECT_EQ(converted, "(no handle)");
    EXPECT_TRUE(hostProcesses().empty());
    const std::string healthy = convertDocument(folder.write("healthy.cks", script), script, 0);
    EXPECT_NE(healthy.find("two"), std::string::npos) << healthy;
}

}  // namespace
