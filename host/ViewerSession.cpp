#include "host/ViewerSession.h"

#include <cstring>
#include <memory>

ViewerSession::ViewerSession(const PluginLibrary& plugin)
    : m_plugin(plugin),
      m_viewer(plugin.info()),
      m_logScope(plugin.outcomeFunction() == nullptr ? &m_log : nullptr)
{
}

ViewerSession::~ViewerSession()
{
    // Destroyed while its lines still count as the document's.
    if (m_handle != nullptr) m_viewer.destroyFn(m_handle);
}

bool ViewerSession::open(const InputStreamRecord& input, std::int32_t outputFormat)
{
    ViewerRequest request;
    std::memset(&request, 0, sizeof request);
    request.input = &input;
    request.outputFormat = outputFormat;
    m_handle = m_viewer.makeViewerFn(&request);
    const bool opened = m_handle != nullptr;
    const DocumentOutcomeFunction outcome = m_plugin.outcomeFunction();
    if (outcome != nullptr) {
        // For a null handle the thread's last decline, which is this one:
        // asked before this thread opens anything else.
        DocumentOutcomeRecord record;
        std::memset(&record, 0, sizeof record);
        m_verdict = verdictOf(outcome(m_handle, &record, sizeof record), record);
    } else {
        m_verdict.status = m_log.status(opened);
        m_verdict.reason = m_log.explanation(opened);
    }
    return opened;
}

bool ViewerSession::readAll(const BlockSink& sink)
{
    // The plug-in writes what it hands over into the session's buffer. Not
    // one a thread: in the Windows build a thread_local buffer's destructor
    // faulted at the end of a batch worker's thread.
    if (m_buffer == nullptr) m_buffer.reset(new char[blockCapacity]);
    char* const buffer = m_buffer.get();
    while (true) {
        BlockRecord block;
        std::memset(&block, 0, sizeof block);
        block.capacity = blockCapacity;
        block.buffer = buffer;
        m_viewer.readFn(m_handle, &block);
        if (block.count <= 0) return true;
        // A count beyond the buffer cannot be believed; the buffer is all there is.
        const std::int32_t count = block.count < blockCapacity ? block.count : blockCapacity;
        if (!sink(buffer, count, block.progress)) return false;
    }
}

DocInfoRecord ViewerSession::info() const
{
    DocInfoRecord info;
    std::memset(&info, 0, sizeof info);
    info.sizeField = DocInfoRecord::completeSize;
    m_viewer.infoFn(m_handle, &info);
    return info;
}
