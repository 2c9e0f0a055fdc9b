// Console control handlers over signals: which event each signal is, the
// order handlers are asked in, and the default once none keeps the event.
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/Platform.h"

namespace {

// Shared between the handlers and the tests, and atomic because handlers run outside the normal
// flow of a test. They outlive each test, so a test resets the counters it compares; 99 is none of
// the events expected below.
std::atomic<int> firstEvents{0};
std::atomic<DWORD> firstEvent{99};
std::atomic<int> secondEvents{0};
std::atomic<BOOL> secondAnswer{TRUE};

// Keeps every event, so handlers added before it are not asked.
BOOL WINAPI first(DWORD event)
{
    firstEvent.store(event);
    ++firstEvents;
    return TRUE;
}

BOOL WINAPI second(DWORD)
{
    ++secondEvents;
    return secondAnswer.load();
}

struct SignalCase {
    int number;
    DWORD event;
};

class ConsoleControlSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ConsoleControlSignal, ReachesTheHandlerAsItsEvent)
{
    firstEvents = 0;
    ASSERT_TRUE(SetConsoleCtrlHandler(&first, TRUE));
    // The counters are read straight after raise, so the handlers must have finished by the time
    // it returns.
    raise(GetParam().number);
    EXPECT_EQ(firstEvents.load(), 1);
    EXPECT_EQ(firstEvent.load(), GetParam().event);
    EXPECT_TRUE(SetConsoleCtrlHandler(&first, FALSE));
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleControlSignal,
                         ::testing::Values(SignalCase{SIGINT, CTRL_C_EVENT},
                                           SignalCase{SIGQUIT, CTRL_BREAK_EVENT},
                                           SignalCase{SIGHUP, CTRL_CLOSE_EVENT},
                                           SignalCase{SIGTERM, CTRL_SHUTDOWN_EVENT}));

TEST(ConsoleControl, TheLastHandlerAddedIsAskedFirst)
{
    firstEvents = 0;
    secondEvents = 0;
    ASSERT_TRUE(SetConsoleCtrlHandler(&first, TRUE));
    ASSERT_TRUE(SetConsoleCtrlHandler(&second, TRUE));
    secondAnswer = TRUE;
    raise(SIGINT);
    EXPECT_EQ(secondEvents.load(), 1);
    EXPECT_EQ(firstEvents.load(), 0);
    // Now second declines, and the same signal goes on to first: the counts become 2 and 1.
    secondAnswer = FALSE;
    raise(SIGINT);
    EXPECT_EQ(secondEvents.load(), 2);
    EXPECT_EQ(firstEvents.load(), 1);
    EXPECT_TRUE(SetConsoleCtrlHandler(&second, FALSE));
    raise(SIGINT);
    EXPECT_EQ(secondEvents.load(), 2);
    EXPECT_EQ(firstEvents.load(), 2);
    EXPECT_TRUE(SetConsoleCtrlHandler(&first, FALSE));
}

TEST(ConsoleControl, RefusesANullHandlerAndOneNeverAdded)
{
    SetLastError(0);
    EXPECT_FALSE(SetConsoleCtrlHandler(nullptr, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    // Relies on the earlier tests having removed first again.
    EXPECT_FALSE(SetConsoleCtrlHandler(&first, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ConsoleControlDeathTest, AnEventNoHandlerKeepsEndsTheProgramByItsSignal)
{
    // The statement runs in a child process, so neither its handler nor its death touches the test
    // program.
    EXPECT_EXIT(
        {
            SetConsoleCtrlHandler(&second, TRUE);
            secondAnswer = FALSE;
            raise(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    // Removing the only handler must bring back the default action, not leave the signal
    // swallowed.
    EXPECT_EXIT(
        {
            SetConsoleCtrlHandler(&first, TRUE);
            SetConsoleCtrlHandler(&first, FALSE);
            raise(SIGINT);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
