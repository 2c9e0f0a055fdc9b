// osvconvert --batch where only Linux lets a test do it: a signal in the
// middle of a run, and symbolic links and pipes in the tree.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "converter/ScriptFilterInstalled.h"
#include "support/ScratchFolder.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int exitInterrupted = 130;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

class OsvconvertBatchPosix : public ::testing::Test {
protected:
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

}  // namespace
