// What the fault guard adds to a call into a filter: the same small call
// made directly, under the guard alone (which reads the signal mask on
// Linux), and under the guard inside an outer guard or a GuardedCallsScope,
// as the chunk loop's calls run inside makeViewer's guard and the filter
// host's inside a scope.
#include <benchmark/benchmark.h>

#include "platform/FaultGuard.h"

namespace {

__attribute__((noinline)) void smallCall(void* counter)
{
    ++*static_cast<int*>(counter);
    benchmark::ClobberMemory();
}

void (*volatile callTarget)(void*) = &smallCall;

void BM_DirectCall(benchmark::State& state)
{
    int counter = 0;
    for (auto _ : state) callTarget(&counter);
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_DirectCall);

void BM_GuardedCall(benchmark::State& state)
{
    int counter = 0;
    GuardedFault fault;
    for (auto _ : state) benchmark::DoNotOptimize(runGuarded(callTarget, &counter, fault));
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_GuardedCall);

void BM_GuardedCallInScope(benchmark::State& state)
{
    int counter = 0;
    GuardedFault fault;
    GuardedCallsScope scope;
    for (auto _ : state) benchmark::DoNotOptimize(runGuarded(callTarget, &counter, fault));
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_GuardedCallInScope);

}  // namespace
