// What only Linux lets a test do to a filter host: leave a process of the
// filter's behind in the host's group, hand the host's pid to another
// process once the host was reaped elsewhere, and press Ctrl-C on the
// engine's process group while its hosts convert.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "converter/ScriptFilterInstalled.h"
#include "isolation/FilterIsolation.h"
#include "support/HostProcesses.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/ViewedDocument.h"

extern char** environ;

namespace {

void isolate(const char* program, std::uint32_t documents)
{
    FilterIsolationSettings settings;
    settings.enabled = true;
    settings.timeoutMs = OSV_HOSTILE_TEST_TIMEOUT_MS;
    settings.documentsPerHost = documents;
    std::strncpy(settings.hostProgram, program, sizeof settings.hostProgram - 1);
    configureFilterIsolation(settings);
}

// Whether the document at path opens.
bool opens(const std::string& path)
{
    return viewDocument(path).opened;
}

class HostileHostsPosix : public ::testing::Test {
protected:
    void TearDown() override { configureFilterIsolation(FilterIsolationSettings()); }

    ScratchFolder m_folder{"hostile-hosts-posix"};
    ScriptFilterInstalled m_filter;
};

TEST_F(HostileHostsPosix, WhatTheFilterStartedEndsWithItsHost)
{
    const std::string childFile = (m_folder.path() / "child").string();
    setenv("OSV_HOSTILE_CHILD_FILE", childFile.c_str(), 1);
    isolate(OSV_FORKING_HOST, 1);
    LogCapture log;
    EXPECT_TRUE(opens(m_folder.write("hangs.cks", "chunk text none\ntext one\nhang get-text\n")));
    EXPECT_EQ(countLines(log.messages(), "Filter host timed out after " +
                                             std::to_string(OSV_HOSTILE_TEST_TIMEOUT_MS) + " ms in GetText"),
              1);
    const std::uint32_t child = static_cast<std::uint32_t>(std::stoul(m_folder.read("child")));
    EXPECT_TRUE(waitForProcessEnd(child, 5000)) << "the filter's process " << child << " outlived its host";
    killProcess(child);
}

// A process that sleeps in a group of its own, whose pid is pid if the
// system hands that out next; 0 when it handed out another.
pid_t startWithPid(pid_t pid)
{
    std::ofstream("/proc/sys/kernel/ns_last_pid") << pid - 1;
    const pid_t decoy = fork();
    if (decoy == 0) {
        setpgid(0, 0);
        for (;;) pause();
    }
    if (decoy == pid) return decoy;
    kill(decoy, SIGKILL);
    return 0;
}

TEST_F(HostileHostsPosix, AHostReapedElsewhereNeverHasItsPidSignalled)
{
    if (!std::ofstream("/proc/sys/kernel/ns_last_pid")) GTEST_SKIP() << "no way to choose the next pid here";
    // An engine that ignores SIGCHLD: the system reaps its children itself.
    struct sigaction ignore, before;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGCHLD, &ignore, &before);
    isolate(OSV_REAL_HOST, 1000);
    const std::string script = m_folder.write("doc.cks", "chunk text none\ntext one\n");
    ASSERT_TRUE(opens(script));
    const std::vector<HostProcess> hosts = hostProcesses();
    ASSERT_EQ(hosts.size(), 1u);
    const pid_t host = static_cast<pid_t>(hosts[0].id);
    // Ended while idle and reaped at once; then its pid goes to a process
    // that leads a group of the same id.
    killProcess(hosts[0].id);
    ASSERT_TRUE(waitForProcessEnd(hosts[0].id, 5000));
    pid_t decoy = 0;
    for (int attempt = 0; attempt < 100 && decoy == 0; ++attempt) decoy = startWithPid(host);
    if (decoy == 0) {
        sigaction(SIGCHLD, &before, nullptr);
        GTEST_SKIP() << "other processes took pid " << host;
    }
    // The library finds the host ended when it hands it the next document,
    // and ends it for good.
    EXPECT_TRUE(opens(script));
    EXPECT_TRUE(processRuns(static_cast<std::uint32_t>(decoy))) << "pid " << decoy << " was signalled";
    kill(decoy, SIGKILL);
    waitForProcessEnd(static_cast<std::uint32_t>(decoy), 5000);
    sigaction(SIGCHLD, &before, nullptr);
}

TEST_F(HostileHostsPosix, CtrlCOnTheEnginesGroupLetsTheDocumentsInFlightConvert)
{
    // Each host takes 300 ms over a release: the documents in flight are
    // inside their hosts when the signal comes.
    const std::filesystem::path in = m_folder.path() / "in";
    std::filesystem::create_directories(in);
    for (int i = 0; i < 40; ++i)
        std::ofstream(in / ("d" + std::to_string(i) + ".cks"), std::ios::binary)
            << "chunk text none\ntext x\n";
    const std::filesystem::path report = m_folder.path() / "report.jsonl";
    std::vector<std::string> arguments = {
        OSV_OSVCONVERT, "--batch", in.string(), "-o",       (m_folder.path() / "out").string(),
        "-j",           "4",       "--isolate", "--report", report.string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    setenv("OSV_TEST_FILTER_HOST", OSV_HOSTILE_HOST, 1);
    setenv("OSV_HOSTILE_MODE", "slow-release", 1);
    setenv("OSV_HOSTILE_STEP_MS", "300", 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A group of its own, as a terminal's foreground job.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t engine = 0;
    const int spawned = posix_spawn(&engine, OSV_OSVCONVERT, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    unsetenv("OSV_TEST_FILTER_HOST");
    unsetenv("OSV_HOSTILE_MODE");
    ASSERT_EQ(spawned, 0);
    // Once the first documents are done, the next ones are in flight.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_folder.read("report.jsonl").empty() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(-engine, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(engine, &status, 0), engine);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string lines = m_folder.read("report.jsonl");
    std::size_t documents = 0, converted = 0;
    for (std::size_t at = 0; (at = lines.find("\"status\":\"", at)) != std::string::npos; ++at) {
        ++documents;
        converted += lines.compare(at, 20, "\"status\":\"converted\"") == 0;
    }
    // The first four and the four in flight at least; none of them crashed.
    EXPECT_GE(documents, 8u) << lines;
    EXPECT_LT(documents, 40u) << lines;
    EXPECT_EQ(converted, documents) << lines;
}

}  // namespace
