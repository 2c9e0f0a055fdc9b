// The bounded tests' settings, in the environment before the library loads
// (at its first use in a test): a document's time bound of
// OSV_BOUND_TEST_MS (the call timeout the same, so that it is not raised),
// 2 MiB of output, and filters in hosts when OSV_BOUND_TEST_ISOLATED is "1".
#include "platform/Platform.h"

namespace {

const bool boundsSet = [] {
    _putenv_s("OSV_DOCUMENT_TIMEOUT_MS", OSV_BOUND_TEST_MS);
    _putenv_s("OSV_FILTER_TIMEOUT_MS", OSV_BOUND_TEST_MS);
    _putenv_s("OSV_DOCUMENT_MAX_OUTPUT_MB", "2");
    _putenv_s("OSV_ISOLATE_FILTERS", OSV_BOUND_TEST_ISOLATED);
    return true;
}();

}  // namespace
