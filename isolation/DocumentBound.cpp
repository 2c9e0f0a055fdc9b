#include "isolation/DocumentBound.h"

#include "diag/DocumentOutcome.h"
#include "diag/Logging.h"
#include "text/DInlineString.h"

namespace {

thread_local DDocumentBound* currentBound = nullptr;

}  // namespace

void DDocumentBound::start(std::uint32_t timeLimitMs, std::uint64_t maxOutputBytes)
{
    start(GetTickCount64(), timeLimitMs, maxOutputBytes);
}

void DDocumentBound::start(ULONGLONG started, std::uint32_t timeLimitMs, std::uint64_t maxOutputBytes)
{
    m_started = started;
    m_deadline.set(timeLimitMs != 0 ? started + timeLimitMs : noDeadline);
    m_outputLimit = maxOutputBytes == 0 || maxOutputBytes > static_cast<std::uint64_t>(INT64_MAX)
                        ? INT64_MAX
                        : static_cast<std::int64_t>(maxOutputBytes);
    m_stopped = false;
}

void DDocumentBound::expire()
{
    m_deadline.bringForward();
}

bool DDocumentBound::deadlineReached() const
{
    const ULONGLONG tickMs = 20;
    return hasDeadline() && GetTickCount64() + tickMs >= m_deadline.at();
}

std::uint32_t DDocumentBound::millisecondsLeft() const
{
    const ULONGLONG deadline = m_deadline.at();
    if (deadline == noDeadline) return 0;
    const ULONGLONG now = GetTickCount64();
    if (now + 1 >= deadline) return 1;
    const ULONGLONG left = deadline - now;
    return left > INT32_MAX ? static_cast<std::uint32_t>(INT32_MAX) : static_cast<std::uint32_t>(left);
}

bool DDocumentBound::stop(std::int64_t outputBytes, const char* call)
{
    if (m_stopped) return true;
    m_stopped = true;
    const bool output = outputBytes >= m_outputLimit;
    // Every ask from now on comes here at once.
    m_outputLimit = 0;
    DString80 line;
    if (output) {
        line.append("Document stopped at ");
        line.appendInt64(outputBytes >> 20);
        line.append(" MiB of output: its output limit");
    } else {
        line.append("Document stopped after ");
        line.appendInt64(static_cast<std::int64_t>(GetTickCount64() - m_started));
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
