/*
 * Pairs each provoked crash with the text its report must show: a test label, the command's
 * wording, the crash kind with its code, and the expected description.
 */
#include "support/ExpectedFaults.h"

std::vector<ExpectedFault> expectedFaults()
{
    // The code after the kind is 0 unless the kind is raise. 0xE06D7363 is the code Visual C++
    // gives its own throws; raised directly it must be reported as foreign, while a real throw
    // must read "C++ exception".
    return {
        {"NullWrite", "null-write", {CrashKind::nullWrite, 0}, "EXCEPTION_ACCESS_VIOLATION (0xc0000005)"},
        {"StackOverflow",
         "stack-overflow",
         {CrashKind::stackOverflow, 0},
         "EXCEPTION_STACK_OVERFLOW (0xc00000fd)"},
        {"DivideByZero",
         "divide-by-zero",
         {CrashKind::divideByZero, 0},
         "EXCEPTION_INT_DIVIDE_BY_ZERO (0xc0000094)"},
        {"IllegalInstruction",
         "illegal-instruction",
         {CrashKind::illegalInstruction, 0},
         "EXCEPTION_ILLEGAL_INSTRUCTION (0xc000001d)"},
        {"RaisedException", "raise 0xe0000001", {CrashKind::raise, 0xE0000001}, "exception (0xe0000001)"},
        {"ForeignCxxException",
         "raise 0xe06d7363",
         {CrashKind::raise, 0xE06D7363},
         "foreign C++ exception (0xe06d7363)"},
        {"CxxThrow", "throw", {CrashKind::cxxThrow, 0}, "C++ exception"},
    };
}
