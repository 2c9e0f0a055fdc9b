// Filters in filter hosts against filters in process, in one run on one
// machine: 1 KiB text documents per second (makeViewer, every block read,
// destroyed, one after another on one thread) and MB/s of input on one
// 100 MiB text document, for HTML output, through the built-in ".txt"
// filter; the ratios isolated / in process, and those of hosts in their
// sandbox / without it. A figure, not a test.
//
//   osv_isolation_bench [--seconds S] [--mebibytes M] [--repetitions N]
//
// Both are measured in N turns (S seconds of small documents, one large
// document, in process, isolated, isolated without the sandbox); the figures are the medians of the
// turns and of each turn's ratio. The host is the osvfilterhost beside
// this program; each turn's first host starts before its clock runs. Inputs are generated
// into a fresh temporary folder, removed at the end.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "isolation/FilterIsolation.h"
#include "plugin/CFileParserBase.h"
#include "engine/HostRecords.h"
#include "plugin/PluginEntry.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lines of ordinary prose in paragraphs, about size bytes.
std::string prose(std::size_t size)
{
    static const char* const words[] = {"the",     "garden", "committee", "agreed", "to",     "plant",
                                        "roses",   "and",    "tulips",    "in",     "spring", "while",
                                        "members", "of",     "council",   "voted",  "later",  "on"};
    std::string text;
    text.reserve(size + 128);
    std::uint32_t state = 12345;
    while (text.size() < size) {
        for (int line = 0; line < 6 && text.size() < size; ++line) {
            for (int w = 0; w < 12; ++w) {
                state = state * 1103515245u + 12345u;
                text += words[(state >> 16) % (sizeof words / sizeof words[0])];
                text += w == 11 ? ".\n" : " ";
            }
        }
        text += "\n";
    }
    text.resize(size);
    return text;
}

// Converts the file once: the output bytes, or -1 when it did not open.
std::int64_t convert(const std::string& path, std::int64_t size, std::vector<char>& buffer)
{
    InputStreamRecord input;
    std::memset(&input, 0, sizeof input);
    input.fileName = path.c_str();
    input.size32 = static_cast<std::int32_t>(std::min<std::int64_t>(size, INT32_MAX));
    input.size64 = size;
    input.sizeField = InputStreamRecord::completeSize;
    ViewerRequest request;
    std::memset(&request, 0, sizeof request);
    request.input = &input;
    request.outputFormat = 0;
    void* handle = makeViewer(&request);
    if (handle == nullptr) return -1;
    std::int64_t bytes = 0;
    for (;;) {
        BlockRecord block;
        std::memset(&block, 0, sizeof block);
        block.capacity = static_cast<std::int32_t>(buffer.size());
        block.buffer = buffer.data();
        viewerRead(handle, &block);
        if (block.count <= 0) break;
        bytes += block.count;
    }
    viewerDestroy(handle);
    return bytes;
}

// The other settings come from the environment, as the library reads them
// (OSV_FILTER_HOST_DOCUMENTS, say).
void isolate(bool on, bool sandbox = true)
{
    FilterIsolationSettings settings = FilterIsolationSettings::fromEnvironment();
    settings.enabled = on;
    settings.sandbox = sandbox;
    configureFilterIsolation(settings);
}

double documentsPerSecond(const std::string& small, double seconds, std::vector<char>& buffer)
{
    const auto start = Clock::now();
    const auto until = start + std::chrono::duration<double>(seconds);
    std::int64_t documents = 0;
    while (Clock::now() < until) {
        convert(small, 1024, buffer);
        ++documents;
    }
    return documents / std::chrono::duration<double>(Clock::now() - start).count();
}

double megabytesPerSecond(const std::string& large, std::int64_t largeSize, std::vector<char>& buffer)
{
    const auto begun = Clock::now();
    convert(large, largeSize, buffer);
    return largeSize / 1e6 / std::chrono::duration<double>(Clock::now() - begun).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void row(const char* label, const std::vector<double>& base, const std::vector<double>& other)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < base.size(); ++i) ratios.push_back(other[i] / base[i]);
    std::printf("%-30s %12.1f %12.1f %8.3f\n", label, median(base), median(other), median(ratios));
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 0.5;
    std::int64_t mebibytes = 100;
    int repetitions = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seconds") seconds = std::atof(argv[i + 1]);
        else if (option == "--mebibytes") mebibytes = std::atoll(argv[i + 1]);
        else if (option == "--repetitions") repetitions = std::atoi(argv[i + 1]);
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("osv-isolation-bench-" + std::to_string(std::rand()));
    std::filesystem::create_directories(folder);
    const std::string small = (folder / "small.txt").string();
    const std::string large = (folder / "large.txt").string();
    const std::int64_t largeSize = mebibytes << 20;
    std::ofstream(small, std::ios::binary) << prose(1024);
    std::ofstream(large, std::ios::binary) << prose(static_cast<std::size_t>(largeSize));

    // In turns, so that both see the same load of a shared machine; medians
    // of the turns, and of the ratios of each turn.
    std::vector<char> buffer(32000);
    for (bool isolated : {false, true}) {
        isolate(isolated);
        if (convert(small, 1024, buffer) < 0 || convert(large, largeSize, buffer) < 0) {
            std::fprintf(stderr, "osv_isolation_bench: a document did not open\n");
            return 1;
        }
    }
    std::vector<double> smallIn, smallIsolated, largeIn, largeIsolated, smallOpen, largeOpen;
    for (int turn = 0; turn < repetitions; ++turn) {
        isolate(false);
        smallIn.push_back(documentsPerSecond(small, seconds, buffer));
        largeIn.push_back(megabytesPerSecond(large, largeSize, buffer));
        // Hosts in their sandbox and without it (OSV_FILTER_HOST_SANDBOX=0),
        // first one then the other in turn, so that neither always follows
        // the in-process run.
        const bool sandboxFirst = turn % 2 == 0;
        for (bool sandbox : {sandboxFirst, !sandboxFirst}) {
            isolate(true, sandbox);
            // A host started before the clock runs, as one waits in the pool.
            convert(small, 1024, buffer);
            (sandbox ? smallIsolated : smallOpen).push_back(documentsPerSecond(small, seconds, buffer));
            (sandbox ? largeIsolated : largeOpen).push_back(megabytesPerSecond(large, largeSize, buffer));
        }
    }
    isolate(false);
    std::filesystem::remove_all(folder);

    const std::string largeLabel = std::to_string(mebibytes) + " MiB document, MB/s";
    std::printf("%-30s %12s %12s %8s\n", "", "in process", "isolated", "ratio");
    row("1 KiB documents per second", smallIn, smallIsolated);
    row(largeLabel.c_str(), largeIn, largeIsolated);
    std::printf("%-30s %12s %12s %8s\n", "", "no sandbox", "sandbox", "ratio");
    row("1 KiB documents per second", smallOpen, smallIsolated);
    row(largeLabel.c_str(), largeOpen, largeIsolated);
    return 0;
}
