/*
 * Parses the two isolation options into a struct, one argument per call, and later turns that
 * struct into environment variables. A true result means only that the option was recognised, so
 * the caller must look at the error text as well.
 */
#include "host/FilterIsolationOptions.h"

#include <cstdlib>

#include "platform/Platform.h"

bool takeFilterIsolationOption(const std::string& name, const std::string* inlineValue,
                               const std::string* nextArgument, bool& usedNext,
                               FilterIsolationOptions& options, std::string& error)
{
    usedNext = false;
    if (name == "--isolate") {
        if (inlineValue != nullptr) error = "--isolate takes no value";
        options.isolate = true;
        return true;
    }
    if (name != "--timeout") return false;
    const std::string* value = inlineValue;
    if (value == nullptr) {
        if (nextArgument == nullptr) {
            error = "--timeout needs a value";
            return true;
        }
        value = nextArgument;
        // Tells the caller to step over the next argument, even when its value is then refused
        // below.
        usedNext = true;
    }
    char* end = nullptr;
    const unsigned long long milliseconds = std::strtoull(value->c_str(), &end, 10);
    // strtoull would accept leading blanks and a sign, hence the test for a first digit. The end
    // test refuses "100ms", and an overflowing number comes back as the largest value, which the
    // upper limit refuses.
    if (value->empty() || (*value)[0] < '0' || (*value)[0] > '9' || *end != 0 || milliseconds == 0 ||
        milliseconds > 0x7FFFFFFF) {
        error = "--timeout needs a number of milliseconds from 1 to 2147483647, not \"" + *value + "\"";
        return true;
    }
    options.timeoutMs = static_cast<std::uint32_t>(milliseconds);
    return true;
}

void applyFilterIsolationOptions(const FilterIsolationOptions& options)
{
    if (options.isolate) _putenv_s("OSV_ISOLATE_FILTERS", "1");
    if (options.timeoutMs != 0) _putenv_s("OSV_FILTER_TIMEOUT_MS", std::to_string(options.timeoutMs).c_str());
}
