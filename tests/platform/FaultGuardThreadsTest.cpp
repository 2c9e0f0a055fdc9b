// Many threads fault under the guard at once, each fault ending its own
// thread's guarded call (the tsan preset's share of the fault guard); a
// thread that ends inside a guarded call (pthread_exit, a cancellation)
// ends as it asked, through the guard, and the guard still works on the
// next thread.
#include <gtest/gtest.h>
#include <pthread.h>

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

// How a thread's guarded body ends the thread.
enum class ThreadEnd { exit, cancel };

void* endInsideAGuard(void* how)
{
    GuardedFault fault;
    auto body = [how] {
        if (*static_cast<ThreadEnd*>(how) == ThreadEnd::exit) pthread_exit(reinterpret_cast<void*>(42));
        for (;;) pthread_testcancel();
    };
    runGuarded(body, fault);
    return nullptr;
}

class ThreadEnds : public ::testing::TestWithParam<ThreadEnd> {};

TEST_P(ThreadEnds, PassThroughAGuardedCall)
{
    ThreadEnd how = GetParam();
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, &endInsideAGuard, &how), 0);
    if (how == ThreadEnd::cancel) pthread_cancel(thread);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(thread, &result), 0);
    EXPECT_EQ(result, how == ThreadEnd::exit ? reinterpret_cast<void*>(42) : PTHREAD_CANCELED);
    const ExpectedFault fault = expectedFaults()[0];
    EXPECT_EQ(faultOf(fault.crash), fault.name);
}

INSTANTIATE_TEST_SUITE_P(Table, ThreadEnds, ::testing::Values(ThreadEnd::exit, ThreadEnd::cancel),
                         [](const ::testing::TestParamInfo<ThreadEnd>& info) {
                             return info.param == ThreadEnd::exit ? "Exit" : "Cancel";
                         });

}  // namespace
