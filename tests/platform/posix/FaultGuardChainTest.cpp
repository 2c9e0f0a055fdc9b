// Linux: a fault outside every guard goes on as the process handled it
// before the guard's handlers came: to the handler installed before them, or
// to the default action. Each case runs in a child process whose first
// guarded call installs the guard's handlers.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/FaultGuard.h"
#include "support/ExpectedFaults.h"

namespace {

void exitWithSeventySeven(int, siginfo_t*, void*)
{
    _exit(77);
}

void setAction(int signal, const struct sigaction& action)
{
    sigaction(signal, &action, nullptr);
}

// Installs the guard's handlers over whatever the process has now.
void guardOnce()
{
    GuardedFault fault;
    auto nothing = [] {};
    runGuarded(nothing, fault);
}

TEST(FaultGuardChainDeathTest, AFaultOutsideTheGuardsReachesTheHandlerInstalledBefore)
{
    EXPECT_EXIT(
        {
            struct sigaction action;
            std::memset(&action, 0, sizeof action);
            action.sa_sigaction = &exitWithSeventySeven;
            action.sa_flags = SA_SIGINFO;
            setAction(SIGSEGV, action);
            guardOnce();
            crashAsScripted({CrashKind::nullWrite, 0});
            _exit(1);
        },
        ::testing::ExitedWithCode(77), "");
}

TEST(FaultGuardChainDeathTest, AFaultOutsideTheGuardsGetsTheDefaultActionWhenThatWasTheDisposition)
{
    EXPECT_EXIT(
        {
            struct sigaction action;
            std::memset(&action, 0, sizeof action);
            action.sa_handler = SIG_DFL;
            setAction(SIGFPE, action);
            guardOnce();
            crashAsScripted({CrashKind::divideByZero, 0});
            _exit(1);
        },
        ::testing::KilledBySignal(SIGFPE), "");
}

TEST(FaultGuardChainDeathTest, ASentSignalOutsideTheGuardsGetsTheDefaultActionToo)
{
    EXPECT_EXIT(
        {
            struct sigaction action;
            std::memset(&action, 0, sizeof action);
            action.sa_handler = SIG_DFL;
            setAction(SIGBUS, action);
            guardOnce();
            raise(SIGBUS);
            _exit(1);
        },
        ::testing::KilledBySignal(SIGBUS), "");
}

TEST(FaultGuardChainDeathTest, InsideAGuardTheFaultIsTheGuardsEvenWithAHandlerBefore)
{
    EXPECT_EXIT(
        {
            struct sigaction action;
            std::memset(&action, 0, sizeof action);
            action.sa_sigaction = &exitWithSeventySeven;
            action.sa_flags = SA_SIGINFO;
            setAction(SIGSEGV, action);
            GuardedFault fault;
            auto write = [] { crashAsScripted({CrashKind::nullWrite, 0}); };
            _exit(!runGuarded(write, fault) && std::strcmp(fault.name, "SIGSEGV") == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
