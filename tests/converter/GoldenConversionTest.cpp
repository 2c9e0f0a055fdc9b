// End to end, on both platforms: each document through CFilterConverter (the
// chunk-script filter for scripts/*.cks, the plain-text filter for the
// repository's samples/sample.txt where the platform has one) into every
// output code, compared byte for byte with the reviewed file
// golden/<document>.<code>.golden. A mismatch leaves <name>.actual in the
// build tree; the test never rewrites a golden.
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "ConvertedDocument.h"
#include "GoldenSources.h"
#include "ScriptFilterInstalled.h"
#include "support/GoldenFile.h"

namespace {

using GoldenParam = std::tuple<GoldenSource, std::int32_t>;

class GoldenConversion : public testing::TestWithParam<GoldenParam> {
protected:
    ScriptFilterInstalled m_filter;
};

TEST_P(GoldenConversion, MatchesTheReviewedFile)
{
    const GoldenSource source = std::get<0>(GetParam());
    const std::int32_t code = std::get<1>(GetParam());
    if (source.plainText && !hasPlainTextFilter()) GTEST_SKIP() << "no filter for .txt on this platform";
    const std::string name = std::string(source.name) + "." + std::to_string(code) + ".golden";
    EXPECT_TRUE(matchesGolden(OSV_GOLDEN_DIR, OSV_GOLDEN_ACTUAL_DIR, name, convertFile(source.path, code)));
}

INSTANTIATE_TEST_SUITE_P(EveryCode, GoldenConversion,
                         testing::Combine(testing::ValuesIn(goldenSources), testing::ValuesIn(goldenCodes)),
                         [](const testing::TestParamInfo<GoldenParam>& info) {
                             return goldenTestName(std::get<0>(info.param), std::get<1>(info.param));
                         });

}  // namespace
