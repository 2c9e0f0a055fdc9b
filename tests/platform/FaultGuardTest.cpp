// The fault guard: every kind of fault a filter can make ends the guarded
// call with its name, the thread goes on (after a stack overflow too), and
// guards nest. Many threads at once: FaultGuardThreadsTest.cpp.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "FaultOf.h"
#include "platform/FaultGuard.h"
#include "support/ExpectedFaults.h"

namespace {

class FaultGuardKinds : public ::testing::TestWithParam<ExpectedFault> {};

TEST_P(FaultGuardKinds, EndsTheCallWithTheFaultsNameAndTheThreadGoesOn)
{
    const ExpectedFault& expected = GetParam();
    // Twice on the same thread: the guard works again after a fault of its kind.
    EXPECT_EQ(faultOf(expected.crash), expected.name);
    EXPECT_EQ(faultOf(expected.crash), expected.name);
    int result = 0;
    GuardedFault fault;
    auto healthy = [&] { result = 42; };
    EXPECT_TRUE(runGuarded(healthy, fault));
    EXPECT_EQ(result, 42);
}

TEST_P(FaultGuardKinds, ContainsTheFaultOnAThreadOfItsOwn)
{
    std::string seen;
    std::thread([&] { seen = faultOf(GetParam().crash); }).join();
    EXPECT_EQ(seen, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Table, FaultGuardKinds, ::testing::ValuesIn(expectedFaults()),
                         [](const ::testing::TestParamInfo<ExpectedFault>& info) {
                             return info.param.label;
                         });

TEST(FaultGuard, AFaultTheCodeHandlesItselfStaysItsOwn)
{
    EXPECT_EQ(faultOf({CrashKind::handled, 0}), "");
}

TEST(FaultGuard, TheInnermostGuardTakesTheFaultAndTheOuterGoesOn)
{
    std::string inner;
    bool after = false;
    GuardedFault fault;
    auto outer = [&] {
        inner = faultOf({CrashKind::nullWrite, 0});
        after = true;
    };
    EXPECT_TRUE(runGuarded(outer, fault));
    EXPECT_EQ(inner, expectedFaults()[0].name);
    EXPECT_TRUE(after);

    // A fault after the inner guard returned belongs to the outer one.
    auto faultsLater = [&] {
        inner = faultOf({CrashKind::handled, 0});
        crashAsScripted({CrashKind::nullWrite, 0});
        after = false;
    };
    EXPECT_FALSE(runGuarded(faultsLater, fault));
    EXPECT_EQ(std::string(fault.name), expectedFaults()[0].name);
    EXPECT_TRUE(after);
}

TEST(FaultGuard, AnExceptionOfOursLeavesTheGuardsAsTheyWere)
{
    EXPECT_EQ(faultOf({CrashKind::cxxThrow, 0}), "C++ exception");
    // The guard the exception left is no longer the innermost one: this
    // fault ends the guard around it, not one that is gone.
    EXPECT_EQ(faultOf({CrashKind::nullWrite, 0}), expectedFaults()[0].name);
}

}  // namespace
