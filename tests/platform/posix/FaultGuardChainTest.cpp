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

// The disposition before the guard's handlers: handler, or the default action for null.
void setDisposition(int signal, void (*handler)(int, siginfo_t*, void*))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    if (handler != nullptr) {
        action.sa_sigaction = handler;
        action.sa_flags = SA_SIGINFO;
    } else {
        action.sa_handler = SIG_DFL;
    }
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
            setDisposition(SIGSEGV, &exitWithSeventySeven);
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
            setDisposition(SIGFPE, nullptr);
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
            setDisposition(SIGBUS, nullptr);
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
            setDisposition(SIGSEGV, &exitWithSeventySeven);
            GuardedFault fault;
            auto write = [] { crashAsScripted({CrashKind::nullWrite, 0}); };
            _exit(!runGuarded(write, fault) && std::strcmp(fault.name, "SIGSEGV") == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
