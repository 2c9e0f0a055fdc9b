#include "support/HostProcesses.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct ProcessStat {
    bool found = false;
    std::string name;
    char state = '?';
    std::uint32_t parent = 0;
};

// /proc/<id>/stat: "id (name) state parent ..."; the name may hold blanks.
ProcessStat statOf(std::uint32_t id)
{
    ProcessStat stat;
    std::ifstream in("/proc/" + std::to_string(id) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return stat;
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return stat;
    stat.name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 1));
    rest >> stat.state >> stat.parent;
    stat.found = true;
    return stat;
}

}  // namespace

std::vector<HostProcess> hostProcesses(std::uint32_t parentId)
{
    if (parentId == 0) parentId = static_cast<std::uint32_t>(getpid());
    std::vector<HostProcess> found;
    DIR* folder = opendir("/proc");
    if (folder == nullptr) return found;
    while (const dirent* entry = readdir(folder)) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != 0) continue;
        const ProcessStat stat = statOf(static_cast<std::uint32_t>(id));
        if (stat.found && stat.parent == parentId && stat.name == "osvfilterhost")
            found.push_back({static_cast<std::uint32_t>(id), stat.state == 'Z'});
    }
    closedir(folder);
    return found;
}

bool processRuns(std::uint32_t id)
{
    const ProcessStat stat = statOf(id);
    return stat.found && stat.state != 'Z' && stat.state != 'X';
}

void killProcess(std::uint32_t id)
{
    kill(static_cast<pid_t>(id), SIGKILL);
}

bool waitForProcessEnd(std::uint32_t id, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (processRuns(id)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

const char* killedHostEnd()
{
    return "signal SIGKILL";
}
