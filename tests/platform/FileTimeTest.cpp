/*
 * Checks the conversion of 100-nanosecond ticks counted from 1601 into calendar fields. The
 * convert helper splits a 64-bit tick count into the two halves of a FILETIME and expects success,
 * so the test of a refused time calls the function directly.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Platform.h"

namespace {

SYSTEMTIME convert(std::uint64_t ticks)
{
    FILETIME fileTime;
    fileTime.dwLowDateTime = static_cast<DWORD>(ticks);
    fileTime.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SYSTEMTIME time{};
    EXPECT_TRUE(FileTimeToSystemTime(&fileTime, &time));
    return time;
}

TEST(FileTimeToSystemTime, GivesWeekdayAndMilliseconds)
{
    const SYSTEMTIME epoch = convert(0);
    // Weekdays count from Sunday as 0.
    EXPECT_EQ(epoch.wDayOfWeek, 1);  // Monday
    // 2011-03-04 12:05:09.123, a Friday.
    const SYSTEMTIME later = convert((1299240309ULL + 11644473600ULL) * 10000000ULL + 1234567);
    EXPECT_EQ(later.wYear, 2011);
    EXPECT_EQ(later.wMonth, 3);
    EXPECT_EQ(later.wDay, 4);
    EXPECT_EQ(later.wDayOfWeek, 5);
    // The fraction of 1234567 ticks is 123.4567 ms, and the rest is cut off, not rounded.
    EXPECT_EQ(later.wMilliseconds, 123);
    const SYSTEMTIME last = convert(0x7FFFFFFFFFFFFFFFULL);
    EXPECT_EQ(last.wYear, 30828);
    EXPECT_EQ(last.wMilliseconds, 477);
}

TEST(FileTimeToSystemTime, RejectsTimesWithTheTopBitSet)
{
    const FILETIME fileTime{0, 0x80000000u};
    SYSTEMTIME time{};
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(FileTimeToSystemTime(&fileTime, &time));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
