#include "ProgramRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <signal.h>

#include <cerrno>
#include <cstring>

#include "support/ScratchFolder.h"

extern char** environ;

namespace {

std::vector<std::string> environmentWith(const Settings& settings)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& setting : settings) replaced = replaced || text.rfind(setting.first + "=", 0) == 0;
        if (!replaced) environment.push_back(text);
    }
    for (const auto& setting : settings) {
        if (!setting.second.empty()) environment.push_back(setting.first + "=" + setting.second);
    }
    return environment;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

// Starts program with its standard output and error into the files; 0 when
// it cannot start (why in error).
pid_t spawn(const std::string& program, const std::vector<std::string>& arguments, const Settings& settings,
            const std::string& outPath, const std::string& errPath, std::string& error)
{
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = environmentWith(settings);
    std::vector<char*> argvPointers = pointersTo(argv);
    std::vector<char*> environmentPointers = pointersTo(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argvPointers.data(),
                                    environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) return child;
    error = "cannot start " + program + ": " + std::strerror(spawned);
    return 0;
}

int waitFor(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const Settings& settings)
{
    ScratchFolder folder("program-run");
    ProgramResult result;
    const pid_t child = spawn(program, arguments, settings, (folder.path() / "out").string(),
                              (folder.path() / "err").string(), result.err);
    if (child == 0) return result;
    const int status = waitFor(child);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = folder.read("out");
    result.err = folder.read("err");
    return result;
}

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const Settings& settings)
{
    std::string error;
    m_id = static_cast<std::uint32_t>(spawn(program, arguments, settings, "/dev/null", "/dev/null", error));
}

RunningProgram::~RunningProgram()
{
    kill();
}

bool RunningProgram::kill()
{
    if (m_id == 0 || m_ended) return false;
    m_ended = true;
    const bool running = waitpid(static_cast<pid_t>(m_id), nullptr, WNOHANG) == 0;
    if (running) ::kill(static_cast<pid_t>(m_id), SIGKILL);
    if (running) waitFor(static_cast<pid_t>(m_id));
    return running;
}
