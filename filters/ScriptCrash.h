// The chunk-script filter's faults on purpose ("crash" lines, README.md), for
// testing how callers contain a filter that crashes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class CrashKind {
    none,
    nullWrite,           // a write through a null pointer
    stackOverflow,       // recursion without end
    divideByZero,        // an integer division by zero
    illegalInstruction,  // an undefined instruction
    raise,               // the platform's non-C++ exception: a structured exception or a signal
    cxxThrow,            // a C++ exception
    handled,             // a null write that the filter catches itself, then goes on
    hang,                // sleeps for ever
    leak,                // allocates and fills memory it never frees, then goes on
};

struct CrashDirective {
    CrashKind kind = CrashKind::none;
    // For raise: the exception code (Windows) or the signal number (Linux);
    // for leak: the MiB.
    std::uint32_t code = 0;
};

// The kind from the words at index at on ("null-write", "raise <code>" ...);
// false when they name none.
bool parseCrashDirective(const std::vector<std::string>& words, std::size_t at, CrashDirective& crash);

// Carries the directive out: faults as it says, or for "handled" faults,
// catches the fault and returns; hangs; or leaks and returns.
void crashAsScripted(const CrashDirective& crash);

// Raises code as the platform's non-C++ exception: RaiseException on
// Windows, the signal of that number on Linux.
void raiseForeignException(std::uint32_t code);
