// Where osvconvert writes: standard output, standard error or a file it
// creates. Bytes go out unchanged, on every system.
#pragma once

#include <cstddef>
#include <string>

#include "platform/Platform.h"

class TextOutput {
public:
    TextOutput() = default;
    ~TextOutput();
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    // which: STD_OUTPUT_HANDLE or STD_ERROR_HANDLE; the handle stays open.
    bool useStandard(DWORD which, const std::string& name);
    // path: UTF-8; an existing file is replaced.
    bool create(const std::string& path);

    bool write(const std::string& text) { return write(text.data(), text.size()); }
    bool write(const char* data, std::size_t count);
    // A terminal that a person watches.
    bool isConsole() const;
    // Why the last open or write failed, one line.
    const std::string& error() const { return m_error; }

private:
    bool fail(const char* doing, DWORD error);

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    bool m_owned = false;
    std::string m_name;
    std::string m_error;
};
