/*
 * Checks versionedCopy, which passes records between sides that may have been built with different
 * record sizes. Each record states its own size in a field, the smaller of the two sizes is
 * copied, and the destination keeps its own size field. The tests fill source and destination with
 * different bytes, so the end of the copy can be seen.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/HostRecords.h"

namespace {

struct CopyCase {
    const char* name;
    std::int32_t destinationSize;
    std::int32_t sourceSize;
    std::size_t copied;
};

class VersionedCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(VersionedCopy, CopiesTheSmallerSizeAndKeepsTheDestinationsSizeField)
{
    DocInfoRecord source;
    std::memset(&source, 0xAB, sizeof source);
    source.sizeField = GetParam().sourceSize;
    // Larger than the record, so that a copy running too far would be noticed.
    std::vector<unsigned char> destination(4096, 0);
    DocInfoRecord& out = *reinterpret_cast<DocInfoRecord*>(destination.data());
    out.sizeField = GetParam().destinationSize;

    // A destination size of 0 counts as the default of 1622: the smaller of 1622 and 1632 is 1622,
    // and of 1632 and 1000 it is 1000.
    versionedCopy(&out, &source, offsetof(DocInfoRecord, sizeField), DocInfoRecord::defaultSize);

    EXPECT_EQ(out.sizeField, GetParam().destinationSize);
    // Searches backwards for the last filled byte; its index plus one is the number of bytes
    // copied.
    std::size_t copiedEnd = destination.size();
    while (copiedEnd > 0 && destination[copiedEnd - 1] != 0xAB) --copiedEnd;
    EXPECT_EQ(copiedEnd, GetParam().copied);
    EXPECT_EQ(destination[0], 0xAB);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionedCopy,
                         ::testing::Values(CopyCase{"ZeroMeansTheOldDefault", 0, 1632, 1622},
                                           CopyCase{"LargerDestinationTakesTheSource", 2000, 1632, 1632},
                                           CopyCase{"SmallerSourceLimitsTheCopy", 1632, 1000, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VersionedCopy, DefaultSizedDestinationGetsOnlyItsBytes)
{
    DocInfoRecord source;
    std::memset(&source, 0xAB, sizeof source);
    source.sizeField = 1632;
    DocInfoRecord out;
    std::memset(&out, 0, sizeof out);
    versionedCopy(&out, &source, offsetof(DocInfoRecord, sizeField), DocInfoRecord::defaultSize);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&out);
    EXPECT_EQ(bytes[1603], 0xAB);
    EXPECT_EQ(out.sizeField, 0);
    // Byte 1621 is the last of the 1622 copied, and byte 1622 must stay as it was.
    EXPECT_EQ(bytes[1621], 0xAB);
    EXPECT_EQ(bytes[1622], 0);
}

TEST(VersionedCopy, OptionsFromAnOlderEngineKeepTheRestOfOurs)
{
    std::vector<unsigned char> older(5000, 0x11);
    const std::int32_t olderSize = 5000;
    std::memcpy(older.data(), &olderSize, sizeof olderSize);
    OptionsRecord options;
    std::memset(&options, 0x22, sizeof options);
    options.sizeField = OptionsRecord::defaultSize;
    versionedCopy(&options, older.data(), offsetof(OptionsRecord, sizeField), OptionsRecord::defaultSize);
    EXPECT_EQ(options.sizeField, 7000);
    // The size field takes the first four bytes, so body[4995] is byte 4999, the last one the
    // 5000-byte record supplies.
    EXPECT_EQ(options.body[4995], 0x11);
    EXPECT_EQ(options.body[4996], 0x22);
}

}  // namespace
