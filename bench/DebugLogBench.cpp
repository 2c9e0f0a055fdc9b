// What a logging call costs with the log off (one test) and on (a line
// assembled and handed to a host callback that drops it).
#include <benchmark/benchmark.h>

#include "diag/DebugLog.h"

namespace {

void dropLine(const char*) {}

void logTextOff(benchmark::State& state)
{
    setHostLogCallback(nullptr);
    for (auto _ : state) logText("IFilter::GetChunk", "chunk 12");
}

void logTextOn(benchmark::State& state)
{
    setHostLogCallback(&dropLine);
    for (auto _ : state) logText("IFilter::GetChunk", "chunk 12");
    setHostLogCallback(nullptr);
}

BENCHMARK(logTextOff);
BENCHMARK(logTextOn);

}  // namespace
