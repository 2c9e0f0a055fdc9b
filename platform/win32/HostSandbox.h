// Windows only: the sandbox a filter host starts in, set up by the library
// from outside. A restricted token at low integrity, so that the host can
// neither open the engine's process nor write where the engine's user can;
// a temporary folder of its own with a low label, named to the host by TMP
// and TEMP; job limits of one active process (no child processes) and
// every UI restriction, beside the kill-on-close and memory limit of the
// host's job (HostProcess.cpp). The folder goes when the host has ended.
#pragma once

#include <string>
#include <vector>

#include "PlatformSurface.h"

class DHostSandbox {
public:
    DHostSandbox() = default;
    // Closes the token and removes the temporary folder.
    ~DHostSandbox();

    DHostSandbox(const DHostSandbox&) = delete;
    DHostSandbox& operator=(const DHostSandbox&) = delete;

    // The token, the folder and the environment; false when one could not
    // be made, error says why.
    bool prepare(std::string& error);
    // Adds the sandbox's limits to the host's job.
    bool confine(HANDLE job, std::string& error);

    HANDLE token() const { return m_token; }
    // The engine's environment with TMP and TEMP naming the folder.
    void* environment() { return m_environment.data(); }
    // Removes what the host left in its folder, and the folder: files and
    // links directly in it (a link itself, never its target), empty
    // folders; a folder with contents stays, as a concurrent host could
    // swap one of its folders for a link between a look and a deletion.
    void removeFolder();

private:
    HANDLE m_token = nullptr;
    std::wstring m_folder;
    std::vector<wchar_t> m_environment;
};
