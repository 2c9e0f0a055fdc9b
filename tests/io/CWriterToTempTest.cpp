#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "io/CWriterToFile.h"
#include "io/CWriterToTemp.h"
#include "io/FileHelpers.h"
#include "io/StreamBytes.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/TemporaryFolderSetting.h"

namespace {

constexpr std::int64_t MiB = 1024 * 1024;
const char* const noTempFile =
    "Unable to create temporary file for CWriterToTemp -- temp folder must be full or invalid\r\n";

// Writes the bytes in blocks of uneven sizes, as a writer's sink sees them.
void writeUnevenly(CWriter& sink, const std::string& bytes)
{
    static const std::size_t sizes[] = {1, 700, 65536, 8191, 3, 1000000, 8192, 123457};
    std::size_t at = 0;
    for (std::size_t k = 0; at < bytes.size(); ++k) {
        std::size_t n = sizes[k % (sizeof sizes / sizeof sizes[0])];
        if (n > bytes.size() - at) n = bytes.size() - at;
        sink.write(bytes.data() + at, static_cast<std::int64_t>(n));
        at += n;
    }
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
        EXPECT_EQ(readFile(spillName), bytes);
        EXPECT_EQ(readAll(*reader), bytes);
        EXPECT_EQ(sink.finishAndGetReader(), reader);

        sink.reset();
        EXPECT_FALSE(fileExists(spillName));
        EXPECT_FALSE(sink.isSpilled());
        EXPECT_EQ(sink.bytesOfEarlierPasses(), static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(sink.bytesWritten(), 0);

        writeUnevenly(sink, bytes);
        ASSERT_TRUE(sink.isSpilled());
        spillName = sink.spillFileName();
        EXPECT_EQ(readAll(*sink.finishAndGetReader()), bytes);
        EXPECT_TRUE(fileExists(spillName));
    }
    EXPECT_FALSE(fileExists(spillName));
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
    EXPECT_EQ(sink.spillThreshold(), 64 * MiB);
    EXPECT_EQ(readAll(*sink.finishAndGetReader()), bytes);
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
        sink.write(bytes.data() + 1000, 69000);
        EXPECT_EQ(readFile(path), bytes.substr(0, 65536));
        EXPECT_EQ(sink.position(), 65536);
        sink.flush();
        EXPECT_FALSE(sink.isOk());
    }
    EXPECT_EQ(readFile(path), bytes);
}

}  // namespace
