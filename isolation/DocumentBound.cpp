#include "isolation/DocumentBound.h"

#include "diag/DocumentOutcome.h"
#include "diag/Logging.h"
#include "text/DInlineString.h"

namespace {

thread_local DDocumentBound* currentBound = nullptr;

}  // namespace

void DDocumentBound::start(std::uint32_t timeLimitMs, std::uint64_t maxOutputBytes)
{
    start(Clock::now(), timeLimitMs, maxOutputBytes);
}

void DDocumentBound::start(Clock::time_point started, std::uint32_t timeLimitMs, std::uint64_t maxOutputBytes)
{
    m_started = started;
    m_timed = timeLimitMs != 0;
    m_deadline = m_timed ? started + std::chrono::milliseconds(timeLimitMs) : Clock::time_point::max();
    m_outputLimit = maxOutputBytes == 0 || maxOutputBytes > static_cast<std::uint64_t>(INT64_MAX)
                        ? INT64_MAX
                        : static_cast<std::int64_t>(maxOutputBytes);
    m_stopped = false;
}

std::uint32_t DDocumentBound::millisecondsLeft() const
{
    if (!m_timed) return 0;
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(m_deadline - Clock::now()).count();
    if (left <= 0) return 1;
    const std::int64_t ms = (left + 999) / 1000;
    return ms > INT32_MAX ? static_cast<std::uint32_t>(INT32_MAX) : static_cast<std::uint32_t>(ms);
}

bool DDocumentBound::stop(std::int64_t outputBytes, const char* call)
{
    if (m_stopped) return true;
    m_stopped = true;
    DString80 line;
    if (outputBytes >= m_outputLimit) {
        line.append("Document stopped at ");
        line.appendInt64(outputBytes >> 20);
        line.append(" MiB of output: its output limit");
    } else {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_started);
        line.append("Document stopped after ");
        line.appendInt64(static_cast<std::int64_t>(elapsed.count()));
        line.append(" ms: its time limit");
    }
    logLine(line.text());
    noteOutcome(OutcomeStatus::stopped, call, S_OK, nullptr, line.text());
    return true;
}

DocumentBoundScope::DocumentBoundScope(DDocumentBound* bound) : m_previous(currentBound)
{
    currentBound = bound;
}

DocumentBoundScope::~DocumentBoundScope()
{
    currentBound = m_previous;
}

DDocumentBound* currentDocumentBound()
{
    return currentBound;
}
