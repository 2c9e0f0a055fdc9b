// How filters run in filter hosts, read from the environment when the
// library loads:
//   OSV_ISOLATE_FILTERS=1          filters run in hosts
//   OSV_FILTER_TIMEOUT_MS          bound of every call into a host (60000)
//   OSV_FILTER_HOST_DOCUMENTS      documents a host serves before it is replaced (1000)
//   OSV_FILTER_HOST_MEMORY_MB      a host's memory limit (1024)
//   OSV_FILTER_HOST_IDLE_MS        idle time after which a host ends (60000)
//   OSV_FILTER_HOST_SANDBOX=0      hosts run without their sandbox
//   OSV_TEST_FILTER_HOST           tests: the absolute path of another host program
// and the bounds of one document's conversion, in process and isolated:
//   OSV_DOCUMENT_TIMEOUT_MS        its whole time (300000), at least the call timeout
//   OSV_DOCUMENT_MAX_OUTPUT_MB     its output (4096)
// where 0 means no bound and a value that is not a number is ignored (and
// said so in the log, documentBoundWarnings).
// A leaf: the hosts, the pool and the process-wide switch all build on it.
#pragma once

#include <cstdint>

struct FilterIsolationSettings {
    bool enabled = false;
    std::uint32_t timeoutMs = 60000;
    std::uint32_t documentsPerHost = 1000;
    // A host that passes it ends in the call that did; one that has passed
    // half of it after a document is replaced before the next.
    std::uint64_t memoryLimitBytes = std::uint64_t(1024) << 20;
    std::uint32_t idleMs = 60000;
    // The host confines itself before it loads a filter (Linux), or is
    // started confined (Windows).
    bool sandbox = true;
    // Empty: the host beside the library.
    char hostProgram[1024] = {};
    // 0: no bound.
    std::uint32_t documentTimeoutMs = 300000;
    std::uint64_t documentMaxOutputMb = 4096;
    // The document settings that were not numbers and kept their defaults.
    bool documentTimeoutIgnored = false;
    bool documentMaxOutputIgnored = false;

    // The settings the environment gives.
    static FilterIsolationSettings fromEnvironment();
    // The hard limit the system holds a host to, for one call that allocates
    // without end: well above the limit, since the system counts address
    // space (Linux) or commit (Windows) that holds no data.
    std::uint64_t systemLimitBytes() const { return memoryLimitBytes * 2 + (std::uint64_t(1) << 30); }
    // A document's time bound: one call into a host may take the call
    // timeout, so the document gets at least that. 0: none.
    std::uint32_t documentTimeLimitMs() const
    {
        return documentTimeoutMs == 0 || documentTimeoutMs >= timeoutMs ? documentTimeoutMs : timeoutMs;
    }
    // A document's output bound in bytes; 0: none.
    std::uint64_t documentOutputLimitBytes() const { return documentMaxOutputMb << 20; }
};
