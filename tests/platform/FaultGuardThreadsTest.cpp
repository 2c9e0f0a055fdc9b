// Many threads fault under the guard at once, each fault ending its own
// thread's guarded call (the tsan preset's share of the fault guard).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "FaultOf.h"
#include "support/ExpectedFaults.h"

namespace {

TEST(FaultGuardThreads, ManyThreadsFaultAndReturnAtOnce)
{
    constexpr int threadCount = 8;
    constexpr int rounds = 50;
    const std::vector<ExpectedFault> faults = expectedFaults();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                if ((i + t) % 2 == 0) {
                    if (!faultOf({CrashKind::handled, 0}).empty()) ++wrong;
                    continue;
                }
                const ExpectedFault& expected = faults[static_cast<std::size_t>(i + t) % faults.size()];
                if (faultOf(expected.crash) != expected.name) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
