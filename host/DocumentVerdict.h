// How a document went, as osvconvert counts it: its status and the line that
// explains it, from the library's outcome record.
#pragma once

#include <cstdint>
#include <string>

#include "engine/DocumentOutcomeRecord.h"
#include "host/DocumentStatus.h"

struct DocumentVerdict {
    DocumentStatus status = DocumentStatus::converted;
    // One line (the library's reason), empty when there is none.
    std::string reason;
};

// answer: what osvDocumentOutcome returned for record; -1 (nothing to
// tell) is a failure without a reason. A status this program does not know
// (a newer library's) counts as failed.
DocumentVerdict verdictOf(std::int32_t answer, const DocumentOutcomeRecord& record);
