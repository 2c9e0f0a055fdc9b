// The documents of the end-to-end goldens (golden/<document>.<code>.golden)
// and the output codes they are converted into; the readers' checks take
// the same table.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>

struct GoldenSource {
    // The golden files' first name part.
    const char* name;
    const char* path;
    bool plainText;
};

inline void PrintTo(const GoldenSource& source, std::ostream* os)
{
    *os << source.name;
}

inline const GoldenSource goldenSources[] = {
    {"document", OSV_CONVERTER_SCRIPTS_DIR "/document.cks", false},
    {"properties-only", OSV_CONVERTER_SCRIPTS_DIR "/properties-only.cks", false},
    {"characters", OSV_CONVERTER_SCRIPTS_DIR "/characters.cks", false},
    {"field-names", OSV_CONVERTER_SCRIPTS_DIR "/field-names.cks", false},
    {"breaks", OSV_CONVERTER_SCRIPTS_DIR "/breaks.cks", false},
    {"property-keys", OSV_CONVERTER_SCRIPTS_DIR "/property-keys.cks", false},
    {"sample", OSV_SAMPLES_DIR "/sample.txt", true},
};

// Every output code, and one that names no writer.
inline const std::int32_t goldenCodes[] = {106, 107, 108, 202, 212, -212, 234, 238, 255, 256, 999};

// A name GoogleTest accepts: "properties_only_Code107", "document_CodeMinus212".
inline std::string goldenTestName(const GoldenSource& source, std::int32_t code)
{
    std::string name = source.name;
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name + "_Code" + (code < 0 ? "Minus" : "") + std::to_string(std::abs(code));
}
