// A scripted crash run under the fault guard.
#pragma once

#include <string>

#include "filters/ScriptCrash.h"
#include "platform/FaultGuard.h"

// The fault's name, or "" when the call returned.
inline std::string faultOf(const CrashDirective& crash)
{
    GuardedFault fault;
    auto call = [&] { crashAsScripted(crash); };
    return runGuarded(call, fault) ? std::string() : std::string(fault.name);
}
