// osvconvert gives the reviewed bytes: every golden <document>.<code>.golden
// of the converter, for the sample document or the chunk script of that
// name, converted through the plug-in library as the engine does; with
// --isolate the same bytes and the same debug log.
#include <gtest/gtest.h>

#include <string>

#include "ProgramRun.h"
#include "converter/ScriptFilterInstalled.h"
#include "support/GoldenCases.h"
#include "support/GoldenFile.h"

namespace {

class OsvconvertGolden : public ::testing::TestWithParam<GoldenCase> {
protected:
    ScriptFilterInstalled m_filter;
};

TEST_P(OsvconvertGolden, GivesTheReviewedBytes)
{
    const GoldenCase& c = GetParam();
    const std::string source = goldenSource(c, OSV_SAMPLES_DIR, OSV_CONVERTER_SCRIPTS_DIR);
    if (source.size() > 4 && source.substr(source.size() - 4) == ".txt" && !hasPlainTextFilter())
        GTEST_SKIP() << "no filter for .txt on this platform";
    const ProgramResult result = runProgram(OSV_OSVCONVERT, {"--format", c.code, source});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(matchesGolden(OSV_GOLDEN_DIR, OSV_GOLDEN_ACTUAL_DIR, c.fileName(), result.out));
}

// A filter in a filter host gives the same bytes and the same debug log.
TEST_P(OsvconvertGolden, IsolatedGivesTheSameBytesAndLog)
{
    const GoldenCase& c = GetParam();
    const std::string source = goldenSource(c, OSV_SAMPLES_DIR, OSV_CONVERTER_SCRIPTS_DIR);
    if (source.size() > 4 && source.substr(source.size() - 4) == ".txt" && !hasPlainTextFilter())
        GTEST_SKIP() << "no filter for .txt on this platform";
    const ProgramResult inProcess = runProgram(OSV_OSVCONVERT, {"--log", "--format", c.code, source});
    const ProgramResult isolated =
        runProgram(OSV_OSVCONVERT, {"--isolate", "--log", "--format", c.code, source});
    EXPECT_EQ(inProcess.status, 0);
    EXPECT_EQ(isolated.status, 0);
    EXPECT_EQ(isolated.out, inProcess.out);
    EXPECT_EQ(isolated.err, inProcess.err);
    EXPECT_NE(isolated.err.find("Releasing IFilter...Done"), std::string::npos) << isolated.err;
}

INSTANTIATE_TEST_SUITE_P(EveryGolden, OsvconvertGolden, ::testing::ValuesIn(goldenCases(OSV_GOLDEN_DIR)),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             return info.param.testName();
                         });

}  // namespace
