/*
 * Takes every permission from a file for the lifetime of the object and then restores its earlier
 * mode, provided that permission checks are on and the change succeeded.
 */
#include "DocumentLock.h"

#include <sys/stat.h>

#include "support/posix/PermissionChecks.h"

struct DocumentLock::State {
    std::string path;
    mode_t mode = 0;
    bool held = false;
    PermissionChecks checks;
};

DocumentLock::DocumentLock(const std::string& path) : m_state(new State)
{
    m_state->path = path;
    struct stat status;
    // The lock stays unheld here, so the destructor leaves the path alone.
    if (stat(path.c_str(), &status) != 0) return;
    m_state->mode = status.st_mode & 07777;
    // The mode is saved first, and the file is touched only if permission checks are on.
    m_state->held = m_state->checks.isOn() && chmod(path.c_str(), 0) == 0;
}

DocumentLock::~DocumentLock()
{
    if (m_state->held) chmod(m_state->path.c_str(), m_state->mode);
}

bool DocumentLock::isHeld() const
{
    return m_state->held;
}

const char* DocumentLock::openResult()
{
    return "STG_E_ACCESSDENIED(0x80030005)";
}
