// Linux: after a fault the thread's signal mask is the one it had when the
// guarded call began, whatever the call changed before it faulted.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include "FaultOf.h"

namespace {

bool blocked(int signal)
{
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

void setBlocked(int signal, bool block)
{
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(block ? SIG_BLOCK : SIG_UNBLOCK, &one, nullptr);
}

class FaultGuardMask : public ::testing::TestWithParam<bool> {};

TEST_P(FaultGuardMask, IsTheOneAtTheGuardsEntryAfterAFault)
{
    const bool blockedAtEntry = GetParam();
    setBlocked(SIGUSR1, blockedAtEntry);
    GuardedFault fault;
    auto body = [blockedAtEntry] {
        setBlocked(SIGUSR1, !blockedAtEntry);
        crashAsScripted({CrashKind::nullWrite, 0});
    };
    EXPECT_FALSE(runGuarded(body, fault));
    EXPECT_EQ(blocked(SIGUSR1), blockedAtEntry);
    setBlocked(SIGUSR1, false);
}

INSTANTIATE_TEST_SUITE_P(Table, FaultGuardMask, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Blocked" : "Unblocked";
                         });

}  // namespace
