// The apartment thread, against Windows under Wine and our POSIX layer:
// calls run one at a time on one thread of its own in a single-threaded
// apartment; a fault is named and ends the thread; a call past its deadline
// is left to itself and the caller goes on (the tsan preset's share).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "filters/ScriptCrash.h"
#include "platform/ApartmentThread.h"
#include "platform/Platform.h"
#include "support/ExpectedFaults.h"

namespace {

using CallEnd = DApartmentThread::CallEnd;

CallDeadline after(int milliseconds)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

struct ThreadSeen {
    DWORD thread = 0;
    HRESULT apartment = E_FAIL;
    HRESULT multithreaded = E_FAIL;
};

void seeThread(void* context)
{
    ThreadSeen& seen = *static_cast<ThreadSeen*>(context);
    seen.thread = GetCurrentThreadId();
    seen.apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(seen.apartment)) CoUninitialize();
    seen.multithreaded = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(seen.multithreaded)) CoUninitialize();
}

TEST(ApartmentThread, CallsRunOnOneThreadOfItsOwnInASingleThreadedApartment)
{
    DApartmentThread thread;
    ASSERT_TRUE(thread.start());
    ThreadSeen first;
    ThreadSeen second;
    GuardedFault fault;
    EXPECT_EQ(thread.call(seeThread, &first, fault, std::nullopt), CallEnd::returned);
    EXPECT_EQ(thread.call(seeThread, &second, fault, after(60000)), CallEnd::returned);
    EXPECT_NE(first.thread, GetCurrentThreadId());
    EXPECT_EQ(first.thread, second.thread);
    // Already in its single-threaded apartment, so not in the other.
    EXPECT_EQ(first.apartment, S_FALSE);
    EXPECT_EQ(first.multithreaded, RPC_E_CHANGED_MODE);
    EXPECT_TRUE(thread.finish(std::nullopt));
}

void nullWrite(void*)
{
    crashAsScripted({CrashKind::nullWrite, 0});
}

TEST(ApartmentThread, AFaultIsNamedAndEndsTheThread)
{
    DApartmentThread thread;
    ASSERT_TRUE(thread.start());
    GuardedFault fault;
    EXPECT_EQ(thread.call(nullWrite, nullptr, fault, std::nullopt), CallEnd::faulted);
    EXPECT_STREQ(fault.name, expectedFaults()[0].name.c_str());
    // Nothing runs there any more.
    ThreadSeen seen;
    GuardedFault again;
    EXPECT_EQ(thread.call(seeThread, &seen, again, std::nullopt), CallEnd::faulted);
    EXPECT_EQ(seen.thread, 0u);
    EXPECT_TRUE(thread.finish(after(60000)));
}

// Kept past the test: the thread may still run the call after the caller gave up.
struct Blocked {
    std::atomic<bool> released{false};
    std::atomic<bool> ended{false};
};

void waitUntilReleased(void* context)
{
    Blocked& blocked = *static_cast<Blocked*>(context);
    while (!blocked.released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    blocked.ended = true;
}

TEST(ApartmentThread, ACallPastItsDeadlineIsLeftToItselfAndTheCallerGoesOn)
{
    static Blocked blocked;
    DApartmentThread thread;
    ASSERT_TRUE(thread.start());
    GuardedFault fault;
    EXPECT_EQ(thread.call(waitUntilReleased, &blocked, fault, after(50)), CallEnd::timedOut);
    EXPECT_FALSE(blocked.ended.load());
    // Left to itself, it takes no more calls and does not end as asked.
    ThreadSeen seen;
    EXPECT_EQ(thread.call(seeThread, &seen, fault, after(50)), CallEnd::faulted);
    EXPECT_FALSE(thread.finish(after(50)));
    blocked.released = true;
    while (!blocked.ended.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(seen.thread, 0u);
}

}  // namespace
