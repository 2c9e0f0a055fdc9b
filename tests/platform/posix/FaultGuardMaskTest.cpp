// Linux: after a fault the thread's signal mask is the one it had when the
// outermost guarded call (or a GuardedCallsScope) began, whatever the call
// changed before it faulted.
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

// Where the faulting guard runs: alone, inside a GuardedCallsScope, or
// inside another guard; and whether SIGUSR1 is blocked when it begins.
enum class Outside { nothing, scope, guard };

struct MaskCase {
    const char* label;
    Outside outside;
    bool blockedAtEntry;
};

const MaskCase maskCases[] = {
    {"Unblocked", Outside::nothing, false},     {"Blocked", Outside::nothing, true},
    {"ScopeUnblocked", Outside::scope, false},  {"ScopeBlocked", Outside::scope, true},
    {"NestedUnblocked", Outside::guard, false}, {"NestedBlocked", Outside::guard, true},
};

// The guarded call changes the mask, then faults.
bool faultAfterChangingTheMask(bool blockedAtEntry)
{
    GuardedFault fault;
    auto body = [blockedAtEntry] {
        setBlocked(SIGUSR1, !blockedAtEntry);
        crashAsScripted({CrashKind::nullWrite, 0});
    };
    return runGuarded(body, fault);
}

class FaultGuardMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(FaultGuardMask, IsTheOneAtTheOutermostEntryAfterAFault)
{
    const MaskCase& mask = GetParam();
    setBlocked(SIGUSR1, mask.blockedAtEntry);
    bool returned = true;
    if (mask.outside == Outside::guard) {
        GuardedFault outer;
        auto inner = [&] {
            returned = faultAfterChangingTheMask(mask.blockedAtEntry);
            // What the inner guard set back, seen inside the outer one.
            if (blocked(SIGUSR1) != mask.blockedAtEntry) returned = true;
        };
        EXPECT_TRUE(runGuarded(inner, outer));
    } else if (mask.outside == Outside::scope) {
        GuardedCallsScope scope;
        returned = faultAfterChangingTheMask(mask.blockedAtEntry);
    } else {
        returned = faultAfterChangingTheMask(mask.blockedAtEntry);
    }
    EXPECT_FALSE(returned);
    EXPECT_EQ(blocked(SIGUSR1), mask.blockedAtEntry);
    setBlocked(SIGUSR1, false);
}

INSTANTIATE_TEST_SUITE_P(Table, FaultGuardMask, ::testing::ValuesIn(maskCases),
                         [](const ::testing::TestParamInfo<MaskCase>& info) { return info.param.label; });

}  // namespace
