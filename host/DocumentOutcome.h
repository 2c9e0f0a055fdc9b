// What became of one document of a batch: the report's line and the
// summary's counts are made from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/DocumentLog.h"

struct DocumentOutcome {
    // Relative to the input folder, folders separated by "/", UTF-8.
    std::string path;
    DocumentStatus status = DocumentStatus::failed;
    std::uint64_t inputBytes = 0;
    std::uint64_t outputBytes = 0;
    std::int64_t milliseconds = 0;
    // The names of the field block, when the format marks them.
    bool hasFieldNames = false;
    std::vector<std::string> fieldNames;
    // The plug-in's log line behind a status other than converted.
    std::string logLine;
    // osvconvert's own reason: the input or the output could not be used.
    std::string error;
};
