// Collects what the debug log sends to the host's line function.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "diag/Logging.h"

class LogCapture {
public:
    // Installs the capture as the host callback of the current log.
    LogCapture();
    // Removes it again (the log is then off unless a file keeps it on).
    ~LogCapture();

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    // The lines without thread number, indentation and line end.
    std::vector<std::string> messages() const;
    void clear();

    // The host callback itself, for logs other than the current one.
    static void receive(const char* line);
};

// How many lines equal line.
int countLines(const std::vector<std::string>& lines, const std::string& line);
// The index of the first line equal to line, or -1.
int indexOf(const std::vector<std::string>& lines, const std::string& line);
