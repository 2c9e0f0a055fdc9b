// What an apartment thread of its own costs a filter: a 1 Mi-unit text
// chunk read in the chunk loop's 1024-unit pieces from the chunk-script
// filter called directly and behind CApartmentFilter (a thread started, two
// hand-overs and two buffer copies a call), and one bare hand-over; wall
// time, since the converting thread waits for the other.
#include <benchmark/benchmark.h>

#include <string>

#include "filters/CChunkScriptFilter.h"
#include "ifilter/CApartmentFilter.h"
#include "ifilter/CIFilterClient.h"
#include "platform/ApartmentThread.h"

namespace {

constexpr int textUnits = 1024 * 1024;
const std::string script = "chunk text none\ntext/repeat=" + std::to_string(textUnits) + " a\n";

HRESULT makeFromScript(const FilterClass&, LPCWSTR, IFilter** filter)
{
    return CChunkScriptFilter::createFromText(script, filter);
}

// Init, the chunk and its text in pieces; the units read.
long readText(IFilter* filter)
{
    ULONG flags = 0;
    filter->Init(CIFilterClient::initFlags, 0, nullptr, &flags);
    STAT_CHUNK chunk{};
    filter->GetChunk(&chunk);
    WCHAR units[CIFilterClient::textUnitsOffered + 1];
    long total = 0;
    for (;;) {
        ULONG count = CIFilterClient::textUnitsOffered;
        if (FAILED(filter->GetText(&count, units))) break;
        total += static_cast<long>(count);
    }
    return total;
}

void BM_DirectFilter(benchmark::State& state)
{
    for (auto _ : state) {
        IFilter* filter = nullptr;
        makeFromScript(FilterClass{}, nullptr, &filter);
        benchmark::DoNotOptimize(readText(filter));
        filter->Release();
    }
    state.SetBytesProcessed(state.iterations() * textUnits * static_cast<std::int64_t>(sizeof(WCHAR)));
}
BENCHMARK(BM_DirectFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApartmentFilter(benchmark::State& state)
{
    FilterClass apartment{};
    apartment.threading = FilterThreading::apartment;
    for (auto _ : state) {
        FilterCallReport report;
        HRESULT result = E_FAIL;
        CApartmentFilter* filter =
            CApartmentFilter::load(&makeFromScript, apartment, OSV_WIDE("bench.cks"), report, result);
        benchmark::DoNotOptimize(readText(filter));
        filter->Release();
    }
    state.SetBytesProcessed(state.iterations() * textUnits * static_cast<std::int64_t>(sizeof(WCHAR)));
}
BENCHMARK(BM_ApartmentFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

void emptyBody(void*) {}

void BM_ApartmentHandOver(benchmark::State& state)
{
    DApartmentThread thread;
    thread.start();
    GuardedFault fault;
    for (auto _ : state) benchmark::DoNotOptimize(thread.call(emptyBody, nullptr, fault, std::nullopt));
    thread.finish(std::nullopt);
}
BENCHMARK(BM_ApartmentHandOver)->UseRealTime();

}  // namespace
