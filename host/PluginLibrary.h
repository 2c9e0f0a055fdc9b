// The plug-in library, loaded by path the way the engine loads it, and the
// viewer description its entry point fills in.
#pragma once

#include <string>

#include "engine/DocumentOutcomeRecord.h"
#include "engine/HostRecords.h"
#include "platform/Platform.h"

class PluginLibrary {
public:
    // path: UTF-8. Loads the library and asks it for viewer 0.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Loaded, the entry point found, and viewer 0 described.
    bool isLoaded() const { return m_error.empty(); }
    // Why it is not loaded, one line; empty when it is.
    const std::string& error() const { return m_error; }
    const ViewerInfo& info() const { return m_info; }
    MakeViewerInfoFunction entry() const { return m_entry; }
    // osvDocumentOutcome, or null for a library older than it.
    DocumentOutcomeFunction outcomeFunction() const { return m_outcome; }
    // Another export of the library by its exported name, or null.
    FARPROC find(const char* name) const;
    // The version the library file carries ("0.1.0"), or empty.
    std::string version() const;
    // The build stamp of the viewer description, as far as it is text.
    std::string buildStamp() const;
    // Hands the plug-in's debug log a line function (null: none), which the
    // log calls on the thread that logs each line.
    void setDebugLog(void (*lineFunction)(const char* line)) const;

private:
    void load(const std::string& path);

    HMODULE m_module = nullptr;
    MakeViewerInfoFunction m_entry = nullptr;
    DocumentOutcomeFunction m_outcome = nullptr;
    ViewerInfo m_info{};
    std::string m_error;
};
