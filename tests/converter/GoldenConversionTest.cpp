// End to end, on both platforms: each document through CFilterConverter (the
// chunk-script filter for scripts/*.cks, the plain-text filter for the
// repository's samples/sample.txt where the platform has one) into every
// output code, compared byte for byte with the reviewed file
// golden/<document>.<code>.golden. A mismatch leaves <name>.actual in the
// build tree; the test never rewrites a golden.
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "ConvertedDocument.h"
#include "ScriptFilterInstalled.h"
#include "support/GoldenFile.h"

namespace {

struct Source {
    // The golden files' first name part.
    const char* name;
    const char* path;
    bool plainText;
};

void PrintTo(const Source& source, std::ostream* os)
{
    *os << source.name;
}

const Source sources[] = {
    {"document", OSV_CONVERTER_SCRIPTS_DIR "/document.cks", false},
    {"properties-only", OSV_CONVERTER_SCRIPTS_DIR "/properties-only.cks", false},
    {"sample", OSV_SAMPLES_DIR "/sample.txt", true},
};

// Every output code, and one that names no writer.
const std::int32_t codes[] = {106, 107, 108, 202, 212, -212, 234, 238, 255, 256, 999};

using GoldenParam = std::tuple<Source, std::int32_t>;

class GoldenConversion : public testing::TestWithParam<GoldenParam> {
protected:
    ScriptFilterInstalled m_filter;
};

TEST_P(GoldenConversion, MatchesTheReviewedFile)
{
    const Source source = std::get<0>(GetParam());
    const std::int32_t code = std::get<1>(GetParam());
    if (source.plainText && !hasPlainTextFilter()) GTEST_SKIP() << "no filter for .txt on this platform";
    const std::string name = std::string(source.name) + "." + std::to_string(code) + ".golden";
    EXPECT_TRUE(matchesGolden(OSV_GOLDEN_DIR, OSV_GOLDEN_ACTUAL_DIR, name, convertFile(source.path, code)));
}

INSTANTIATE_TEST_SUITE_P(EveryCode, GoldenConversion,
                         testing::Combine(testing::ValuesIn(sources), testing::ValuesIn(codes)),
                         [](const testing::TestParamInfo<GoldenParam>& info) {
                             std::string name = std::get<0>(info.param).name;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             const std::int32_t code = std::get<1>(info.param);
                             return name + "_Code" + (code < 0 ? "Minus" : "") +
                                    std::to_string(std::abs(code));
                         });

}  // namespace
