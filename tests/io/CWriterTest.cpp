#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/CWriter.h"
#include "io/CWriterToString_Deprecated.h"
#include "support/FailingHeap.h"
#include "support/TextBytes.h"

namespace {

// Records every block that reaches writeRaw, and whether its own flush ran.
class RecordingSink : public CWriter {
public:
    explicit RecordingSink(bool buffered = true)
    {
        if (!buffered) setBufferSize(0);
    }

    void writeRaw(const char* bytes, std::int32_t length) override
    {
        blocks.emplace_back(bytes, static_cast<std::size_t>(length));
    }

    void flush() override
    {
        ++flushes;
        CWriter::flush();
    }

    std::vector<std::string> blocks;
    int flushes = 0;
};

std::string repeated(char c, std::size_t n)
{
    return std::string(n, c);
}

TEST(CWriterBuffered, StagesUpTo512BytesThenDeliversFullBlocks)
{
    RecordingSink sink;
    EXPECT_EQ(sink.bufferSize(), 512);

    const std::string first = repeated('a', 511);
    sink.write(first.data(), 511);
    EXPECT_TRUE(sink.blocks.empty());
    EXPECT_EQ(sink.stagedLength(), 511);

    sink.writeByte('b');
    ASSERT_EQ(sink.blocks.size(), 1u);
    EXPECT_EQ(sink.blocks[0], first + "b");
    EXPECT_EQ(sink.stagedLength(), 0);

    const std::string big = repeated('c', 1200);
    sink.write(big.data(), 1200);
    ASSERT_EQ(sink.blocks.size(), 3u);
    EXPECT_EQ(sink.blocks[1], repeated('c', 512));
    EXPECT_EQ(sink.blocks[2], repeated('c', 512));
    EXPECT_EQ(sink.stagedLength(), 176);
    EXPECT_EQ(sink.total(), 512 + 1200);
}

TEST(CWriterBuffered, BlocksAcrossAStagedRemainderKeepTheirOrder)
{
    RecordingSink sink;
    sink.write("xyz", 3);
    const std::string big = repeated('d', 1024);
    sink.write(big.data(), 1024);
    ASSERT_EQ(sink.blocks.size(), 2u);
    EXPECT_EQ(sink.blocks[0], "xyz" + repeated('d', 509));
    EXPECT_EQ(sink.blocks[1], repeated('d', 512));
    EXPECT_EQ(sink.stagedLength(), 3);
    sink.flush();
    ASSERT_EQ(sink.blocks.size(), 3u);
    EXPECT_EQ(sink.blocks[2], "ddd");
}

TEST(CWriterBuffered, FlushDeliversOnlyWhatIsStaged)
{
    RecordingSink sink;
    sink.flush();
    EXPECT_TRUE(sink.blocks.empty());
    sink.write("hello", 5);
    sink.flush();
    ASSERT_EQ(sink.blocks.size(), 1u);
    EXPECT_EQ(sink.blocks[0], "hello");
    sink.flush();
    EXPECT_EQ(sink.blocks.size(), 1u);
}

TEST(CWriterBuffered, EmptyNullAndNegativeWritesDoNothing)
{
    RecordingSink sink;
    sink.write("abc", 0);
    sink.write(nullptr, 4);
    sink.write("abc", -1);
    EXPECT_EQ(sink.total(), 0);
    EXPECT_EQ(sink.stagedLength(), 0);
    sink.flush();
    EXPECT_TRUE(sink.blocks.empty());
}

TEST(CWriterBuffered, RefusedStagingBufferGrowsOnFirstWrite)
{
    HeapFailure failure;
    RecordingSink sink;
    const std::string text = repeated('e', 600);
    sink.write(text.data(), 600);
    ASSERT_EQ(sink.blocks.size(), 1u);
    EXPECT_EQ(sink.blocks[0], repeated('e', 512));
    EXPECT_EQ(sink.stagedLength(), 88);
}

TEST(CWriterUnbuffered, EveryWriteGoesStraightToWriteRaw)
{
    RecordingSink sink(false);
    EXPECT_EQ(sink.bufferSize(), 0);
    sink.write("ab", 2);
    sink.writeByte('c');
    ASSERT_EQ(sink.blocks.size(), 2u);
    EXPECT_EQ(sink.blocks[0], "ab");
    EXPECT_EQ(sink.blocks[1], "c");
    EXPECT_EQ(sink.total(), 3);
    sink.flush();
    EXPECT_EQ(sink.blocks.size(), 2u);
}

TEST(CWriterToString_Deprecated, CollectsEveryByteUnbuffered)
{
    CWriterToString_Deprecated sink;
    EXPECT_EQ(sink.bufferSize(), 0);
    EXPECT_TRUE(sink.isOk());
    sink.write("one", 3);
    sink.writeByte(0);
    sink.write(
        "\xff"
        "two",
        4);
    sink.writeRaw(nullptr, 5);
    sink.writeRaw("x", 0);
    EXPECT_EQ(bytesOf(sink.collected()), std::string("one\0\xfftwo", 8));
    EXPECT_EQ(sink.total(), 8);
}

}  // namespace
