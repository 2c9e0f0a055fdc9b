/*
 * Checks a sink that keeps written bytes in memory as full chunks of 8192 bytes plus a shorter
 * tail, and the reader that gives them back. The tests write through the sink, look at chunks,
 * tail and arena in its store, then take the reader and compare the bytes. The sink hands out one
 * reader that keeps its place between calls, so the order of seeks and reads matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/CWriterToMem.h"
#include "io/StreamBytes.h"
#include "support/FailingHeap.h"

namespace {

struct ChunkCase {
    const char* name;
    std::vector<std::size_t> writes;
    int chunks;
    std::int64_t tail;
};

class CWriterToMemChunks : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(CWriterToMemChunks, FillWholeChunksAndKeepTheRestInTheTail)
{
    CWriterToMem sink;
    std::string all;
    for (std::size_t n : GetParam().writes) {
        const std::string bytes = patterned(n, all.size());
        sink.write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        all += bytes;
    }
    EXPECT_EQ(sink.store().chunkCount(), GetParam().chunks);
    EXPECT_EQ(sink.store().tail().length(), GetParam().tail);
    EXPECT_EQ(sink.store().size(), static_cast<std::int64_t>(all.size()));
    EXPECT_EQ(readAll(*sink.getReader()), all);
}

// ManySmall writes 30000 bytes: 3 chunks take 24576 and 5424 stay in the tail. In
// LargeBlockFillsTheTailFirst, 192 bytes of the second block complete the chunk begun by the first
// 8000, so 28000 bytes give 3 chunks and 3424 over.
INSTANTIATE_TEST_SUITE_P(
    Cases, CWriterToMemChunks,
    ::testing::Values(ChunkCase{"Exactly8192", {8192}, 1, 0}, ChunkCase{"OneShort", {8191}, 0, 8191},
                      ChunkCase{"OneShortThenOne", {8191, 1}, 1, 0}, ChunkCase{"OneOver", {8193}, 1, 1},
                      ChunkCase{"LargeBlockAfterATail", {100, 8192}, 1, 100},
                      ChunkCase{"LargeBlockFillsTheTailFirst", {8000, 20000}, 3, 3424},
                      ChunkCase{"ManySmall", std::vector<std::size_t>(100, 300), 3, 5424}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CWriterToMem, ChunksComeFromSixtyFourKilobyteBlocks)
{
    CWriterToMem sink;
    sink.write("tail", 4);
    EXPECT_EQ(sink.store().arena().totalObtained(), 0);
    // With the 4 bytes already in the tail this makes exactly 9 chunks. A block of 65536 holds 8
    // of them, so the ninth needs a second block.
    const std::string bytes = patterned(9 * 8192 - 4);
    sink.write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(sink.store().chunkCount(), 9);
    EXPECT_EQ(sink.store().arena().blockCount(), 2);
    EXPECT_EQ(sink.store().arena().totalObtained(), 2 * 65536);

    sink.emptyStore();
    EXPECT_EQ(sink.store().arena().blockCount(), 0);
    sink.write(bytes.data(), 8192);
    EXPECT_EQ(sink.store().arena().blockCount(), 1);
    EXPECT_EQ(readAll(*sink.getReader()), bytes.substr(0, 8192));
}

TEST(CWriterToMem, RefusedMemoryCutsTheOutputButKeepsWhatCameBefore)
{
    CWriterToMem sink;
    const std::string first = patterned(8 * 8192);  // fills the first block
    sink.write(first.data(), static_cast<std::int64_t>(first.size()));
    {
        HeapFailure failure(0, 100);
        const std::string more = patterned(8192, first.size());
        sink.write(more.data(), static_cast<std::int64_t>(more.size()));
    }
    EXPECT_TRUE(sink.failed());
    // The refusal ended with its scope, yet this write is dropped too: a failed sink takes nothing
    // more, so the output has no gap in its middle.
    sink.write("later", 5);
    EXPECT_EQ(readAll(*sink.getReader()), first);
}

class StoreOfTwoChunksAndATail : public ::testing::Test {
protected:
    void SetUp() override { sink.write(bytes.data(), static_cast<std::int64_t>(bytes.size())); }

    const std::string bytes = patterned(2 * 8192 + 10);
    CWriterToMem sink;
};

TEST_F(StoreOfTwoChunksAndATail, ReadsEverythingAndTellsWhereItIs)
{
    CReader& reader = *sink.getReader();
    std::string out(bytes.size(), '\0');
    EXPECT_EQ(reader.read(&out[0], static_cast<std::int64_t>(out.size())), 16394);
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(reader.tell(), 16394);
    EXPECT_EQ(reader.getPermille(), 1000);
}

TEST_F(StoreOfTwoChunksAndATail, SeeksBySegment)
{
    CReader& reader = *sink.getReader();
    ASSERT_TRUE(reader.seek(8192));
    // The cursor counts within the current segment, while tell counts from the start of the store.
    EXPECT_EQ(reader.cursor(), 0);
    EXPECT_EQ(reader.tell(), 8192);
    EXPECT_EQ(readAll(reader), bytes.substr(8192));

    ASSERT_TRUE(reader.seek(16390));
    EXPECT_EQ(readAll(reader), bytes.substr(16390));
    // The end itself is a valid place to seek to, and reading there gives 0; one byte further is
    // refused.
    ASSERT_TRUE(reader.seek(16394));
    char byte;
    EXPECT_EQ(reader.read(&byte, 1), 0);
    EXPECT_FALSE(reader.seek(16395));

    ASSERT_TRUE(reader.seek(0));
    // Seeking back does not lower the figure. The next read does, here to 8197 * 1000 / 16394 =
    // 500.
    EXPECT_EQ(reader.getPermille(), 1000);
    char half[8197];
    reader.read(half, sizeof half);
    EXPECT_EQ(reader.getPermille(), 8197 * 1000 / 16394);
}

TEST(CReaderFromStringBuilder, SeekToTheEndOfAStoreWithoutChunksReadsNothing)
{
    CWriterToMem sink;
    sink.write("tail only", 9);
    CReader& reader = *sink.getReader();
    ASSERT_TRUE(reader.seek(5));
    EXPECT_EQ(readAll(reader), "only");
    ASSERT_TRUE(reader.seek(9));
    EXPECT_EQ(readAll(reader), "");
}

TEST(CWriterToMem, TheReaderStaysUntilTheStoreIsEmptied)
{
    CWriterToMem sink;
    sink.write("abcdef", 6);
    CReader* reader = sink.getReader();
    char two[2];
    reader->read(two, 2);
    EXPECT_EQ(sink.getReader(), reader);
    EXPECT_EQ(reader->tell(), 2);

    sink.emptyStore();
    // The old pointer is not used once the store is emptied; the reader is asked for again.
    sink.write("xyz", 3);
    EXPECT_EQ(readAll(*sink.getReader()), "xyz");
}

}  // namespace
