// A machine without the indexing library: every document is declined, the
// library still describes itself. Its own process, as the platform's answer
// holds for the life of the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PluginHarness.h"
#include "platform/Platform.h"
#include "support/ScratchFolder.h"

namespace {

TEST(UnsupportedPlatform, DeclinesEveryDocumentWithItsLogLine)
{
    // Before the library's first makeViewer asks.
    ASSERT_EQ(_putenv_s("OSV_TEST_NO_QUERY_DLL", "1"), 0);
    ASSERT_TRUE(plugin().isLoaded()) << plugin().error();
    ScratchFolder folder("plugin-unsupported");
    const std::string text = "text\n";
    EngineDocument doc(writeFile(folder.text(), "doc.txt", text), text, 0);

    PluginLog log;
    for (int call = 0; call < 3; ++call) EXPECT_EQ(doc.open(), nullptr) << call;
    const std::vector<std::string> messages = log.messages();
    EXPECT_EQ(
        std::count(messages.begin(), messages.end(), "Unsupported platform, returning (query.dll not found)"),
        3);
    EXPECT_EQ(messages.size(), 3u);

    // The answer is kept: the indexing library coming back changes nothing.
    ASSERT_EQ(_putenv_s("OSV_TEST_NO_QUERY_DLL", ""), 0);
    EXPECT_EQ(doc.open(), nullptr);
    ViewerInfo info = {};
    EXPECT_EQ(plugin().entry()(0, &info), 0);
    EXPECT_STREQ(info.typeName, "IFilter");
}

}  // namespace
