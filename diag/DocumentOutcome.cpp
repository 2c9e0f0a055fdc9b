#include "diag/DocumentOutcome.h"

#include <cstring>

#include "diag/ResultCodes.h"
#include "text/DInlineString.h"

namespace {

thread_local DDocumentOutcome* currentOutcome = nullptr;

// Copies text into room bytes, cut before a character that does not fit
// whole; C0 controls and DEL become blanks.
void copyLine(char* out, std::size_t room, const char* text)
{
    std::size_t length = text == nullptr ? 0 : std::strlen(text);
    if (length >= room) {
        length = room - 1;
        // Back to the start of the character that the cut would split.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out[i] = c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    out[length] = 0;
}

}  // namespace

const char* outcomeStatusName(OutcomeStatus status)
{
    switch (status) {
    case OutcomeStatus::converted: return "converted";
    case OutcomeStatus::noFilter: return "no filter";
    case OutcomeStatus::failed: return "failed";
    case OutcomeStatus::stopped: return "stopped";
    case OutcomeStatus::crashed: return "crashed";
    case OutcomeStatus::timedOut: return "timed out";
    }
    return "";
}

void DDocumentOutcome::reset()
{
    *this = DDocumentOutcome();
}

void DDocumentOutcome::note(OutcomeStatus status, const char* call, HRESULT result, const char* fault,
                            const char* reason)
{
    if (status <= m_status) return;
    m_status = status;
    m_result = result;
    copyLine(m_call, sizeof m_call, call);
    copyLine(m_fault, sizeof m_fault, fault);
    copyLine(m_reason, sizeof m_reason, reason);
}

DocumentOutcomeScope::DocumentOutcomeScope(DDocumentOutcome* outcome) : m_previous(currentOutcome)
{
    currentOutcome = outcome;
}

DocumentOutcomeScope::~DocumentOutcomeScope()
{
    currentOutcome = m_previous;
}

DDocumentOutcome* currentDocumentOutcome()
{
    return currentOutcome;
}

void setCurrentDocumentOutcome(DDocumentOutcome* outcome)
{
    currentOutcome = outcome;
}

void noteOutcome(OutcomeStatus status, const char* call, HRESULT result, const char* fault,
                 const char* reason)
{
    if (currentOutcome != nullptr) currentOutcome->note(status, call, result, fault, reason);
}

void noteOutcomeResult(OutcomeStatus status, const char* call, HRESULT result, const char* label)
{
    if (currentOutcome == nullptr || status <= currentOutcome->status()) return;
    DString256 reason;
    reason.append(label);
    reason.append(" returned ");
    DString80 name;
    hresultText(result, name);
    reason.append(name.text());
    currentOutcome->note(status, call, result, nullptr, reason.text());
}
