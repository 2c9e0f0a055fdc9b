// A host ends with the engine's process: osvconvert, killed while its host
// hangs in a filter, leaves no host behind (the parent-death signal).
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "converter/ScriptFilterInstalled.h"
#include "support/HostProcesses.h"
#include "support/ScratchFolder.h"

// POSIX leaves this declaration to the program; passing it on gives the engine this test's
// environment.
extern char** environ;

namespace {

TEST(EngineEnd, LeavesNoHostBehind)
{
    ScriptFilterInstalled filter;
    ScratchFolder folder("engine-end");
    const std::string script = folder.write("hang.cks", "chunk text none\ntext one\nhang get-text\n");
    // With a timeout of ten minutes, the host cannot have ended through its own call timeout
    // within this test's waits.
    std::vector<std::string> arguments = {
        OSV_OSVCONVERT, "--isolate", "--timeout", "600000", "-o", (folder.path() / "out").string(), script};
    std::vector<char*> argv;
    // These pointers lead into the strings of arguments, which must stay unchanged until the
    // spawn; the null added after them ends the list.
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    pid_t engine = 0;
    ASSERT_EQ(posix_spawn(&engine, OSV_OSVCONVERT, nullptr, nullptr, argv.data(), environ), 0);
    std::vector<HostProcess> hosts;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The host appears some time after the spawn, so its children are polled, for at most 30
    // seconds.
    while ((hosts = hostProcesses(static_cast<std::uint32_t>(engine))).empty() &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(hosts.size(), 1u);
    // SIGKILL cannot be caught, so the engine gets no chance to stop its host itself.
    kill(engine, SIGKILL);
    int status = 0;
    // Reaps the engine, so that it does not stay a zombie of the test.
    ASSERT_EQ(waitpid(engine, &status, 0), engine);
    EXPECT_TRUE(waitForProcessEnd(hosts[0].id, 10000)) << "host " << hosts[0].id << " outlived its engine";
}

}  // namespace
