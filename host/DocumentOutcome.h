// What became of one document of a batch: the report's line and the
// summary's counts are made from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/DocumentStatus.h"

struct DocumentOutcome {
    // Relative to the input folder, folders separated by "/", UTF-8.
    std::string path;
    DocumentStatus status = DocumentStatus::failed;
    // The output's path relative to the output folder ("a.cks.html", or
    // "a.cks.html.partial" for the text of a document that did not end
    // well), empty when none was written.
    std::string output;
    std::uint64_t inputBytes = 0;
    std::uint64_t outputBytes = 0;
    std::int64_t milliseconds = 0;
    // The names of the field block, when the format marks them.
    bool hasFieldNames = false;
    std::vector<std::string> fieldNames;
    // The plug-in's reason behind a status other than converted.
    std::string logLine;
    // osvconvert's own reason: the input or the output could not be used.
    std::string error;
};
