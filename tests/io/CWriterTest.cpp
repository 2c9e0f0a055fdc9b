/*
 * Checks how a writer groups bytes before they reach writeRaw, in three modes: buffered in blocks
 * of 512, unbuffered, and unbuffered with a stage whose limit the sink moves. A recording sink
 * keeps each delivered block, so the tests compare both the bytes and where the blocks were cut.
 * The total counts bytes when they are accepted, so it can run ahead of what was delivered.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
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
        // Copies the bytes, so a recorded block doesn't change when the writer reuses its buffer.
        blocks.emplace_back(bytes, static_cast<std::size_t>(length));
    }

    void flush() override
    {
        ++flushes;
        // Without this call the staged bytes would stay where they are.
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

    // The 512th byte delivers the block at once, without waiting for another write.
    sink.writeByte('b');
    ASSERT_EQ(sink.blocks.size(), 1u);
    EXPECT_EQ(sink.blocks[0], first + "b");
    EXPECT_EQ(sink.stagedLength(), 0);

    // 1200 is 512 + 512 + 176, so two full blocks go out and 176 bytes stay.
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
    // The staged 3 bytes are topped up with 509 to make 512; of the 1024, a second full block and
    // 3 bytes are left.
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
    // Nothing is staged any more, so the second flush adds no empty block.
    sink.flush();
    EXPECT_EQ(sink.blocks.size(), 1u);
}

TEST(CWriterBuffered, EmptyNullAndNegativeWritesDoNothing)
{
    RecordingSink sink;
    sink.write("abc", 0);
    sink.write(nullptr, 4);
    sink.write("abc", -1);
    // The total stays at 0 too, so a null pointer with length 4 isn't counted as written.
    EXPECT_EQ(sink.total(), 0);
    EXPECT_EQ(sink.stagedLength(), 0);
    sink.flush();
    EXPECT_TRUE(sink.blocks.empty());
}

// Sinks that stay unbuffered, or that get no bytes, need no staging buffer.
TEST(CWriterBuffered, StagingBufferComesWithTheFirstWrite)
{
    std::unique_ptr<RecordingSink> sink;
    {
        // No refusals means that nobody asked for a staging buffer while this was in force. The
        // buffered sink outlives the scope, so its first write finds memory again.
        HeapFailure failure;
        sink = std::make_unique<RecordingSink>();
        RecordingSink unbuffered(false);
        unbuffered.write("ab", 2);
        EXPECT_EQ(failure.refusals(), 0);
        EXPECT_EQ(unbuffered.blocks, std::vector<std::string>{"ab"});
    }
    const std::string text = repeated('e', 600);
    sink->write(text.data(), 600);
    ASSERT_EQ(sink->blocks.size(), 1u);
    EXPECT_EQ(sink->blocks[0], repeated('e', 512));
    // 600 less one block of 512.
    EXPECT_EQ(sink->stagedLength(), 88);
}

TEST(CWriterBuffered, RefusedStagingBufferThrowsAndWritesNothing)
{
    RecordingSink sink;
    {
        HeapFailure failure;
        EXPECT_THROW(sink.writeByte('x'), std::bad_alloc);
    }
    // The refused byte was neither counted nor staged, and the next write tries for a buffer
    // again: the sink stays usable after the exception.
    EXPECT_EQ(sink.total(), 0);
    sink.writeByte('y');
    sink.flush();
    EXPECT_EQ(sink.blocks, std::vector<std::string>{"y"});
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

// An unbuffered sink that stages its writes in blocks of 16 bytes, with a
// limit it moves as a spilling sink would.
class StagingSink : public RecordingSink {
public:
    // The base constructor turns buffering off first; the stage then gathers the writes in its
    // place.
    explicit StagingSink(std::int64_t limit) : RecordingSink(false)
    {
        stageWrites(16);
        setStageLimit(limit);
    }

    // Moves the limit after each delivery to what is left of the 20 bytes: with 12 delivered it
    // becomes 8, and from 20 on it is 0.
    void writeRaw(const char* bytes, std::int32_t length) override
    {
        RecordingSink::writeRaw(bytes, length);
        delivered += length;
        // Past 20 bytes, every write goes alone.
        setStageLimit(delivered >= 20 ? 0 : 20 - delivered);
    }

    using CWriter::deliverStage;
    using CWriter::dropStage;

    std::int64_t delivered = 0;
};

// Writes of the given sizes ('a', 'b', ... one letter per write).
struct StagingCase {
    // Becomes the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::vector<int> writes;
    std::vector<std::string> blocks;
    std::int64_t staged;
};

class CWriterStaging : public ::testing::TestWithParam<StagingCase> {};

TEST_P(CWriterStaging, DeliversBlocksThatNoWriteStartsPastTheLimit)
{
    const StagingCase& c = GetParam();
    StagingSink sink(20);
    std::int64_t written = 0;
    for (std::size_t k = 0; k < c.writes.size(); ++k) {
        const std::string bytes = repeated(static_cast<char>('a' + k), static_cast<std::size_t>(c.writes[k]));
        // Single bytes take writeByte, so the table covers both ways in.
        if (bytes.size() == 1) {
            sink.writeByte(bytes[0]);
        } else {
            sink.write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        }
        written += c.writes[k];
    }
    EXPECT_EQ(sink.blocks, c.blocks);
    EXPECT_EQ(sink.stagedLength(), c.staged);
    EXPECT_EQ(sink.total(), written);
    sink.flush();
    EXPECT_EQ(sink.stagedLength(), c.staged) << "flush leaves an unbuffered sink's stage alone";
}

// In the fourth case 12 and 6 don't fit in 16, so the a's go out and the limit becomes 8. The c's
// start at 6, below it, and are staged up to 10. The d starts at 10, past the limit: the stage
// goes out, 22 bytes are delivered, and the limit is 0 for the rest. In the last case the c's
// start at exactly 8, which already counts as past.
INSTANTIATE_TEST_SUITE_P(
    Table, CWriterStaging,
    ::testing::Values(
        StagingCase{"SmallWritesStayStaged", {3, 1, 5}, {}, 9},
        // The block ends where the next write no longer fits.
        StagingCase{"AWriteThatDoesNotFitEndsTheBlock", {10, 4, 3}, {repeated('a', 10) + "bbbb"}, 3},
        // A write that fills a block alone goes alone, after what was staged.
        StagingCase{"AWholeBlockGoesAlone", {2, 16, 1}, {"aa", repeated('b', 16)}, 1},
        // The write that crosses the limit (at 20) is staged; the next starts
        // past it and goes alone, and so does every write after it.
        StagingCase{
            "WritesPastTheLimitGoAlone", {12, 6, 4, 1, 2}, {repeated('a', 12), "bbbbbbcccc", "d", "ee"}, 0},
        StagingCase{
            "AWriteStartingAtTheLimitGoesAlone", {12, 8, 2}, {repeated('a', 12), repeated('b', 8), "cc"}, 0}),
    [](const ::testing::TestParamInfo<StagingCase>& info) { return std::string(info.param.name); });

TEST(CWriterStaging, EncodesStraightIntoTheStageAndMakesRoom)
{
    StagingSink sink(1000);
    // The inline paths never fill a block: 15 of its 16 bytes.
    ASSERT_EQ(sink.room(), 15);
    std::memcpy(sink.cursor(), "abcdef", 6);
    // Bytes put at the cursor count only once advance has taken them in.
    sink.advance(6);
    EXPECT_EQ(sink.room(), 9);
    EXPECT_EQ(sink.total(), 6);
    // Exactly 9 bytes are free, so nothing has to go out; 12 don't fit, so the staged 6 are
    // delivered first.
    EXPECT_TRUE(sink.makeRoom(9));
    EXPECT_TRUE(sink.blocks.empty());
    EXPECT_TRUE(sink.makeRoom(12));
    EXPECT_EQ(sink.blocks, std::vector<std::string>{"abcdef"});
    // The sink's limit now lies 14 bytes on.
    EXPECT_EQ(sink.room(), 13);
    // One more than the 13 that even an empty stage offers.
    EXPECT_FALSE(sink.makeRoom(14));

    sink.write("xyz", 3);
    sink.dropStage();
    EXPECT_EQ(sink.stagedLength(), 0);
    // Dropping doesn't take bytes back from the total: 6 delivered and 3 dropped make 9.
    EXPECT_EQ(sink.total(), 9);
    // The stage is empty, so no block is written.
    sink.deliverStage();
    EXPECT_EQ(sink.blocks.size(), 1u);
}

TEST(CWriterStaging, BufferedAndUnstagedSinksMakeNoRoom)
{
    RecordingSink buffered;
    // The buffer doesn't exist before the first write, so there is no room yet. Afterwards it is
    // 512 less the staged byte, less the one byte the inline paths leave free: 510.
    EXPECT_EQ(buffered.room(), 0);
    buffered.writeByte('a');
    EXPECT_EQ(buffered.room(), 510);
    EXPECT_FALSE(buffered.makeRoom(512));
    RecordingSink unbuffered(false);
    EXPECT_EQ(unbuffered.room(), 0);
    EXPECT_FALSE(unbuffered.makeRoom(1));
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
    // Called directly, a null pointer or a zero length adds nothing.
    sink.writeRaw(nullptr, 5);
    sink.writeRaw("x", 0);
    // The length is given because the expected bytes contain a zero: 3 + 1 + 4 = 8.
    EXPECT_EQ(bytesOf(sink.collected()), std::string("one\0\xfftwo", 8));
    EXPECT_EQ(sink.total(), 8);
}

}  // namespace
