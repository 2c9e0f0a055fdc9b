#include "host/DocumentVerdict.h"

#include <algorithm>

namespace {

// A text field up to its NUL, or its end when a library left none.
template <std::size_t size>
std::string fieldText(const char (&field)[size])
{
    return std::string(field, std::find(field, field + size, '\0'));
}

DocumentStatus statusOf(std::uint32_t status)
{
    switch (static_cast<DocumentOutcomeStatus>(status)) {
    case DocumentOutcomeStatus::converted: return DocumentStatus::converted;
    case DocumentOutcomeStatus::noFilter: return DocumentStatus::noFilter;
    case DocumentOutcomeStatus::failed: return DocumentStatus::failed;
    case DocumentOutcomeStatus::stopped: return DocumentStatus::stopped;
    case DocumentOutcomeStatus::crashed: return DocumentStatus::crashed;
    case DocumentOutcomeStatus::timedOut: return DocumentStatus::timedOut;
    }
    return DocumentStatus::failed;
}

}  // namespace

DocumentVerdict verdictOf(std::int32_t answer, const DocumentOutcomeRecord& record)
{
    DocumentVerdict verdict;
    if (answer != 0) {
        verdict.status = DocumentStatus::failed;
        return verdict;
    }
    verdict.status = statusOf(record.status);
    verdict.reason = fieldText(record.reason);
    return verdict;
}
