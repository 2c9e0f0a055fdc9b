// The filter hosts this process started, for tests that count them: none
// may stay a zombie, none may outlive what it served.
#pragma once

#include <cstdint>
#include <vector>

struct HostProcess {
    std::uint32_t id;
    bool zombie;  // ended but not reaped (Linux)
};

// The osvfilterhost processes whose parent is parentId (this process by default).
std::vector<HostProcess> hostProcesses(std::uint32_t parentId = 0);
// Whether the process id still runs (a zombie does not).
bool processRuns(std::uint32_t id);
// Ends the process id from outside, as an administrator would.
void killProcess(std::uint32_t id);
// How the library describes a host that killProcess ended: "signal SIGKILL".
const char* killedHostEnd();
// Waits up to timeoutMs for the process to end; true when it did.
bool waitForProcessEnd(std::uint32_t id, int timeoutMs);
