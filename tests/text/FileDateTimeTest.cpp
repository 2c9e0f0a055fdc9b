/*
 * Feeds FILETIME tick counts to FileDateTime and compares the text that appendTo produces, always
 * in UTC. A tick count with its top bit set must be refused and leave a date of zeros.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "support/TextBytes.h"
#include "text/DInlineString.h"
#include "text/FileDateTime.h"

namespace {

struct FileTimeCase {
    const char* name;
    std::uint64_t ticks;
    bool ok;
    const char* expected;
};

class FileDateTimeFromFileTime : public ::testing::TestWithParam<FileTimeCase> {};

TEST_P(FileDateTimeFromFileTime, KeepsTheUtcDateAndTime)
{
    FILETIME fileTime;
    // FILETIME holds the count as two 32-bit halves, so the cast keeps the low one and the shift
    // yields the high one.
    fileTime.dwLowDateTime = static_cast<DWORD>(GetParam().ticks);
    fileTime.dwHighDateTime = static_cast<DWORD>(GetParam().ticks >> 32);
    // Starts with nonzero fields, so that a rejected time has something to clear.
    FileDateTime date{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(date.setFromFileTime(fileTime), GetParam().ok);
    DString80 text;
    date.appendTo(text);
    EXPECT_EQ(bytesOf(text), GetParam().expected);
}

// 100 ns ticks since 1601-01-01 of a time given in seconds since 1970-01-01.
constexpr std::uint64_t fromUnix(std::uint64_t seconds)
{
    // 11644473600 is the number of seconds from 1601 to 1970, and a second has 10000000 ticks.
    return (seconds + 11644473600ULL) * 10000000ULL;
}

// Fractions of a second are dropped, not rounded: one tick before midnight still reads 23:59:59.
// The year 2100 is no leap year, so March follows February 28.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileDateTimeFromFileTime,
    ::testing::Values(
        FileTimeCase{"Epoch", 0, true, "1601-01-01 00:00:00Z"},
        FileTimeCase{"Example", fromUnix(1299240309), true, "2011-03-04 12:05:09Z"},
        FileTimeCase{"LastTickOfADay", fromUnix(951868799) + 9999999, true, "2000-02-29 23:59:59Z"},
        FileTimeCase{"NoLeapDayIn2100", fromUnix(4107542400), true, "2100-03-01 00:00:00Z"},
        FileTimeCase{"UnixEpoch", fromUnix(0), true, "1970-01-01 00:00:00Z"},
        FileTimeCase{"LargestAccepted", 0x7FFFFFFFFFFFFFFFULL, true, "30828-09-14 02:48:05Z"},
        FileTimeCase{"TopBitIsRejected", 0x8000000000000000ULL, false, "0000-00-00 00:00:00Z"},
        FileTimeCase{"AllOnesIsRejected", 0xFFFFFFFFFFFFFFFFULL, false, "0000-00-00 00:00:00Z"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileDateTime, RejectedTimeClearsEveryByte)
{
    FILETIME fileTime{0, 0x80000000u};
    FileDateTime date{2011, 3, 4, 12, 5, 9};
    ASSERT_FALSE(date.setFromFileTime(fileTime));
    // Looks at raw bytes, so any padding between the fields has to be zero as well.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&date);
    for (std::size_t i = 0; i < sizeof date; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

}  // namespace
