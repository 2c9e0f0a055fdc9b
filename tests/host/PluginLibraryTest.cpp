// Loading the plug-in library by path, as the engine does.
#include <gtest/gtest.h>

#include <string>

#include "host/PluginLibrary.h"

namespace {

TEST(PluginLibrary, MissingFileIsNotLoadedAndSaysWhy)
{
    const std::string path = std::string(OSV_PLUGIN_DIR) + "/no-such-plugin.library";
    PluginLibrary library(path);
    EXPECT_FALSE(library.isLoaded());
    EXPECT_EQ(library.entry(), nullptr);
    EXPECT_EQ(library.error().rfind("cannot load the plug-in library " + path + " (error ", 0), 0u)
        << library.error();
}

TEST(PluginLibrary, KnowsTheVersionAndTheBuildOfTheLibrary)
{
    PluginLibrary library(OSV_PLUGIN_FILE);
    ASSERT_TRUE(library.isLoaded()) << library.error();
    EXPECT_EQ(library.version(), OSV_LIBRARY_VERSION);
    EXPECT_EQ(library.buildStamp().size(), 20u) << library.buildStamp();
}

TEST(PluginLibrary, ALibraryWithoutAVersionGivesNone)
{
    // The chunk-script filter carries no version and is no plug-in.
    PluginLibrary filter(OSV_VERSIONLESS_LIBRARY);
    EXPECT_FALSE(filter.isLoaded());
    EXPECT_EQ(filter.version(), "");
    PluginLibrary missing(std::string(OSV_PLUGIN_DIR) + "/no-such-plugin.library");
    EXPECT_EQ(missing.version(), "");
}

}  // namespace
