// Linux: a full disk under the spill file, and a temporary folder that
// cannot be written.
#include <sys/stat.h>

#include "IoFaultTest.h"
#include "support/posix/FileSizeLimit.h"
#include "support/posix/PermissionChecks.h"

namespace {

const char* const noTempFile =
    "Unable to create temporary file for CWriterToTemp -- temp folder must be full or invalid";

// Gives the index of the first line that begins with start, or -1 when there is none, so results
// can be compared to check the order of messages.
int indexStarting(const std::vector<std::string>& lines, const std::string& start)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // With position 0, rfind can match only at the front, which makes this a prefix test.
        if (lines[i].rfind(start, 0) == 0) return static_cast<int>(i);
    }
    return -1;
}

TEST_F(IoFault, SpillOnAFullDiskGivesNoHandleAndNamesTheFailure)
{
    SpillThresholdSetting threshold(8192);
    const std::string path = m_folder.write("long.cks", longScript);
    Viewed viewed;
    {
        // The limit of 10000 bytes is below the first 65536-byte block, so that write cannot
        // complete.
        FileSizeLimit full(10000);
        ASSERT_TRUE(full.isSet());
        viewed = view(path, 107);
    }
    EXPECT_FALSE(viewed.opened);
    EXPECT_TRUE(std::filesystem::is_empty(m_temporary));
    // The first 64 KiB block fills the disk; nothing more is written.
    const int report = indexStarting(viewed.messages, "File I/O error os_write 65536 error: 112 {");
    const int lost = indexOf(viewed.messages,
                             "Unable to write temporary file for CWriterToTemp -- the output is incomplete");
    const int none = indexOf(viewed.messages, "Conversion output incomplete, returning 0 from makeViewer");
    EXPECT_GE(report, 0);
    // The search returns the first match, so equality means no other I/O error was logged before
    // this one.
    EXPECT_EQ(indexStarting(viewed.messages, "File I/O error"), report);
    EXPECT_GT(lost, report);
    EXPECT_GT(none, lost);
}

TEST_F(IoFault, ReadOnlyTemporaryFolderKeepsTheOutputInMemory)
{
    SpillThresholdSetting threshold(8192);
    const std::string path = m_folder.write("long.cks", longScript);
    const Viewed spilled = view(path, 107);
    // Without a spill here, the second run would prove nothing about the folder.
    ASSERT_TRUE(spilled.spilled);

    // Mode 0500 leaves the owner read and search rights, so no file can be created inside.
    ASSERT_EQ(chmod(m_temporary.c_str(), 0500), 0);
    Viewed viewed;
    {
        PermissionChecks checks;
        ASSERT_TRUE(checks.isOn());
        viewed = view(path, 107);
    }
    chmod(m_temporary.c_str(), 0700);
    ASSERT_TRUE(viewed.opened);
    EXPECT_FALSE(viewed.spilled);
    EXPECT_EQ(viewed.text, spilled.text);
    EXPECT_EQ(countLines(viewed.messages, noTempFile), 4);
}

}  // namespace
