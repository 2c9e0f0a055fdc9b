// One document opened through the plug-in's callbacks and read block by
// block, as the engine drives a viewer.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/HostRecords.h"

class ViewerSession {
public:
    // The engine's block buffer, the figure the plug-in announces too.
    static constexpr std::int32_t blockCapacity = 32000;

    // Receives each block's bytes and progress (thousandths); false stops.
    using BlockSink = std::function<bool(const char* bytes, std::int32_t count, std::int32_t progress)>;

    explicit ViewerSession(const ViewerInfo& viewer) : m_viewer(viewer) {}
    ~ViewerSession();
    ViewerSession(const ViewerSession&) = delete;
    ViewerSession& operator=(const ViewerSession&) = delete;

    // makeViewer for the document; false when the plug-in declines it.
    bool open(const InputStreamRecord& input, std::int32_t outputFormat);
    // Every block until the plug-in answers count 0; false when the sink stopped.
    bool readAll(const BlockSink& sink);
    // The document information, in a complete record.
    DocInfoRecord info() const;

private:
    const ViewerInfo& m_viewer;
    void* m_handle = nullptr;
    std::vector<char> m_buffer;
};
