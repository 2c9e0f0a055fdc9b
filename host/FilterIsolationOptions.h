// --isolate and --timeout MS of the programs that drive the library: they
// set the environment the library reads when it loads (OSV_ISOLATE_FILTERS,
// OSV_FILTER_TIMEOUT_MS), so they must be applied before it is loaded.
#pragma once

#include <cstdint>
#include <string>

struct FilterIsolationOptions {
    bool isolate = false;
    // 0: the library's default.
    std::uint32_t timeoutMs = 0;
};

// Takes the option at index when it is one of these ("--timeout" with its
// value, inline or in the next argument): true when it was, error set when
// it is malformed.
bool takeFilterIsolationOption(const std::string& name, const std::string* inlineValue,
                               const std::string* nextArgument, bool& usedNext,
                               FilterIsolationOptions& options, std::string& error);
// Sets the environment for the library about to be loaded.
void applyFilterIsolationOptions(const FilterIsolationOptions& options);
