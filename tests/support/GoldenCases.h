// The goldens of the end-to-end conversions, found in their folder: one case
// per file <document>.<code>.golden, and the source each was made from.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct GoldenCase {
    std::string document;
    std::string code;

    // <document>.<code>.golden
    std::string fileName() const { return document + "." + code + ".golden"; }
    // A name GoogleTest accepts: "sample_Code107", "document_CodeMinus212".
    std::string testName() const;
};

void PrintTo(const GoldenCase& c, std::ostream* os);

// Every golden in folder, ordered by document and code.
std::vector<GoldenCase> goldenCases(const std::string& folder);

// The document's source: samplesFolder/<document>.txt when there is one,
// else the chunk script scriptsFolder/<document>.cks.
std::string goldenSource(const GoldenCase& c, const std::string& samplesFolder,
                         const std::string& scriptsFolder);
