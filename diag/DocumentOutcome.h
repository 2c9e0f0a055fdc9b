// How one document went, noted where the library logs it, whether the log
// is on or off. Callers learn a document's status from this record, never
// from the log: log lines carry the document's own text, names and values,
// which could pass for any line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"

enum class OutcomeStatus : std::uint32_t {
    // The whole text.
    converted = 0,
    // No filter takes the document, or the system has no indexing library.
    noFilter = 1,
    // The filter was found and refused the document, its host could not
    // start or broke the protocol, or the output was lost.
    failed = 2,
    // A bound of the document's own (time, output) stopped it: the text so far.
    stopped = 3,
    // A call into the filter faulted, or its host ended: the text so far.
    crashed = 4,
    // A call into a filter host passed its deadline: the text so far.
    timedOut = 5,
};

// "converted", "no filter", "failed", "stopped", "crashed", "timed out".
const char* outcomeStatusName(OutcomeStatus status);

class DDocumentOutcome {
public:
    // Room for each text, its NUL included.
    static constexpr std::size_t callBytes = 32;
    static constexpr std::size_t faultBytes = 64;
    static constexpr std::size_t reasonBytes = 256;

    // Converted, with nothing noted.
    void reset();
    // Takes status with what goes with it, unless a status that weighs more
    // (in the order of the enumeration) or the same one was noted before:
    // the first cause of the worst end is the one a caller is told. call,
    // fault and reason may be null; texts too long are cut at a character,
    // and control characters in them become blanks, so that the reason
    // stays one line.
    void note(OutcomeStatus status, const char* call, HRESULT result, const char* fault, const char* reason);

    OutcomeStatus status() const { return m_status; }
    // The filter call it happened in ("GetChunk"), empty when none.
    const char* call() const { return m_call; }
    // The result behind it, S_OK when none.
    HRESULT result() const { return m_result; }
    // The fault's name ("SIGSEGV"), empty when none.
    const char* fault() const { return m_fault; }
    // One line of UTF-8, empty for a converted document.
    const char* reason() const { return m_reason; }

private:
    OutcomeStatus m_status = OutcomeStatus::converted;
    HRESULT m_result = S_OK;
    char m_call[callBytes] = {};
    char m_fault[faultBytes] = {};
    char m_reason[reasonBytes] = {};
};

// Points the calling thread's notes at outcome (null: they go nowhere)
// while it lives, then back to the record before.
class DocumentOutcomeScope {
public:
    explicit DocumentOutcomeScope(DDocumentOutcome* outcome);
    ~DocumentOutcomeScope();

    DocumentOutcomeScope(const DocumentOutcomeScope&) = delete;
    DocumentOutcomeScope& operator=(const DocumentOutcomeScope&) = delete;

private:
    DDocumentOutcome* m_previous;
};

// The record the calling thread notes into, or null.
DDocumentOutcome* currentDocumentOutcome();
// Sets it outside a scope: after a fault, whose unwinding skipped the
// scopes' ends.
void setCurrentDocumentOutcome(DDocumentOutcome* outcome);

// Notes into the calling thread's record, when there is one.
void noteOutcome(OutcomeStatus status, const char* call, HRESULT result, const char* fault,
                 const char* reason);
// The same for a result: the reason is label, " returned ", the result's
// name and its hexadecimal, as the log writes it.
void noteOutcomeResult(OutcomeStatus status, const char* call, HRESULT result, const char* label);
