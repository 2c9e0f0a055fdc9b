#include "isolation/FilterIsolationSettings.h"

#include <cstdlib>
#include <cstring>

#include "text/DInlineString.h"

namespace {

// A whole positive number from the variable, or fallback.
std::uint64_t numberSetting(const char* name, std::uint64_t fallback, std::uint64_t largest)
{
    DString256 value;
    const char* text = value.getEnv(name);
    if (text == nullptr) return fallback;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text, &end, 10);
    if (end == text || *end != 0 || number == 0 || number > largest || text[0] == '-') return fallback;
    return number;
}

// A bound of the document's own: a whole number, 0 included, at most
// largest (a larger one is taken as largest); anything else keeps fallback
// and sets ignored. Unset or empty: fallback.
std::uint64_t boundSetting(const char* name, std::uint64_t fallback, std::uint64_t largest, bool& ignored)
{
    DString256 value;
    const char* text = value.getEnv(name);
    ignored = false;
    if (text == nullptr || text[0] == 0) return fallback;
    std::uint64_t number = 0;
    for (const char* c = text; *c != 0; ++c) {
        if (*c < '0' || *c > '9') {
            ignored = true;
            return fallback;
        }
        const std::uint64_t digit = static_cast<std::uint64_t>(*c - '0');
        number = number > (largest - digit) / 10 ? largest : number * 10 + digit;
    }
    return number;
}

// "/..." or "C:\..." and "\\server\...": a path that names its folder.
bool isFullPath(const char* path)
{
    const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    return path[0] == '/' || drive || (path[0] == '\\' && path[1] == '\\');
}

}  // namespace

FilterIsolationSettings FilterIsolationSettings::fromEnvironment()
{
    FilterIsolationSettings settings;
    DString256 value;
    const char* isolate = value.getEnv("OSV_ISOLATE_FILTERS");
    settings.enabled = isolate != nullptr && std::strcmp(isolate, "1") == 0;
    settings.timeoutMs =
        static_cast<std::uint32_t>(numberSetting("OSV_FILTER_TIMEOUT_MS", settings.timeoutMs, 0x7FFFFFFF));
    settings.documentsPerHost = static_cast<std::uint32_t>(
        numberSetting("OSV_FILTER_HOST_DOCUMENTS", settings.documentsPerHost, 0x7FFFFFFF));
    settings.memoryLimitBytes =
        numberSetting("OSV_FILTER_HOST_MEMORY_MB", settings.memoryLimitBytes >> 20, std::uint64_t(1) << 30)
        << 20;
    settings.idleMs =
        static_cast<std::uint32_t>(numberSetting("OSV_FILTER_HOST_IDLE_MS", settings.idleMs, 0x7FFFFFFF));
    const char* sandbox = value.getEnv("OSV_FILTER_HOST_SANDBOX");
    settings.sandbox = sandbox == nullptr || std::strcmp(sandbox, "0") != 0;
    settings.documentTimeoutMs = static_cast<std::uint32_t>(boundSetting(
        "OSV_DOCUMENT_TIMEOUT_MS", settings.documentTimeoutMs, 0x7FFFFFFF, settings.documentTimeoutIgnored));
    // Bytes of output fit a signed 64-bit count.
    settings.documentMaxOutputMb = boundSetting("OSV_DOCUMENT_MAX_OUTPUT_MB", settings.documentMaxOutputMb,
                                                (std::uint64_t(1) << 42), settings.documentMaxOutputIgnored);
    // Only a full path: the host is never searched for.
    DString256 program;
    const char* path = program.getEnv("OSV_TEST_FILTER_HOST");
    if (path != nullptr && isFullPath(path) && std::strlen(path) < sizeof settings.hostProgram)
        std::strcpy(settings.hostProgram, path);
    return settings;
}
