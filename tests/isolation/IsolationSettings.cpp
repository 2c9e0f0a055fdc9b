// The isolated tests' settings, in the environment before the library loads
// (at its first use in a test).
#include "platform/Platform.h"

namespace {

const bool isolationSet = [] {
    _putenv_s("OSV_ISOLATE_FILTERS", "1");
    _putenv_s("OSV_FILTER_TIMEOUT_MS", OSV_ISOLATED_TEST_TIMEOUT_MS);
    return true;
}();

}  // namespace
