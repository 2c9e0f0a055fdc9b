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
    // Only a full path: the host is never searched for.
    DString256 program;
    const char* path = program.getEnv("OSV_TEST_FILTER_HOST");
    if (path != nullptr && isFullPath(path) && std::strlen(path) < sizeof settings.hostProgram)
        std::strcpy(settings.hostProgram, path);
    return settings;
}
