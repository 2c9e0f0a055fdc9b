// Throughput of the UTF-16 to UTF-8 and UTF-8 to UTF-16 string conversions
// on 1 MiB of text: all ASCII (the byte-copy path) and mixed (the converter).
#include <benchmark/benchmark.h>

#include <string>

#include "text/DString.h"
#include "text/DWideString.h"

namespace {

// Builds 1 MiB of repeated text in one encoding, before timing starts, then converts the whole of
// it once per iteration into an output object that lives across iterations. Rates count input
// bytes, so the two directions are not per character: 1 MiB of ASCII is half as many characters in
// UTF-16 as in UTF-8.
constexpr std::size_t textBytes = 1 << 20;

std::basic_string<WCHAR> wideText(bool mixed)
{
    // Mixed: one accented letter, one euro sign and one emoji pair among ASCII words.
    const std::basic_string<WCHAR> ascii = OSV_WIDE("The quick brown fox jumps. ");
    const std::basic_string<WCHAR> other = OSV_WIDE("Caf\u00e9 \u20ac5 \U0001F600 jumps. ");
    std::basic_string<WCHAR> text;
    while (text.size() * sizeof(WCHAR) < textBytes) text += mixed ? other : ascii;
    text.resize(textBytes / sizeof(WCHAR));
    // The resize can cut an emoji pair in half. A high surrogate left at the end becomes 'x',
    // which keeps the length and leaves well-formed UTF-16.
    if (mixed && (text.back() & 0xFC00) == 0xD800) text.back() = 'x';
    return text;
}

std::string utf8Text(bool mixed)
{
    const std::string ascii = "The quick brown fox jumps. ";
    // The literal is split before the 5 because a hex escape would otherwise take it as another
    // digit.
    const std::string other =
        "Caf\xC3\xA9 \xE2\x82\xAC"
        "5 \xF0\x9F\x98\x80 jumps. ";
    std::string text;
    while (text.size() < textBytes) text += mixed ? other : ascii;
    text.resize(textBytes);
    // Drops trailing non-ASCII bytes, whole characters included: a cut ending in E2 82 loses both,
    // so the text may end slightly under 1 MiB.
    while ((static_cast<unsigned char>(text.back()) & 0xC0) == 0x80 ||
           static_cast<unsigned char>(text.back()) >= 0xC0)
        text.pop_back();
    return text;
}

void assignUtf16(benchmark::State& state, bool mixed)
{
    const std::basic_string<WCHAR> text = wideText(mixed);
    DString out(1023);
    for (auto _ : state) {
        out.assignUtf16(text.c_str(), static_cast<std::int64_t>(text.size()));
        benchmark::DoNotOptimize(out.text());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * sizeof(WCHAR)));
}

void assignUtf8(benchmark::State& state, bool mixed)
{
    const std::string text = utf8Text(mixed);
    DWideString out;
    for (auto _ : state) {
        out.assignUtf8(text.c_str(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(out.text());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(assignUtf16, ascii, false);
BENCHMARK_CAPTURE(assignUtf16, mixed, true);
BENCHMARK_CAPTURE(assignUtf8, ascii, false);
BENCHMARK_CAPTURE(assignUtf8, mixed, true);

}  // namespace
