// Ctrl-C, Ctrl-Break, a closed console or a request to end the program,
// taken as a request to stop while the object lives: whoever does the work
// asks requested() between documents and stops after those in flight.
#pragma once

#include <atomic>

#include "platform/Platform.h"

class StopRequest {
public:
    StopRequest();
    ~StopRequest();
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;

    bool requested() const { return s_requested.load(); }

private:
    // Runs in a signal's context on Linux: it only sets the flag.
    static BOOL WINAPI onControl(DWORD event);

    static std::atomic<bool> s_requested;
    bool m_installed = false;
};
