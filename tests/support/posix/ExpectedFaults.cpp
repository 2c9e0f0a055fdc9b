#include "support/ExpectedFaults.h"

#include <signal.h>

std::vector<ExpectedFault> expectedFaults()
{
    return {
        {"NullWrite", "null-write", {CrashKind::nullWrite, 0}, "SIGSEGV"},
        {"StackOverflow", "stack-overflow", {CrashKind::stackOverflow, 0}, "SIGSEGV"},
        {"DivideByZero", "divide-by-zero", {CrashKind::divideByZero, 0}, "SIGFPE"},
        {"IllegalInstruction", "illegal-instruction", {CrashKind::illegalInstruction, 0}, "SIGILL"},
        {"RaisedSigbus", "raise 7", {CrashKind::raise, SIGBUS}, "SIGBUS"},
        {"CxxThrow", "throw", {CrashKind::cxxThrow, 0}, "C++ exception"},
    };
}
