/*
 * Checks the buffered reader against a fake engine stream that records the sizes it is asked for
 * and counts its seeks and closes. Attaching already fills the buffer, so the recorded reads
 * include one made before the test reads anything. The last test covers the reader that describes
 * a document in a fixed-size record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/CInputStreamBuffer.h"
#include "support/FakeEngineStream.h"

namespace {

std::string numbered(std::size_t n)
{
    std::string bytes(n, '\0');
    // 253 does not divide the buffer size: 2048 leaves 24, so a piece delivered twice or skipped
    // changes the bytes and is noticed.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 253);
    return bytes;
}

TEST(CInputStreamBuffer, RefillsInBufferSizedPieces)
{
    const std::string bytes = numbered(5000);
    FakeEngineStream stream(bytes);
    CInputStreamBuffer reader(2048);
    reader.attach(&stream.record(), false);
    std::string out(10000, '\0');
    EXPECT_EQ(reader.read(&out[0], 10000), 5000);
    out.resize(5000);
    EXPECT_EQ(out, bytes);
    // 5000 is 2048 + 2048 + 904, and no further read is made to discover the end.
    EXPECT_EQ(stream.reads(), (std::vector<std::int32_t>{2048, 2048, 904}));
    EXPECT_EQ(reader.tell(), 5000);
}

TEST(CInputStreamBuffer, NeverFilledTellsMinusOne)
{
    // No stream is attached, so nothing has been filled.
    CInputStreamBuffer reader(2048);
    EXPECT_EQ(reader.tell(), -1);
    EXPECT_EQ(reader.lastFill(), -1);
}

TEST(CInputStreamBuffer, SeekInsideTheBufferMovesOnlyTheCursor)
{
    FakeEngineStream stream(numbered(5000));
    CInputStreamBuffer reader(2048);
    reader.attach(&stream.record(), false);
    ASSERT_EQ(stream.reads().size(), 1u);
    ASSERT_TRUE(reader.seek(1000));
    EXPECT_EQ(stream.reads().size(), 1u);
    EXPECT_EQ(reader.tell(), 1000);
    char byte = 0;
    ASSERT_EQ(reader.read(&byte, 1), 1);
    // 1000 % 253 is 241, the value at that offset.
    EXPECT_EQ(byte, static_cast<char>(1000 % 253));

    // 4000 lies outside the first 2048 bytes, so this seek refills from there and gets the
    // remaining 1000.
    ASSERT_TRUE(reader.seek(4000));
    EXPECT_EQ(stream.reads().back(), 1000);
    EXPECT_EQ(reader.tell(), 4000);
}

TEST(CInputStreamBuffer, SeekToTheSizeThenReadGivesNothing)
{
    FakeEngineStream stream(numbered(5000));
    CInputStreamBuffer reader(2048);
    reader.attach(&stream.record(), false);
    // The end itself is a valid position; one past it and negative ones are refused, and the
    // reader still works after the refusals.
    ASSERT_TRUE(reader.seek(5000));
    char byte;
    EXPECT_EQ(reader.read(&byte, 1), 0);
    EXPECT_FALSE(reader.seek(5001));
    EXPECT_FALSE(reader.seek(-1));
    ASSERT_TRUE(reader.seek(0));
    EXPECT_EQ(reader.read(&byte, 1), 1);
}

TEST(CInputStreamBuffer, UsesTheSecondSeekWhenTheRecordHasIt)
{
    FakeEngineStream stream(numbered(100));
    CInputStreamBuffer reader(64);
    reader.attach(&stream.record(), false);
    EXPECT_GT(stream.seeks64(), 0);
    EXPECT_EQ(stream.seeks32(), 0);
}

TEST(CInputStreamBuffer, AnOldRecordHasOnlyItsFirstSeventyFourBytes)
{
    FakeEngineStream stream(numbered(300));
    // Marks the record as the old, short kind. The size then has to be 300, not the 1000000 set
    // below, and seeking has to use the first function. The reader's own copy comes out complete,
    // with the cut-off name null.
    stream.record().sizeField = 0;
    stream.record().size64 = 1000000;    // beyond the 74 bytes: absent
    stream.record().secondName = "cut";  // only two of its bytes lie within them
    CInputStreamBuffer reader(128);
    reader.attach(&stream.record(), false);
    EXPECT_EQ(reader.stream().getSize(), 300);
    std::string out(1000, '\0');
    EXPECT_EQ(reader.read(&out[0], 1000), 300);
    EXPECT_EQ(stream.seeks64(), 0);
    EXPECT_GT(stream.seeks32(), 0);
    EXPECT_EQ(reader.stream().record().sizeField, InputStreamRecord::completeSize);
    EXPECT_EQ(reader.stream().record().secondName, nullptr);
    EXPECT_EQ(reader.stream().record().close, stream.record().close);
}

TEST(CInputStreamBuffer, ClosesTheStreamOnlyWhenAsked)
{
    // The inner scopes end each reader before the closes are counted.
    FakeEngineStream stream(numbered(10));
    {
        CInputStreamBuffer reader(16);
        reader.attach(&stream.record(), false);
    }
    EXPECT_EQ(stream.closes(), 0);
    {
        CInputStreamBuffer reader(16);
        reader.attach(&stream.record(), true);
    }
    EXPECT_EQ(stream.closes(), 1);
}

TEST(CInputStreamBuffer, ProgressFromTheReadPosition)
{
    FakeEngineStream stream(numbered(4000));
    CInputStreamBuffer reader(1000);
    reader.attach(&stream.record(), false);
    // Attaching has fetched bytes already, yet progress is 0: what counts is what the caller has
    // read. After 1000 of 4000 bytes it is 250.
    EXPECT_EQ(reader.getPermille(), 0);
    char piece[1000];
    reader.read(piece, 1000);
    EXPECT_EQ(reader.getPermille(), 250);
    EXPECT_EQ(reader.streamProgress(), 0);  // the engine stream's own position was 0 then
}

TEST(OslInputStreamReader, DescribesTheDocument)
{
    FakeEngineStream stream("x");
    const std::string longName(600, 'n');
    stream.record().fileName = longName.c_str();
    stream.record().secondName = "second.txt";
    stream.record().firstTime = FileDateTime{2011, 3, 4, 12, 5, 9};
    // More than a signed 32-bit number can hold, 2147483647.
    stream.record().size64 = 3000000000LL;
    oslInputStreamReader reader;
    reader.attach(&stream.record());
    DocInfoRecord info;
    // Fills the record with a non-zero pattern, so a field that describe leaves unwritten can't
    // pass for zero.
    std::memset(&info, 0x55, sizeof info);
    reader.describe(&info);
    // The 600-character name is cut to 511 and still terminated, or the string built here would
    // run on.
    EXPECT_EQ(std::string(info.fileName), std::string(511, 'n'));
    EXPECT_STREQ(info.secondName, "second.txt");
    EXPECT_EQ(info.firstTime.year, 2011);
    EXPECT_EQ(info.firstTime.second, 9);
    EXPECT_EQ(info.size32, 0);
    EXPECT_EQ(info.size64, 3000000000LL);
    EXPECT_EQ(info.zero1044, 0);
}

}  // namespace
