// One document through the library's makeViewer in this process, as the
// engine opens it: whether it opened, its whole text, and its outcome (the
// handle's, or the thread's declined one).
#pragma once

#include <cstdint>
#include <string>

#include "diag/DocumentOutcome.h"

struct ViewedDocument {
    bool opened = false;
    std::string text;
    DDocumentOutcome outcome;
};

ViewedDocument viewDocument(const std::string& path, std::int32_t outputFormat = 107);
