// Linux: a temporary folder too long for the 260-byte buffer falls back to "c:\".
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "io/Paths.h"
#include "support/TextBytes.h"
#include "text/DFilename.h"

namespace {

TEST(MakeTempPathPosix, UnreadableFolderFallsBackToDriveC)
{
    const char* old = std::getenv("TMPDIR");
    const std::string kept = old != nullptr ? old : "";
    setenv("TMPDIR", ("/" + std::string(300, 'x')).c_str(), 1);
    DFilename path;
    makeTempPath(path, "name.txt");
    if (old != nullptr) {
        setenv("TMPDIR", kept.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_EQ(bytesOf(path), "c:\\name.txt");
}

}  // namespace
