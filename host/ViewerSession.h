// One document opened through the plug-in's callbacks and read block by
// block, as the engine drives a viewer, with how the document went.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/HostRecords.h"
#include "host/DocumentLog.h"
#include "host/DocumentVerdict.h"
#include "host/LogLines.h"
#include "host/PluginLibrary.h"

class ViewerSession {
public:
    // The engine's block buffer, the figure the plug-in announces too.
    static constexpr std::int32_t blockCapacity = 32000;

    // Receives each block's bytes and progress (thousandths); false stops.
    using BlockSink = std::function<bool(const char* bytes, std::int32_t count, std::int32_t progress)>;

    // For a library without osvDocumentOutcome the calling thread's log
    // lines count as this document's while the session lives: its debug
    // log must be on, with takeLogLine (LogLines.h).
    explicit ViewerSession(const PluginLibrary& plugin);
    ~ViewerSession();
    ViewerSession(const ViewerSession&) = delete;
    ViewerSession& operator=(const ViewerSession&) = delete;

    // makeViewer for the document; false when the plug-in declines it.
    bool open(const InputStreamRecord& input, std::int32_t outputFormat);
    // How the document went, known once open has returned: the whole text
    // is converted in makeViewer.
    const DocumentVerdict& verdict() const { return m_verdict; }
    // Every block until the plug-in answers count 0; false when the sink stopped.
    bool readAll(const BlockSink& sink);
    // The document information, in a complete record.
    DocInfoRecord info() const;

private:
    const PluginLibrary& m_plugin;
    const ViewerInfo& m_viewer;
    DocumentLog m_log;
    DocumentLogScope m_logScope;
    void* m_handle = nullptr;
    DocumentVerdict m_verdict;
    std::unique_ptr<char[]> m_buffer;
};
