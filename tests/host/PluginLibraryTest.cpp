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

}  // namespace
