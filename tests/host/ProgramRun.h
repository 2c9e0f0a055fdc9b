// Runs a program as a child process and catches what it writes.
#pragma once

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
