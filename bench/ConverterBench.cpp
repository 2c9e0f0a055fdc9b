// The whole converter on a large plain-text file: CFilterConverter over the
// built-in ".txt" filter, convert, then read all of the output, for the HTML
// code (0) and the UTF-8 code (107); and `iconv -f UTF-8 -t UTF-16LE` on the
// same file, in the same run, as the yardstick. Each run is a child process
// of its own (the converter ones re-run this program), so that its peak
// resident memory (ru_maxrss from wait4) is its own; the time is the child's
// whole life, measured the same way for all three, and compared by the
// median of the runs. Then, when valgrind is installed, each of the three
// once more under callgrind on the first S MiB of the same text, for the
// instructions per input byte, which a busy machine does not disturb. A
// figure, not a test: nothing is asserted.
//
//   osv_converter_bench [--repetitions N] [--mebibytes M] [--slice-mebibytes S]
//   osv_converter_bench --write-input FILE [--mebibytes M]   (the text alone, for a profiler)
//
// The input (M MiB, default 100; S default 4) is generated into a fresh
// temporary folder, which also takes the output spilled past 16 MiB, and is
// removed at the end.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/CFilterConverter.h"
#include "engine/HostRecords.h"

namespace {

// ---- the input -------------------------------------------------------------

// Words of ordinary prose; now and then a non-ASCII word (Latin letters
// with accents, the euro sign, a dash, typographic quotes, a little CJK) and,
// rarely, the markup characters that the HTML writer escapes.
const char* const plainWords[] = {
    "the",     "of",     "and",    "to",         "in",     "a",       "is",      "that",    "for",
    "it",      "as",     "was",    "with",       "be",     "by",      "on",      "not",     "he",
    "this",    "are",    "or",     "his",        "from",   "at",      "which",   "but",     "have",
    "an",      "had",    "they",   "you",        "were",   "their",   "one",     "all",     "we",
    "can",     "her",    "has",    "there",      "been",   "if",      "more",    "when",    "will",
    "would",   "who",    "so",     "no",         "report", "meeting", "garden",  "budget",  "committee",
    "members", "season", "plans",  "greenhouse", "seeds",  "weather", "council", "library", "morning",
    "evening", "letter", "answer", "water",      "summer", "winter",  "roses",   "tulips",  "treasurer",
    "vote",    "agreed", "later",
};
const char* const otherWords[] = {
    "caf\xC3\xA9",
    "na\xC3\xAFve",
    "M\xC3\xBCller",
    "Gr\xC3\xBC\xC3\x9F"
    "e",
    "\xC3\xA9t\xC3\xA9",
    "Z\xC3\xBCrich",
    "S\xC3\xA3o Paulo",
    "\xE2\x82\xAC"
    "12",
    "\xE2\x80\x94",
    "\xE2\x80\x9Cquoted\xE2\x80\x9D",
    "\xE6\x97\xA5\xE6\x9C\xAC",
    "2\xC2\xA0km",
};
const char* const markupWords[] = {"&", "<b>", "\"so-called\"", "x > y"};

template <std::size_t n>
constexpr std::uint32_t countOf(const char* const (&)[n])
{
    return static_cast<std::uint32_t>(n);
}

// A fixed sequence, so that every run converts the same text.
class Random {
public:
    std::uint32_t next(std::uint32_t below)
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<std::uint32_t>(m_state % below);
    }

private:
    std::uint64_t m_state = 0x9E3779B97F4A7C15ull;
};

// One paragraph: 3 to 7 sentences of 6 to 20 words, lines wrapped near 76
// columns, then an empty line.
void appendParagraph(std::string& out, Random& random)
{
    std::size_t column = 0;
    const std::uint32_t sentences = 3 + random.next(5);
    for (std::uint32_t s = 0; s < sentences; ++s) {
        const std::uint32_t length = 6 + random.next(15);
        for (std::uint32_t w = 0; w < length; ++w) {
            // About 1 word in 25 non-ASCII, 1 in 200 with markup characters.
            const std::uint32_t kind = random.next(200);
            std::string word = kind == 0  ? markupWords[random.next(countOf(markupWords))]
                               : kind < 9 ? otherWords[random.next(countOf(otherWords))]
                                          : plainWords[random.next(countOf(plainWords))];
            if (w == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
            if (random.next(2000) == 0) word += " \xF0\x9F\x8C\xB1";
            if (w + 1 == length) word += random.next(6) == 0 ? "?" : ".";
            else if (random.next(9) == 0) word += ",";
            if (column > 0 && column + 1 + word.size() > 76) {
                out += '\n';
                column = 0;
            } else if (column > 0) {
                out += ' ';
                ++column;
            }
            out += word;
            column += word.size();
        }
    }
    out += "\n\n";
}

// Writes exactly size bytes of text to path.
bool writeInput(const std::string& path, std::uint64_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    Random random;
    std::string block;
    std::uint64_t written = 0;
    while (written < size) {
        block.clear();
        while (block.size() < (1u << 20)) appendParagraph(block, random);
        if (written + block.size() > size) {
            // The end: no character is cut, and line ends fill up to the size.
            std::size_t keep = static_cast<std::size_t>(size - written);
            while (keep > 0 && (static_cast<unsigned char>(block[keep]) & 0xC0) == 0x80) --keep;
            block.resize(keep);
            block.resize(static_cast<std::size_t>(size - written), '\n');
        }
        for (std::size_t at = 0; at < block.size();) {
            const ssize_t n = write(fd, block.data() + at, block.size() - at);
            if (n <= 0) {
                close(fd);
                return false;
            }
            at += static_cast<std::size_t>(n);
        }
        written += block.size();
    }
    return close(fd) == 0;
}

// Reads the file once, so that every run finds it in the page cache.
void warmUp(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::vector<char> buffer(1 << 20);
    while (read(fd, buffer.data(), buffer.size()) > 0) {
    }
    close(fd);
}

// ---- a conversion, in the child ---------------------------------------------

void noSeek(void*, std::int32_t) {}
void noSeek64(void*, std::int64_t) {}
std::int32_t noRead(void*, void*, std::int32_t)
{
    return 0;
}

// Converts path to code, reads all of the output and prints its size.
int convertInChild(std::int32_t code, const char* path)
{
    // The built-in filter, whatever filter modules the environment names.
    unsetenv("OSV_FILTER_PATH");
    InputStreamRecord record;
    std::memset(&record, 0, sizeof record);
    struct stat status;
    if (stat(path, &status) != 0) return 2;
    record.fileName = path;
    record.sizeField = InputStreamRecord::completeSize;
    record.size32 = static_cast<std::int32_t>(std::min<std::int64_t>(status.st_size, INT32_MAX));
    record.size64 = status.st_size;
    record.seek = &noSeek;
    record.seek64 = &noSeek64;
    record.read = &noRead;
    std::uint64_t outputBytes = 0;
    {
        FileParsers::CFilterConverter converter(&record);
        if (!converter.isOpen()) return 3;
        converter.setOutputFormat(code);
        converter.convert();
        CReader* reader = converter.openOutputReader();
        std::vector<char> piece(1 << 16);
        for (std::int32_t n; (n = reader->read(piece.data(), static_cast<std::int64_t>(piece.size()))) > 0;)
            outputBytes += static_cast<std::uint64_t>(n);
    }
    std::printf("%llu\n", static_cast<unsigned long long>(outputBytes));
    return 0;
}

// ---- the runs, in the parent ------------------------------------------------

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    std::uint64_t outputBytes = 0;
    bool ok = false;
};

// Runs argv as a child (standard output to a pipe, or to /dev/null when
// discardOutput), timing it from the fork to its end.
Run spawn(const std::vector<std::string>& argv, bool discardOutput)
{
    Run run;
    int pipeEnds[2] = {-1, -1};
    if (!discardOutput && pipe2(pipeEnds, O_CLOEXEC) != 0) return run;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        const int out = discardOutput ? open("/dev/null", O_WRONLY) : pipeEnds[1];
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    std::string text;
    if (!discardOutput) {
        close(pipeEnds[1]);
        char piece[256];
        for (ssize_t n; (n = read(pipeEnds[0], piece, sizeof piece)) > 0;)
            text.append(piece, static_cast<std::size_t>(n));
        close(pipeEnds[0]);
    }
    int status = 0;
    rusage usage;
    std::memset(&usage, 0, sizeof usage);
    if (wait4(child, &status, 0, &usage) != child) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    run.outputBytes = std::strtoull(text.c_str(), nullptr, 10);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

struct Job {
    const char* label;
    std::vector<std::string> argv;
    bool discardOutput;
    std::vector<Run> runs;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The instructions that callgrind counts for argv, or -1 without valgrind.
double instructions(const std::string& folder, const std::vector<std::string>& argv)
{
    const std::string profile = folder + "/callgrind.out";
    std::vector<std::string> command = {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + profile};
    command.insert(command.end(), argv.begin(), argv.end());
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int savedError = dup(STDERR_FILENO);
    dup2(quiet, STDERR_FILENO);
    const Run run = spawn(command, true);
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    close(quiet);
    if (!run.ok) return -1;
    double total = -1;
    if (FILE* in = std::fopen(profile.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, in)) {
            if (std::strncmp(line, "totals:", 7) == 0) total = std::strtod(line + 7, nullptr);
        }
        std::fclose(in);
    }
    std::remove(profile.c_str());
    return total;
}

int runAll(const std::string& self, int repetitions, std::uint64_t mebibytes, std::uint64_t sliceMebibytes)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/osv-converter-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = pattern;
    // The children spill their output here too.
    setenv("TMPDIR", folder.c_str(), 1);
    const std::string input = folder + "/input.txt";
    const std::uint64_t size = mebibytes << 20;
    std::printf("input: %s, %llu bytes (%llu MiB) of generated UTF-8 text\n", input.c_str(),
                static_cast<unsigned long long>(size), static_cast<unsigned long long>(mebibytes));
    std::fflush(stdout);
    if (!writeInput(input, size)) {
        std::perror("writing the input");
        std::filesystem::remove_all(folder);
        return 1;
    }
    warmUp(input);

    const std::string slice = folder + "/slice.txt";
    const std::uint64_t sliceSize = std::min(sliceMebibytes, mebibytes) << 20;
    if (!writeInput(slice, sliceSize)) {
        std::perror("writing the slice");
        std::filesystem::remove_all(folder);
        return 1;
    }

    // The command of each job; its input comes last.
    std::vector<Job> jobs = {
        {"iconv UTF-8 -> UTF-16LE", {"iconv", "-f", "UTF-8", "-t", "UTF-16LE"}, true, {}},
        {"converter, code 0 (HTML)", {self, "--convert", "0"}, false, {}},
        {"converter, code 107 (UTF-8)", {self, "--convert", "107"}, false, {}},
    };
    auto on = [](std::vector<std::string> argv, const std::string& file) {
        argv.push_back(file);
        return argv;
    };
    const Run idle = spawn({self, "--idle"}, false);
    // Interleaved, so that a slower moment of the machine touches all alike.
    for (int r = 0; r < repetitions; ++r) {
        for (Job& job : jobs) {
            job.runs.push_back(spawn(on(job.argv, input), job.discardOutput));
            if (!job.runs.back().ok) {
                std::fprintf(stderr, "%s failed\n", job.label);
                std::filesystem::remove_all(folder);
                return 1;
            }
        }
    }
    std::vector<double> perByte;
    for (const Job& job : jobs) perByte.push_back(instructions(folder, on(job.argv, slice)) / sliceSize);
    std::filesystem::remove_all(folder);

    const double megabytes = static_cast<double>(size) / 1e6;
    std::vector<double> best, med;
    for (const Job& job : jobs) {
        std::vector<double> rates;
        for (const Run& run : job.runs) rates.push_back(megabytes / run.seconds);
        best.push_back(*std::max_element(rates.begin(), rates.end()));
        med.push_back(median(rates));
    }
    std::printf(
        "%d runs each, interleaved; MB = 10^6 bytes of input; time = the child process's whole life\n",
        repetitions);
    std::printf("%-28s %10s %10s %14s %14s %14s\n", "", "best MB/s", "med. MB/s", "time / iconv's",
                "output bytes", "peak RSS MiB");
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        long peak = 0;
        for (const Run& run : jobs[j].runs) peak = std::max(peak, run.peakKiB);
        char output[32] = "-";
        if (!jobs[j].discardOutput)
            std::snprintf(output, sizeof output, "%llu",
                          static_cast<unsigned long long>(jobs[j].runs[0].outputBytes));
        std::printf("%-28s %10.1f %10.1f %13.3fx %14s %14.1f\n", jobs[j].label, best[j], med[j],
                    med[0] / med[j], output, static_cast<double>(peak) / 1024.0);
    }
    if (perByte[0] > 0) {
        std::printf("instructions per input byte (callgrind, %llu MiB of the same text):\n",
                    static_cast<unsigned long long>(sliceSize >> 20));
        for (std::size_t j = 0; j < jobs.size(); ++j)
            std::printf("%-28s %10.1f %13.3fx\n", jobs[j].label, perByte[j], perByte[j] / perByte[0]);
    } else {
        std::printf("no valgrind: instructions per byte not measured\n");
    }
    std::printf("(an idle child of this program peaks at %.1f MiB)\n",
                static_cast<double>(idle.peakKiB) / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--convert") == 0) {
        return convertInChild(static_cast<std::int32_t>(std::strtol(argv[2], nullptr, 10)), argv[3]);
    }
    if (argc >= 3 && std::strcmp(argv[1], "--write-input") == 0) {
        const std::uint64_t mebibytes =
            argc == 5 && std::strcmp(argv[3], "--mebibytes") == 0 ? std::max(1, std::atoi(argv[4])) : 100;
        return writeInput(argv[2], mebibytes << 20) ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--idle") == 0) {
        std::printf("0\n");
        return 0;
    }
    int repetitions = 3;
    std::uint64_t mebibytes = 100;
    std::uint64_t sliceMebibytes = 4;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--repetitions") == 0) repetitions = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--mebibytes") == 0) mebibytes = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--slice-mebibytes") == 0)
            sliceMebibytes = std::max(1, std::atoi(argv[i + 1]));
        else {
            std::fprintf(stderr, "usage: %s [--repetitions N] [--mebibytes M] [--slice-mebibytes S]\n",
                         argv[0]);
            return 2;
        }
    }
    if (argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s [--repetitions N] [--mebibytes M] [--slice-mebibytes S]\n", argv[0]);
        return 2;
    }
    // /proc/self/exe: the children run this very program.
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    return runAll(error ? argv[0] : self, repetitions, mebibytes, sliceMebibytes);
}
