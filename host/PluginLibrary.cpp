#include "host/PluginLibrary.h"

#include <algorithm>

#include "platform/ModuleVersion.h"
#include "text/DWideString.h"

PluginLibrary::PluginLibrary(const std::string& path)
{
    load(path);
}

PluginLibrary::~PluginLibrary()
{
    if (m_module != nullptr) FreeLibrary(m_module);
}

void PluginLibrary::load(const std::string& path)
{
    DWideString widePath;
    widePath.assignUtf8(path.c_str(), static_cast<int>(path.size()));
    m_module = LoadLibraryW(widePath.text());
    if (m_module == nullptr) {
        m_error =
            "cannot load the plug-in library " + path + " (error " + std::to_string(GetLastError()) + ")";
        return;
    }
    // Cast back to the entry point's own type, as every caller of GetProcAddress does.
    FARPROC found = GetProcAddress(m_module, "oslMakeViewerInfo");
    m_entry = reinterpret_cast<MakeViewerInfoFunction>(reinterpret_cast<void (*)()>(found));
    if (m_entry == nullptr) {
        m_error = path + " is not a plug-in library: it has no oslMakeViewerInfo";
        return;
    }
    m_outcome = reinterpret_cast<DocumentOutcomeFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(m_module, "osvDocumentOutcome")));
    const std::int32_t status = m_entry(0, &m_info);
    if (status != 0 || m_info.makeViewerFn == nullptr) {
        m_error = path + ": oslMakeViewerInfo(0) answered " + std::to_string(status) +
                  " without a make-viewer callback";
    }
}

FARPROC PluginLibrary::find(const char* name) const
{
    return m_module != nullptr ? GetProcAddress(m_module, name) : nullptr;
}

std::string PluginLibrary::version() const
{
    return m_module != nullptr ? moduleVersion(m_module) : std::string();
}

std::string PluginLibrary::buildStamp() const
{
    // A library of another make may leave the field without its NUL.
    const char* stamp = m_info.buildStamp;
    return std::string(stamp, std::find(stamp, stamp + sizeof m_info.buildStamp, '\0'));
}

void PluginLibrary::setDebugLog(void (*lineFunction)(const char* line)) const
{
    // The engine's record for the log: its first 8 bytes hold the line function.
    struct DebugLogRecord {
        void (*lineFunction)(const char* line);
    };
    const DebugLogRecord record = {lineFunction};
    m_info.debugLogFn(&record);
}
