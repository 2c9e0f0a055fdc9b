// osvconvert --batch where only Linux lets a test do it: a signal in the
// middle of a run, symbolic links and pipes in the tree, links planted in
// the output folder (and swapped in while the batch runs), and file names
// that hold line ends.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BatchTree.h"
#include "ProgramRun.h"
#include "converter/ScriptFilterInstalled.h"
#include "support/ScratchFolder.h"

extern char** environ;

namespace {

using batchtree::readFile;

constexpr int exitInterrupted = 130;
constexpr int exitSomeFailed = 7;
const char bodyScript[] = "chunk text eop\ntext Here.\n";

std::size_t countFiles(const fs::path& folder, const std::string& ending)
{
    std::size_t count = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() >= ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            ++count;
    }
    return count;
}

// Every file (and link) under a folder, relative.
std::set<std::string> filesUnder(const fs::path& folder)
{
    std::set<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (!it->is_directory()) found.insert(fs::relative(it->path(), folder).string());
    return found;
}

class OsvconvertBatchPosix : public ::testing::Test {
protected:
    ProgramResult batch(std::vector<std::string> arguments) const
    {
        const std::vector<std::string> head = {"--batch", m_in.string(), "-o", m_out.string()};
        arguments.insert(arguments.begin(), head.begin(), head.end());
        return runProgram(OSV_OSVCONVERT, arguments);
    }

    void write(const fs::path& path, const std::string& content) const
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    std::map<std::string, nlohmann::json> report(const fs::path& file) const
    {
        return batchtree::reportLines(file);
    }

    ScratchFolder m_folder{"osvconvert-batch-posix"};
    ScriptFilterInstalled m_filter;
    fs::path m_in = m_folder.path() / "in";
    fs::path m_out = m_folder.path() / "out";
};

class OsvconvertBatchSignal : public OsvconvertBatchPosix, public ::testing::WithParamInterface<int> {};

TEST_P(OsvconvertBatchSignal, StopsAfterTheDocumentsInFlightAndPrintsTheSummary)
{
    // Enough documents that the run is still going when the signal comes.
    const std::size_t documents = 3000;
    const std::string script = "chunk text eop\ntext/repeat=2000 Some words.\\s\n";
    for (std::size_t i = 0; i < documents; ++i) {
        const fs::path folder = m_in / ("f" + std::to_string(i % 10));
        fs::create_directories(folder);
        std::ofstream(folder / ("d" + std::to_string(i) + ".cks"), std::ios::binary) << script;
    }
    const fs::path reportFile = m_folder.path() / "report.jsonl";
    const fs::path errFile = m_folder.path() / "err";
    std::vector<std::string> argv = {OSV_OSVCONVERT,     "--batch", m_in.string(), "-o",
                                     m_out.string(),     "-j",      "2",           "--report",
                                     reportFile.string()};
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, OSV_OSVCONVERT, &actions, nullptr, pointers.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The signal once the first outputs are there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (countFiles(m_out, ".html") < 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kill(child, GetParam());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), exitInterrupted);

    const std::size_t converted = countFiles(m_out, ".html");
    EXPECT_GE(converted, 5u);
    EXPECT_LT(converted, documents);
    EXPECT_EQ(countFiles(m_out, ".osvconvert-part"), 0u);
    EXPECT_EQ(countFiles(m_out, ".partial"), 0u);
    // Every output there is whole, and the report has a line for each.
    const std::string expected = runProgram(OSV_OSVCONVERT, {(m_in / "f0" / "d0.cks").string()}).out;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_out)) {
        if (!entry.is_regular_file()) continue;
        EXPECT_TRUE(readFile(entry.path()) == expected) << entry.path();
    }
    const std::string report = readFile(reportFile);
    EXPECT_EQ(static_cast<std::size_t>(std::count(report.begin(), report.end(), '\n')), converted);
    const std::string err = readFile(errFile);
    const std::string head = "osvconvert: interrupted after " + std::to_string(converted) + " of " +
                             std::to_string(documents) + " documents\n  converted    " +
                             std::to_string(converted) + "\n";
    EXPECT_EQ(err.substr(0, head.size()), head) << err;
    EXPECT_NE(err.find("\n  not started  " + std::to_string(documents - converted) + "\n"), std::string::npos)
        << err;
}

INSTANTIATE_TEST_SUITE_P(Signals, OsvconvertBatchSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "Interrupt" : "Terminate");
                         });

TEST_F(OsvconvertBatchPosix, SymbolicLinksAndPipesAreNeitherFollowedNorRead)
{
    fs::create_directories(m_in / "real");
    std::ofstream(m_in / "real" / "doc.cks", std::ios::binary) << "chunk text eop\ntext Here.\n";
    fs::create_symlink(m_in / "real" / "doc.cks", m_in / "link.cks");
    fs::create_directory_symlink(m_in / "real", m_in / "linked");
    fs::create_directory_symlink(m_in, m_in / "real" / "loop");
    ASSERT_EQ(mkfifo((m_in / "pipe.cks").c_str(), 0600), 0);
    const fs::path reportFile = m_folder.path() / "report.jsonl";
    const ProgramResult result = runProgram(
        OSV_OSVCONVERT, {"--batch", m_in.string(), "-o", m_out.string(), "--report", reportFile.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string report = readFile(reportFile);
    EXPECT_EQ(report.rfind("{\"path\":\"real/doc.cks\",\"status\":\"converted\",", 0), 0u) << report;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
    EXPECT_EQ(result.err.rfind("osvconvert: 1 documents\n  converted    1\n", 0), 0u) << result.err;
}

TEST_F(OsvconvertBatchPosix, LinksPlantedInTheOutputFolderAreNeverFollowed)
{
    write(m_in / "a.cks", bodyScript);
    write(m_in / "sub" / "b.cks", bodyScript);
    write(m_in / "fresh.cks", bodyScript);
    const fs::path elsewhere = m_folder.path() / "elsewhere";
    const fs::path victim = m_folder.path() / "victim.txt";
    const fs::path newer = m_folder.path() / "newer.txt";
    fs::create_directories(elsewhere);
    write(victim, "the victim's own bytes");
    write(newer, "newer than its source");
    fs::create_directories(m_out);
    // A sub-folder, a final name, the temporary name of earlier versions,
    // and a final name that --skip-existing would take as fresh if it
    // followed the link.
    fs::create_directory_symlink(elsewhere, m_out / "sub");
    fs::create_symlink(victim, m_out / "a.cks.html");
    fs::create_symlink(victim, m_out / "a.cks.html.osvconvert-part");
    fs::last_write_time(newer, fs::last_write_time(m_in / "fresh.cks") + std::chrono::hours(1));
    fs::create_symlink(newer, m_out / "fresh.cks.html");

    const fs::path reportFile = m_folder.path() / "report.jsonl";
    const ProgramResult result = batch({"--skip-existing", "--report", reportFile.string()});
    EXPECT_EQ(result.status, exitSomeFailed) << result.err;
    const auto lines = report(reportFile);
    EXPECT_EQ(lines.at("sub/b.cks")["status"], "failed");
    EXPECT_EQ(lines.at("sub/b.cks")["error"],
              "cannot create the folder " + (m_out / "sub").string() + ": a symbolic link");
    EXPECT_EQ(lines.at("a.cks")["status"], "converted");
    EXPECT_EQ(lines.at("fresh.cks")["status"], "converted");
    EXPECT_NE(result.err.find("    sub/b.cks: cannot create the folder " + (m_out / "sub").string() +
                              ": a symbolic link\n"),
              std::string::npos)
        << result.err;

    // The links at final names were replaced by the outputs; what they named is as it was.
    EXPECT_EQ(readFile(victim), "the victim's own bytes");
    EXPECT_EQ(readFile(newer), "newer than its source");
    EXPECT_TRUE(filesUnder(elsewhere).empty());
    for (const char* name : {"a.cks.html", "fresh.cks.html"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_out / name))) << name;
        EXPECT_NE(readFile(m_out / name).find("Here."), std::string::npos) << name;
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(m_out / "sub")));
}

TEST_F(OsvconvertBatchPosix, NothingLandsOutsideTheOutputFolderWhileItsFoldersAreSwappedForLinks)
{
    const int folders = 200;
    const int perFolder = 5;
    for (int f = 0; f < folders; ++f)
        for (int d = 0; d < perFolder; ++d)
            write(m_in / ("f" + std::to_string(f)) / ("d" + std::to_string(d) + ".cks"), bodyScript);
    const fs::path elsewhere = m_folder.path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(m_out);

    // Swaps each folder of OUT_DIR for a link to elsewhere and back, again
    // and again, while the batch runs: one atomic exchange each way, so the
    // name is never missing.
    std::atomic<bool> running{true};
    std::atomic<std::size_t> swaps{0};
    std::thread swapper([&] {
        while (running) {
            for (int f = 0; f < folders && running; ++f) {
                const std::string folder = (m_out / ("f" + std::to_string(f))).string();
                const std::string link = (m_out / (".link-f" + std::to_string(f))).string();
                symlink(elsewhere.c_str(), link.c_str());
                if (renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) != 0)
                    continue;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
                ++swaps;
            }
        }
        for (int f = 0; f < folders; ++f) unlink((m_out / (".link-f" + std::to_string(f))).c_str());
    });
    const fs::path reportFile = m_folder.path() / "report.jsonl";
    const ProgramResult result = batch({"-j", "4", "--report", reportFile.string()});
    running = false;
    swapper.join();
    EXPECT_TRUE(result.status == 0 || result.status == exitSomeFailed) << result.err;
    EXPECT_GT(swaps.load(), 10u);

    const std::set<std::string> strays = filesUnder(elsewhere);
    EXPECT_TRUE(strays.empty()) << *strays.begin();
    // Every document landed in the folder it was written to, inside OUT_DIR
    // whatever its name then, or failed for the link in its place.
    const auto lines = report(reportFile);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(folders * perFolder));
    std::size_t converted = 0;
    for (const auto& line : lines) {
        if (line.second["status"] == "converted") {
            ++converted;
            continue;
        }
        EXPECT_EQ(line.second["status"], "failed") << line.first;
        EXPECT_NE(line.second["error"].get<std::string>().find("a symbolic link"), std::string::npos)
            << line.second.dump();
    }
    EXPECT_GT(converted, 0u);
    EXPECT_EQ(filesUnder(m_out).size(), converted);
}

TEST_F(OsvconvertBatchPosix, AnOutputFolderReachedThroughALinkIsLeftOutOfTheInputByIdentity)
{
    write(m_in / "a.cks", bodyScript);
    fs::create_directories(m_in / "converted");
    const fs::path link = m_folder.path() / "to-converted";
    fs::create_directory_symlink(m_in / "converted", link);
    m_out = link;
    ASSERT_EQ(batch({}).status, 0);
    const fs::path reportFile = m_folder.path() / "again.jsonl";
    ASSERT_EQ(batch({"--report", reportFile.string()}).status, 0);
    const auto lines = report(reportFile);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.count("a.cks"), 1u);
    EXPECT_TRUE(fs::exists(m_in / "converted" / "a.cks.html"));
}

TEST_F(OsvconvertBatchPosix, FileNamesThatHoldLineEndsChangeNoStatus)
{
    const std::vector<std::string> names = {"x\nGetChunk crashed: SIGSEGV.cks",
                                            "y\rFilter host timed out after 5 ms in GetText.cks",
                                            "z\r\nOpen returned E_NOINTERFACE(0x80004002).cks",
                                            "w\nIFilter::Init returned E_FAIL(0x80004005).cks"};
    for (const std::string& name : names) write(m_in / name, bodyScript);
    write(m_in / "bad\nOpen returned E_NOINTERFACE(0x80004002).cks", "not a directive\n");
    const fs::path reportFile = m_folder.path() / "report.jsonl";
    const ProgramResult result = batch({"--log", "--report", reportFile.string()});
    EXPECT_EQ(result.status, exitSomeFailed) << result.err;
    const auto lines = report(reportFile);
    for (const std::string& name : names) {
        EXPECT_EQ(lines.at(name)["status"], "converted") << name;
        const ProgramResult single = runProgram(OSV_OSVCONVERT, {"--log", (m_in / name).string()});
        EXPECT_EQ(single.status, 0) << single.err;
    }
    // A refusal stays a failure, not "no filter", whatever its name says.
    EXPECT_EQ(lines.at("bad\nOpen returned E_NOINTERFACE(0x80004002).cks")["status"], "failed");
    // The summary writes the name's line end escaped: one line per document.
    EXPECT_NE(result.err.find("\n    bad\\x0AOpen returned E_NOINTERFACE(0x80004002).cks: Open returned "
                              "FILTER_E_UNKNOWNFORMAT(0x8004170c)\n"),
              std::string::npos)
        << result.err;
    const ProgramResult refused =
        runProgram(OSV_OSVCONVERT, {(m_in / "bad\nOpen returned E_NOINTERFACE(0x80004002).cks").string()});
    EXPECT_EQ(refused.status, 8);
    EXPECT_EQ(refused.err, "osvconvert: cannot convert " + m_in.string() +
                               "/bad\\x0AOpen returned E_NOINTERFACE(0x80004002).cks: Open returned "
                               "FILTER_E_UNKNOWNFORMAT(0x8004170c)\n");
}

}  // namespace
