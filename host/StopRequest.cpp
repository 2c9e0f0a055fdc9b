/*
 * Turns console control events into one flag shared by the whole process.
 */
#include "host/StopRequest.h"

std::atomic<bool> StopRequest::s_requested{false};

StopRequest::StopRequest()
{
    // Cleared before the handler goes in, so an early event is not wiped.
    s_requested.store(false);
    m_installed = SetConsoleCtrlHandler(&onControl, TRUE) != FALSE;
}

StopRequest::~StopRequest()
{
    if (m_installed) SetConsoleCtrlHandler(&onControl, FALSE);
}

BOOL WINAPI StopRequest::onControl(DWORD)
{
    s_requested.store(true);
    return TRUE;
}
