// Raised by a DFile whose throwOnError setting is on.
#pragma once

#include <cstdint>
#include <exception>

#include "text/NumberText.h"

class DFileException : public std::exception {
public:
    // The message is the file's error report, cut to fit.
    DFileException(std::int64_t code, const char* message) : m_code(code)
    {
        copyText(m_message, message, sizeof m_message);
    }

    // The Win32 error code.
    std::int64_t code() const { return m_code; }
    const char* message() const { return m_message; }
    const char* what() const noexcept override { return m_message; }

private:
    std::int64_t m_code;
    char m_message[1024];
};
