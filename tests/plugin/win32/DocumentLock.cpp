#include "DocumentLock.h"

#include "platform/Platform.h"
#include "text/DWideString.h"

struct DocumentLock::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

DocumentLock::DocumentLock(const std::string& path) : m_state(new State)
{
    DWideString wide;
    wide.assignUtf8(path.c_str(), static_cast<int>(path.size()));
    m_state->handle = CreateFileW(wide.text(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

DocumentLock::~DocumentLock()
{
    if (m_state->handle != INVALID_HANDLE_VALUE) CloseHandle(m_state->handle);
}

bool DocumentLock::isHeld() const
{
    return m_state->handle != INVALID_HANDLE_VALUE;
}

// A sharing violation, which has no name among the result codes the log knows.
const char* DocumentLock::openResult()
{
    return "Unknown(0x80070020)";
}
