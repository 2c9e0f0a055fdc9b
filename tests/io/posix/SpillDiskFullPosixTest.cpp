// Linux: a spill file on a full disk. The file may not grow past a limit, so
// a write fails where the disk would fill: the output is incomplete, the
// failure is named, and nothing more is written after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FileHelpers.h"
#include "io/CWriterToTemp.h"
#include "io/StreamBytes.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/SpillFiles.h"
#include "support/SpillThresholdSetting.h"
#include "support/TemporaryFolderSetting.h"
#include "support/posix/FileSizeLimit.h"

namespace {

struct DiskFullCase {
    const char* name;
    std::uint64_t limit;
    // The block of the spill writer that the file refuses.
    std::int64_t refusedBlock;
};

class SpillDiskFull : public ::testing::TestWithParam<DiskFullCase> {};

TEST_P(SpillDiskFull, LeavesTheOutputIncompleteAndNamesTheFailure)
{
    const DiskFullCase& c = GetParam();
    ScratchFolder folder("spill-disk-full");
    TemporaryFolderSetting setting(folder.text());
    SpillThresholdSetting threshold(4096);
    const std::string bytes = patterned(200000);
    std::string spillName;
    LogCapture capture;
    {
        CWriterToTemp sink;
        {
            FileSizeLimit full(c.limit);
            ASSERT_TRUE(full.isSet());
            for (std::size_t at = 0; at < bytes.size(); at += 1000) sink.write(bytes.data() + at, 1000);
            EXPECT_EQ(sink.finishAndGetReader(), nullptr);
        }
        ASSERT_TRUE(sink.isSpilled());
        spillName = sink.spillFileName();
        EXPECT_FALSE(sink.isComplete());
        const std::vector<HeldSpillFile> held = heldSpillFiles(folder.text());
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(heldSpillFileBytes(held[0]).size(), c.limit);
    }
    EXPECT_TRUE(heldSpillFiles(folder.text()).empty());
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string report = "File I/O error os_write " + std::to_string(c.refusedBlock) + " error: 112 {";
    EXPECT_EQ(lines[0].rfind(report, 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("file = \"" + spillName + "\""), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Unable to write temporary file for CWriterToTemp -- the output is incomplete\r\n");
}

// The spill writer delivers 64 KiB blocks; the last 3392 bytes go when the writing ends.
INSTANTIATE_TEST_SUITE_P(Table, SpillDiskFull,
                         ::testing::Values(DiskFullCase{"AtTheFirstBlock", 0, 65536},
                                           DiskFullCase{"PartWay", 100000, 65536},
                                           DiskFullCase{"AtTheLastBlock", 196608, 3392}),
                         [](const ::testing::TestParamInfo<DiskFullCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
