// Characters per second through writeChar of the HTML, RTF and UTF-8 writers
// into a memory sink, on ASCII and on mixed text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "io/CWriterToMem.h"
#include "writers/CHtmlTextWriter.h"
#include "writers/CRtfTextWriter.h"
#include "writers/CUtf8TextWriter.h"

namespace {

constexpr std::size_t textUnits = 1 << 18;

// Repeats the sample until it reaches textUnits, then cuts the excess: 38 ASCII units need 6899
// copies, 262162 units, of which the last 18 go.
std::basic_string<WCHAR> text(bool mixed)
{
    const std::basic_string<WCHAR> ascii = OSV_WIDE("The quick brown fox & the <lazy> dog. ");
    // No character here lies above U+FFFF, so the cut cannot part a surrogate pair.
    const std::basic_string<WCHAR> other =
        OSV_WIDE("Caf\u00e9 \u20ac5 \u201cquoted\u201d \u4e2d\u6587 & <b> ");
    std::basic_string<WCHAR> out;
    while (out.size() < textUnits) out += mixed ? other : ascii;
    out.resize(textUnits);
    return out;
}

template <typename Writer>
void writeChars(benchmark::State& state, bool mixed)
{
    const std::basic_string<WCHAR> units = text(mixed);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from an empty sink, built off the clock. The writer is declared
        // after the sink it points to, so it is destroyed first; both destructions are timed.
        auto sink = std::make_unique<CWriterToMem>();
        Writer writer;
        writer.setSink(sink.get());
        state.ResumeTiming();
        // One call per unit; CConversionFormatter sends passing runs through writeRun, which this
        // does not measure.
        for (WCHAR c : units) writer.writeChar(c);
        benchmark::DoNotOptimize(sink->store().size());
    }
    // Counts input units, not output bytes, so the rates of different formats compare.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * units.size()));
}

void html(benchmark::State& state, bool mixed)
{
    writeChars<CHtmlTextWriter>(state, mixed);
}

void rtf(benchmark::State& state, bool mixed)
{
    writeChars<CRtfTextWriter>(state, mixed);
}

void utf8(benchmark::State& state, bool mixed)
{
    writeChars<CUtf8TextWriter>(state, mixed);
}

// Registered as html/ascii; the last argument becomes mixed.
BENCHMARK_CAPTURE(html, ascii, false);
BENCHMARK_CAPTURE(html, mixed, true);
BENCHMARK_CAPTURE(rtf, ascii, false);
BENCHMARK_CAPTURE(rtf, mixed, true);
BENCHMARK_CAPTURE(utf8, ascii, false);
BENCHMARK_CAPTURE(utf8, mixed, true);

}  // namespace
