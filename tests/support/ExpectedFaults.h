// The chunk-script filter's faults on this platform, each with the name the
// fault guard gives it: the same directives, but names (and the codes that
// "raise" takes) differ between Linux and Windows.
#pragma once

#include <string>
#include <vector>

#include "filters/ScriptCrash.h"

struct ExpectedFault {
    std::string label;      // for test names: "NullWrite"
    std::string directive;  // after "crash <call> ": "null-write", "raise 7"
    CrashDirective crash;
    std::string name;  // "SIGSEGV", "EXCEPTION_ACCESS_VIOLATION (0xc0000005)"
};

std::vector<ExpectedFault> expectedFaults();
