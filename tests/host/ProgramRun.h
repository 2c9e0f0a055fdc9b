// Runs a program as a child process and catches what it writes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ProgramResult {
    // The exit status; 128 + the signal when a signal ended the program.
    int status = -1;
    std::string out;
    std::string err;
};

using Settings = std::vector<std::pair<std::string, std::string>>;

// The program runs with this process's environment plus settings (an empty
// value removes the variable).
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const Settings& settings = {});

// A program started and left to run, its output thrown away, until it is
// killed from outside as an administrator would: SIGKILL on Linux,
// TerminateProcess on Windows.
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const Settings& settings = {});
    // Kills it when it still runs.
    ~RunningProgram();

    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return m_id != 0; }
    std::uint32_t id() const { return m_id; }
    // Kills it and waits for its end; false when it had ended already.
    bool kill();

private:
    std::uint32_t m_id = 0;
    // The process handle on Windows.
    std::uintptr_t m_process = 0;
    bool m_ended = false;
};
