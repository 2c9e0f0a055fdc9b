// GetTickCount64, the cheap clock of the document bounds: milliseconds of
// the monotonic clock, to within a tick.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/Platform.h"

namespace {

TEST(TickCount, CountsMilliseconds)
{
    const ULONGLONG before = GetTickCount64();
    const auto start = std::chrono::steady_clock::now();
    Sleep(200);
    const ULONGLONG ticks = GetTickCount64() - before;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // Each reads to within its tick (Windows: about 16 ms).
    EXPECT_GE(ticks + 20, 200u);
    EXPECT_LE(ticks, static_cast<ULONGLONG>(elapsed) + 20);
}

}  // namespace
