// Throughput of the UTF-16 to UTF-8 and UTF-8 to UTF-16 string conversions
// on 1 MiB of text: all ASCII (the byte-copy path) and mixed (the converter);
// and of the text kernels of each vector path.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "text/DString.h"
#include "text/DWideString.h"
#include "text/TextKernels.h"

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

// The text kernels of each vector path the processor has, on pieces of
// about 1500 bytes (what the chunk loop converts at once) of ASCII, German,
// Cyrillic and CJK words drawn by a generator of fixed seed, 256 pieces in
// turn so that no branch predictor learns them: bytes of UTF-8 a second.
const char* const kernelWords[][2] = {
    {"ascii", "the quick brown fox jumps over a lazy dog and then some more words of text"},
    {"latin",
     "f\xC3\xBCr Stra\xC3\x9F"
     "e und Gr\xC3\xB6\xC3\x9F"
     "e das M\xC3\xA4"
     "dchen lief nach Hause zur\xC3\xBC"
     "ck"},
    {"cyrillic",
     "\xD0\xB3\xD0\xBE\xD1\x81\xD1\x83\xD0\xB4\xD0\xB0\xD1\x80\xD1\x81\xD1\x82\xD0\xB2\xD0\xBE "
     "\xD1\x80\xD0\xB0\xD0\xB7\xD0\xB2\xD0\xB8\xD1\x82\xD0\xB8\xD0\xB5 \xD0\xBC\xD0\xB8\xD1\x80 "
     "\xD0\xB8 \xD1\x87\xD0\xB5\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB5\xD0\xBA"},
    {"cjk",
     "\xE6\x97\xA5 \xE6\x9C\xAC\xE8\xAA\x9E \xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82 \xE4\xB8\xAD\xE6\x96\x87 "
     "\xE5\xAD\x97"},
};

constexpr std::size_t kernelPieces = 256;

// Pieces of whole words (blanks between them) from the list.
std::vector<std::string> kernelTexts(const char* list)
{
    std::vector<std::string> words;
    const std::string all = list;
    for (std::size_t at = 0; at < all.size();) {
        std::size_t end = all.find(' ', at);
        if (end == std::string::npos) end = all.size();
        words.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    std::vector<std::string> pieces(kernelPieces);
    std::uint32_t seed = 29;
    for (std::string& piece : pieces) {
        while (piece.size() < 1500) {
            seed = seed * 1103515245u + 12345u;
            piece += words[(seed >> 16) % words.size()];
            if (words.size() > 4 || (seed >> 8) % 3 == 0) piece += ' ';
        }
    }
    return pieces;
}

std::size_t totalBytes(const std::vector<std::string>& pieces)
{
    std::size_t n = 0;
    for (const std::string& piece : pieces) n += piece.size();
    return n;
}

void kernelUtf8Check(benchmark::State& state, VectorPath path, const std::vector<std::string>& pieces)
{
    const TextKernels& kernels = textKernels(path);
    for (auto _ : state) {
        for (const std::string& piece : pieces)
            benchmark::DoNotOptimize(
                kernels.wellFormedUtf8Length(piece.data(), piece.size(), stopAtLineFeed | stopAtC1));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(pieces)));
}

void kernelUtf8ToUtf16(benchmark::State& state, VectorPath path, const std::vector<std::string>& pieces)
{
    const TextKernels& kernels = textKernels(path);
    std::vector<std::uint16_t> out(2000);
    for (auto _ : state) {
        for (const std::string& piece : pieces)
            benchmark::DoNotOptimize(kernels.utf8ToUtf16(piece.data(), piece.size(), out.data()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(pieces)));
}

void kernelUtf16ToUtf8(benchmark::State& state, VectorPath path, const std::vector<std::string>& pieces)
{
    const TextKernels& kernels = textKernels(path);
    std::vector<std::vector<std::uint16_t>> units;
    for (const std::string& piece : pieces) {
        std::vector<std::uint16_t> converted(piece.size());
        converted.resize(kernels.utf8ToUtf16(piece.data(), piece.size(), converted.data()));
        units.push_back(converted);
    }
    std::vector<char> out(6000);
    for (auto _ : state) {
        for (const std::vector<std::uint16_t>& piece : units)
            benchmark::DoNotOptimize(kernels.utf16ToUtf8(piece.data(), piece.size(), out.data()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(pieces)));
}

const int kernelBenchmarks = [] {
    for (VectorPath path : {VectorPath::scalar, VectorPath::sse2, VectorPath::avx2}) {
        if (!processorHas(path)) continue;
        for (const auto& words : kernelWords) {
            const std::vector<std::string> text = kernelTexts(words[1]);
            const std::string suffix = std::string("/") + vectorPathName(path) + "/" + words[0];
            benchmark::RegisterBenchmark(("kernelUtf8Check" + suffix).c_str(), kernelUtf8Check, path, text);
            benchmark::RegisterBenchmark(("kernelUtf8ToUtf16" + suffix).c_str(), kernelUtf8ToUtf16, path,
                                         text);
            benchmark::RegisterBenchmark(("kernelUtf16ToUtf8" + suffix).c_str(), kernelUtf16ToUtf8, path,
                                         text);
        }
    }
    return 0;
}();

}  // namespace
