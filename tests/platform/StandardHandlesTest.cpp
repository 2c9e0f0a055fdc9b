// The standard handles and the console test; the same cases run against
// Windows (under Wine) and against our POSIX layer.
#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"
#include "support/ScratchFolder.h"

namespace {

TEST(StandardHandles, AreTheSameHandleEachTimeAndTakeWrites)
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    ASSERT_NE(output, INVALID_HANDLE_VALUE);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), output);
    EXPECT_NE(GetStdHandle(STD_ERROR_HANDLE), output);
    DWORD written = 99;
    EXPECT_TRUE(WriteFile(GetStdHandle(STD_ERROR_HANDLE), "", 0, &written, nullptr));
    EXPECT_EQ(written, 0u);
}

TEST(StandardHandles, AFileIsNoConsole)
{
    ScratchFolder folder("console");
    const std::string path = (folder.path() / "plain.txt").string();
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD mode = 0;
    EXPECT_FALSE(GetConsoleMode(file, &mode));
    CloseHandle(file);
}

}  // namespace
