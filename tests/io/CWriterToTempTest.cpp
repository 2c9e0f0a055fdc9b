#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "io/CWriterToFile.h"
#include "io/CWriterToTemp.h"
#include "io/FileHelpers.h"
#include "io/Paths.h"
#include "io/StreamBytes.h"
#include "support/FailingHeap.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/SpillFiles.h"
#include "support/SpillThresholdSetting.h"
#include "support/TemporaryFolderSetting.h"

namespace {

constexpr std::int64_t MiB = 1024 * 1024;
// Expected log lines are compared whole, so each must match the sink's text down to the closing
// line break.
const char* const noTempFile =
    "Unable to create temporary file for CWriterToTemp -- temp folder must be full or invalid\r\n";
const char* const memoryShort = "Out of memory in CWriterToTemp -- the output is incomplete\r\n";
const char* const tooLarge = "Output too large for memory in CWriterToTemp -- the output is incomplete\r\n";
const char* const noReaderBuffer =
    "Out of memory for the reader of CWriterToTemp -- the output is unreadable\r\n";

// Writes the bytes in blocks of uneven sizes, as a writer's sink sees them.
void writeUnevenly(CWriter& sink, const std::string& bytes)
{
    // The sizes repeat in this order and the last block is cut to what is left. For 100000 bytes
    // the first five blocks make 74431, and the block of 1000000 is cut to 25569.
    static const std::size_t sizes[] = {1, 700, 65536, 8191, 3, 1000000, 8192, 123457};
    std::size_t at = 0;
    for (std::size_t k = 0; at < bytes.size(); ++k) {
        std::size_t n = sizes[k % (sizeof sizes / sizeof sizes[0])];
        if (n > bytes.size() - at) n = bytes.size() - at;
        sink.write(bytes.data() + at, static_cast<std::int64_t>(n));
        at += n;
    }
}

// Writes the bytes in blocks of 1000, so that each threshold is met near where it lies.
void writeInThousands(CWriter& sink, const std::string& bytes)
{
    for (std::size_t at = 0; at < bytes.size(); at += 1000)
        sink.write(bytes.data() + at,
                   static_cast<std::int64_t>(std::min<std::size_t>(1000, bytes.size() - at)));
}

TEST(CWriterToTemp, SmallOutputStaysInMemory)
{
    CWriterToTemp sink;
    const std::string bytes = patterned(100000);
    writeUnevenly(sink, bytes);
    EXPECT_FALSE(sink.isSpilled());
    CReader* reader = sink.finishAndGetReader();
    EXPECT_EQ(reader, sink.finishAndGetReader());
    EXPECT_EQ(readAll(*reader), bytes);
    EXPECT_EQ(sink.bytesWritten(), 100000);
    EXPECT_EQ(sink.total(), 100000);
}

TEST(CWriterToTemp, LargeOutputSpillsOnceToATemporaryFile)
{
    ScratchFolder folder("spill");
    TemporaryFolderSetting setting(folder.text());
    const std::string bytes = patterned(40 * MiB + 12345);
    std::string spillName;
    {
        CWriterToTemp sink;
        writeUnevenly(sink, bytes);
        ASSERT_TRUE(sink.isSpilled());
        spillName = sink.spillFileName();
        EXPECT_NE(spillName.find("~~OstrelTemp_CTOSCVT"), std::string::npos) << spillName;
        EXPECT_EQ(sink.memoryStage().store().size(), 0);

        CReader* reader = sink.finishAndGetReader();
        const std::vector<HeldSpillFile> held = heldSpillFiles(folder.text());
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0].name, spillName);
        EXPECT_TRUE(heldSpillFileBytes(held[0]) == bytes);
        EXPECT_EQ(readAll(*reader), bytes);
        EXPECT_EQ(sink.finishAndGetReader(), reader);

        sink.reset();
        EXPECT_TRUE(heldSpillFiles(folder.text()).empty());
        EXPECT_FALSE(sink.isSpilled());
        EXPECT_EQ(sink.bytesOfEarlierPasses(), static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(sink.bytesWritten(), 0);

        writeUnevenly(sink, bytes);
        ASSERT_TRUE(sink.isSpilled());
        spillName = sink.spillFileName();
        EXPECT_EQ(readAll(*sink.finishAndGetReader()), bytes);
        EXPECT_EQ(heldSpillFiles(folder.text()).size(), 1u);
    }
    EXPECT_TRUE(heldSpillFiles(folder.text()).empty());
    EXPECT_TRUE(spillFilesOnDisk(folder.text()).empty());
}

TEST(CWriterToTemp, WithoutATemporaryFolderTheOutputStaysInMemory)
{
    ScratchFolder folder("nospill");
    TemporaryFolderSetting setting((folder.path() / "missing" / "").string());
    LogCapture capture;
    CWriterToTemp sink;
    const std::string bytes = patterned(40 * MiB);
    writeUnevenly(sink, bytes);
    EXPECT_FALSE(sink.isSpilled());
    // Tried at 16 and at 32 MiB, each time doubling the threshold.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{noTempFile, noTempFile}));
    // Two failed tries take the threshold from 16 to 64 MiB. The 40 MiB written do not reach that,
    // so there is no third try.
    EXPECT_EQ(sink.spillThreshold(), 64 * MiB);
    EXPECT_EQ(readAll(*sink.finishAndGetReader()), bytes);
}

// The sink stages its writes, yet each spill attempt comes with the first
// write that starts at or past the threshold, as it would unstaged.
TEST(CWriterToTemp, TheWriteThatStartsAtTheThresholdTriesToSpill)
{
    SpillThresholdSetting threshold(4096);
    const std::string bytes = patterned(12000);
    for (const bool folderThere : {true, false}) {
        ScratchFolder folder("threshold");
        TemporaryFolderSetting setting(folderThere ? folder.text()
                                                   : (folder.path() / "missing" / "").string());
        LogCapture capture;
        CWriterToTemp sink;
        writeInThousands(sink, bytes.substr(0, 4000));
        // This write starts at 4000, below 4096, so it does not try to spill although it ends at
        // 4200. The next byte starts at 4200 and does.
        sink.write(bytes.data() + 4000, 200);
        EXPECT_FALSE(sink.isSpilled());
        EXPECT_TRUE(capture.lines().empty());
        EXPECT_EQ(sink.bytesWritten(), 4200);
        sink.writeByte(bytes[4200]);
        EXPECT_EQ(sink.isSpilled(), folderThere);
        EXPECT_EQ(capture.lines().size(), folderThere ? 0u : 1u);
        // Not spilled, the next try comes at twice the threshold.
        writeInThousands(sink, bytes.substr(4201, 8192 - 4201));
        // The blocks before it started at 4201, 5201, 6201 and 7201, still under the doubled
        // threshold. This byte starts at exactly 8192, which is enough for a second try.
        sink.writeByte(bytes[8192]);
        EXPECT_EQ(capture.lines().size(), folderThere ? 0u : 2u);
        sink.write(bytes.data() + 8193, 12000 - 8193);
        EXPECT_EQ(sink.bytesWritten(), 12000);
        EXPECT_EQ(readAll(*sink.finishAndGetReader()), bytes);
    }
}

TEST(CWriterToTemp, StagedBytesCountAsWrittenAndResetDropsThem)
{
    CWriterToTemp sink;
    sink.write("abc", 3);
    EXPECT_EQ(sink.bytesWritten(), 3);
    // The three bytes count as written although the store is still empty, because they wait in a
    // stage before it.
    EXPECT_EQ(sink.memoryStage().store().size(), 0);
    sink.reset();
    EXPECT_EQ(sink.bytesWritten(), 0);
    EXPECT_EQ(sink.bytesOfEarlierPasses(), 3);
    EXPECT_EQ(sink.total(), 3);
    sink.write("de", 2);
    EXPECT_EQ(readAll(*sink.finishAndGetReader()), "de");
}

TEST(CWriterToFile, StagesSixtyFourKilobytesThenWritesAtItsPosition)
{
    ScratchFolder folder("tofile");
    const std::string path = (folder.path() / "out.bin").string();
    const std::string bytes = patterned(70000);
    {
        CWriterToFile sink;
        ASSERT_EQ(sink.file().open(path.c_str(), 0x0A6), 0);  // others may read: the test does
        EXPECT_TRUE(sink.isOk());
        sink.write(bytes.data(), 1000);
        EXPECT_EQ(readFile(path), "");
        // Together with the first 1000 bytes this fills one block of 65536, which goes to the
        // file. The other 4464 bytes stay staged.
        sink.write(bytes.data() + 1000, 69000);
        EXPECT_EQ(readFile(path), bytes.substr(0, 65536));
        EXPECT_EQ(sink.position(), 65536);
        sink.flush();
        // A false result after flush does not mean lost output: the file turns out complete below.
        EXPECT_FALSE(sink.isOk());
    }
    EXPECT_EQ(readFile(path), bytes);
}

// Ways of losing output while it is written: each makes the sink
// incomplete, says why once, and ignores what comes after.
struct LossCase {
    const char* name;
    std::int64_t spillThreshold;
    // Bytes written before the loss, and the block that is lost.
    std::size_t before;
    std::size_t lost;
    // Allocations refused while the lost block is written.
    int refused;
    // The log lines expected, in order, from the first write to the second request for a reader.
    std::vector<std::string> lines;
};

class CWriterToTempLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(CWriterToTempLoss, MakesTheOutputIncompleteAndSaysWhy)
{
    const LossCase& c = GetParam();
    ScratchFolder folder("loss");
    TemporaryFolderSetting setting((folder.path() / "missing" / "").string());
    // Set before the sink is made, so that the sink starts with this threshold and a limit of 16
    // times its value.
    SpillThresholdSetting threshold(c.spillThreshold);
    CWriterToTemp sink;
    const std::string bytes = patterned(c.before + c.lost + 1000);
    LogCapture capture;
    writeInThousands(sink, bytes.substr(0, c.before));
    EXPECT_TRUE(sink.isComplete());
    {
        HeapFailure failure(0, c.refused);
        sink.write(bytes.data() + c.before, static_cast<std::int64_t>(c.lost));
    }
    EXPECT_FALSE(sink.isComplete());
    // How much of the lost block still counts is left open; the test only requires that the count
    // no longer moves.
    const std::int64_t kept = sink.bytesWritten();
    sink.write(bytes.data() + c.before + c.lost, 1000);
    EXPECT_EQ(sink.bytesWritten(), kept);
    // Asked twice, because the second null must not add a log line.
    EXPECT_EQ(sink.finishAndGetReader(), nullptr);
    EXPECT_EQ(sink.finishAndGetReader(), nullptr);
    EXPECT_EQ(capture.lines(), c.lines);

    // A reset clears the loss as well, so the sink takes output again.
    sink.reset();
    EXPECT_TRUE(sink.isComplete());
    sink.write("next", 4);
    CReader* reader = sink.finishAndGetReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(readAll(*reader), "next");
}

// In TooLargeForMemory the blocks starting at 5000, 9000, 17000 and 33000 make the first four
// tries, all within the 65536 bytes written before the loss. The lost block starts at 65536 = 16 *
// 4096: it makes the fifth try and is then turned away, with no allocation refused.
INSTANTIATE_TEST_SUITE_P(
    Table, CWriterToTempLoss,
    ::testing::Values(
        // The arena's first block holds 8 chunks; the ninth needs a block the heap refuses.
        LossCase{"MemoryShort", CWriterToTemp::initialSpillThreshold, 65536, 8192, 1, {memoryShort}},
        // No temporary folder: tried at 4, 8, 16, 32 and 64 KiB; at 16 times the
        // starting threshold memory takes no more.
        LossCase{"TooLargeForMemory",
                 4096,
                 65536,
                 1000,
                 0,
                 {noTempFile, noTempFile, noTempFile, noTempFile, noTempFile, tooLarge}}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

TEST(CWriterToTemp, TheMemoryLimitIsSixteenTimesTheStartingThreshold)
{
    // The starting threshold is 16 MiB unless set otherwise, which gives 256 MiB. A new sink is
    // made for each check.
    EXPECT_EQ(CWriterToTemp().memoryLimit(), 256 * MiB);
    SpillThresholdSetting threshold(4096);
    EXPECT_EQ(CWriterToTemp().spillThreshold(), 4096);
    EXPECT_EQ(CWriterToTemp().memoryLimit(), 65536);
}

// The reader's buffer refused when the writing ends: the output, in memory
// or in the spill file, cannot be read back. (The memory reader tries twice.)
struct ReaderCase {
    const char* name;
    std::size_t written;
    int refused;
};

class CWriterToTempReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(CWriterToTempReader, WithoutItsBufferGivesNoReader)
{
    const ReaderCase& c = GetParam();
    ScratchFolder folder("reader-buffer");
    TemporaryFolderSetting setting(folder.text());
    SpillThresholdSetting threshold(4096);
    {
        CWriterToTemp sink;
        writeInThousands(sink, patterned(c.written));
        ASSERT_EQ(sink.isSpilled(), c.written > 4096);
        LogCapture capture;
        {
            HeapFailure failure(0, c.refused);
            EXPECT_EQ(sink.finishAndGetReader(), nullptr);
        }
        EXPECT_FALSE(sink.isComplete());
        EXPECT_EQ(capture.lines(), std::vector<std::string>{noReaderBuffer});
    }
    EXPECT_TRUE(heldSpillFiles(folder.text()).empty());
    EXPECT_TRUE(spillFilesOnDisk(folder.text()).empty());
}

// With a single refusal InMemory would get its reader on the second attempt, so it needs two.
INSTANTIATE_TEST_SUITE_P(Cases, CWriterToTempReader,
                         ::testing::Values(ReaderCase{"InMemory", 4000, 2}, ReaderCase{"Spilled", 10000, 1}),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CWriterToFile, AFailedWritePassesUpAndNothingMoreGoesIn)
{
    ScratchFolder folder("tofile-failing");
    const std::string path = folder.write("out.bin", "");
    // A handle that may only read, taken as writable: its writes fail with access denied.
    HANDLE handle = createFileLong(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const std::string bytes = patterned(3 * 65536);
    LogCapture capture;
    {
        CWriterToFile sink;
        sink.file().attach(handle, 0x003, true);
        // One byte short of a full block, so nothing has gone to the file and no failure shows
        // yet.
        sink.write(bytes.data(), 65535);
        EXPECT_TRUE(sink.isOk());
        // The block is full: it goes to the file, which refuses it.
        sink.write(bytes.data() + 65535, 1);
        EXPECT_FALSE(sink.isOk());
        EXPECT_TRUE(sink.failed());
        EXPECT_TRUE(sink.file().isOpen());
        sink.write(bytes.data() + 65536, 2 * 65536);
        sink.flush();
        // The position also counts bytes dropped after the failure: 65535 + 1 + 131072 = 196608.
        EXPECT_EQ(sink.position(), 3 * 65536);
    }
    // Taken after the sink is destroyed, so that a report made during destruction would be counted
    // too.
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    // Only the start is compared, as the system's text for error 5 depends on the language of
    // Windows.
    EXPECT_EQ(lines[0].rfind("File I/O error os_write 65536 error: 5 {", 0), 0u) << lines[0];
    EXPECT_EQ(readFile(path), "");
}

}  // namespace
