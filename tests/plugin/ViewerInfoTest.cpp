// The viewer-info record as the engine receives it from the built library,
// and the exports without behaviour.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "PluginHarness.h"

namespace {

// Fills a record before the call, so that a byte the library did not write can be recognized.
constexpr unsigned char untouched = 0xA5;

// The engine's record, longer than the part the library knows.
struct EngineRecord {
    EngineRecord() { std::memset(bytes, untouched, sizeof bytes); }
    ViewerInfo* info() { return reinterpret_cast<ViewerInfo*>(bytes); }
    alignas(8) unsigned char bytes[512];
};

// The byte ranges the library writes: [first, end).
const std::vector<std::pair<std::size_t, std::size_t>> writtenFields = {
    {4, 44}, {44, 46}, {46, 86}, {124, 128}, {160, 192}, {192, 196}, {272, 288}, {296, 300}};

// The end of a range is exclusive: offset 44 falls outside {4, 44} but inside {44, 46}, so
// neighbouring fields do not overlap.
bool isWritten(std::size_t offset)
{
    for (const auto& field : writtenFields) {
        if (offset >= field.first && offset < field.second) return true;
    }
    return false;
}

// One call of the entry point: the index passed, the status expected, and whether the record is
// filled at all.
struct IndexCase {
    const char* name;
    std::int32_t index;
    std::int32_t status;
    bool fills;
};

class ViewerIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(ViewerIndex, FillsTheRecordOnlyForViewerZeroAndBelow)
{
    ASSERT_TRUE(plugin().isLoaded()) << plugin().error();
    EngineRecord record;
    EXPECT_EQ(plugin().entry()(GetParam().index, record.info()), GetParam().status);
    for (std::size_t offset = 0; offset < sizeof record.bytes; ++offset) {
        // Only bytes in the written ranges may differ, and only when the call succeeds. For a
        // refused index all 512 bytes must still hold the fill value.
        if (GetParam().fills && isWritten(offset)) continue;
        ASSERT_EQ(record.bytes[offset], untouched) << "byte " << offset;
    }
    if (!GetParam().fills) return;
    const ViewerInfo& info = *record.info();
    EXPECT_STREQ(info.typeName, "IFilter");
    EXPECT_EQ(info.blockSize, 32000);
    // The library ORs its bits into what is there. The fill's low half 0xA5A5 combined with 0x7478
    // gives 0xF5FD, so the expected value is 0xA5A5F5FD.
    EXPECT_EQ(info.flags, 0xA5A5A5A5u | 0x7478u);
    EXPECT_EQ(info.typeId32, 265);
    // Two separately filled records must hand out the same function.
    EXPECT_EQ(info.makeViewerFn, viewer().makeViewerFn);
    const void* callbacks[] = {
        reinterpret_cast<const void*>(info.destroyFn),  reinterpret_cast<const void*>(info.readFn),
        reinterpret_cast<const void*>(info.seekFn),     reinterpret_cast<const void*>(info.infoFn),
        reinterpret_cast<const void*>(info.debugLogFn), reinterpret_cast<const void*>(info.makeViewerFn)};
    for (const void* callback : callbacks) EXPECT_NE(callback, nullptr);
}

// The smallest index is written as a subtraction because 2147483648 does not fit in an int, so its
// negation would not be an int expression.
INSTANTIATE_TEST_SUITE_P(Cases, ViewerIndex,
                         ::testing::Values(IndexCase{"One", 1, -1, false},
                                           IndexCase{"Large", 0x7fffffff, -1, false},
                                           IndexCase{"Zero", 0, 0, true}, IndexCase{"MinusFive", -5, 0, true},
                                           IndexCase{"Smallest", -0x7fffffff - 1, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ViewerInfo, KeepsTheEnginesFlagBits)
{
    EngineRecord record;
    // Bit 0 is not among the library's bits, so it must survive: 0x1 | 0x7478 is 0x7479.
    record.info()->flags = 0x1;
    ASSERT_EQ(plugin().entry()(0, record.info()), 0);
    EXPECT_EQ(record.info()->flags, 0x7479u);
}

TEST(ViewerInfo, WritesTheTypeNumbersLittleEndianAndTheBuildStampAfterThem)
{
    EngineRecord record;
    ASSERT_EQ(plugin().entry()(0, record.info()), 0);
    // 265 is 0x0109, so the low byte 0x09 comes first. The number is stored twice, in 16 bits at
    // offset 44 and in 32 bits at offset 296.
    EXPECT_EQ(record.bytes[44], 0x09);
    EXPECT_EQ(record.bytes[45], 0x01);
    const unsigned char typeId32[] = {0x09, 0x01, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(record.bytes + 296, typeId32, sizeof typeId32), 0);

    // The stamp is read up to its terminator. Date and time take 3+1+2+1+4 and 8 characters with a
    // space between them, 20 in all, which fits the 40 bytes from 46 to 86.
    const std::string stamp(reinterpret_cast<const char*>(record.bytes + 46));
    EXPECT_EQ(stamp.size(), 20u) << stamp;
    // A day below ten is padded with a space rather than a zero, as the __DATE__ macro does, so
    // the length stays fixed.
    const std::regex form(
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ( [1-9]|[12][0-9]|3[01]) "
        "[0-9]{4} ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]");
    EXPECT_TRUE(std::regex_match(stamp, form)) << stamp;
}

TEST(ViewerInfo, IsTheSameOnEveryCall)
{
    EngineRecord first;
    EngineRecord second;
    ASSERT_EQ(plugin().entry()(0, first.info()), 0);
    ASSERT_EQ(plugin().entry()(0, second.info()), 0);
    // Filling the same record again must change nothing, including the flags, since ORing the same
    // bits twice has no further effect. The comparison also covers the bytes outside the written
    // ranges.
    ASSERT_EQ(plugin().entry()(0, second.info()), 0);
    EXPECT_EQ(std::memcmp(first.bytes, second.bytes, sizeof first.bytes), 0);
}

TEST(InertExports, FunctionAnswers42AndVariableHolds0)
{
    typedef int (*Function)();
    FARPROC found = plugin().find(OSV_FN_EXPORT);
    ASSERT_NE(found, nullptr) << OSV_FN_EXPORT;
    EXPECT_EQ(reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found))(), 42);

    FARPROC variable = plugin().find(OSV_VARIABLE_EXPORT);
    ASSERT_NE(variable, nullptr) << OSV_VARIABLE_EXPORT;
    // This export is data: its address is read through, not called.
    EXPECT_EQ(*reinterpret_cast<const int*>(variable), 0);
}

}  // namespace
