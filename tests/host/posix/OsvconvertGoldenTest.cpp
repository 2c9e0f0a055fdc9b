// osvconvert gives the reviewed bytes: every golden <document>.<code>.golden
// of the converter, for the sample document or the chunk script of that
// name, converted through the plug-in library as the engine does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "support/GoldenFile.h"

namespace {

struct GoldenCase {
    std::string document;
    std::string code;
};

void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.document << "." << c.code;
}

std::vector<GoldenCase> goldenCases()
{
    std::vector<GoldenCase> cases;
    for (const auto& entry : std::filesystem::directory_iterator(OSV_GOLDEN_DIR)) {
        const std::string name = entry.path().filename().string();
        const std::size_t end = name.rfind(".golden");
        const std::size_t dot = name.find('.');
        if (end == std::string::npos || end + 7 != name.size() || dot == end) continue;
        cases.push_back({name.substr(0, dot), name.substr(dot + 1, end - dot - 1)});
    }
    std::sort(cases.begin(), cases.end(), [](const GoldenCase& a, const GoldenCase& b) {
        return a.document != b.document ? a.document < b.document : a.code < b.code;
    });
    return cases;
}

// The sample documents are text files; every other document is a chunk script.
std::string sourceOf(const std::string& document)
{
    const std::filesystem::path sample = std::filesystem::path(OSV_SAMPLES_DIR) / (document + ".txt");
    if (std::filesystem::exists(sample)) return sample.string();
    return (std::filesystem::path(OSV_CONVERTER_SCRIPTS_DIR) / (document + ".cks")).string();
}

class OsvconvertGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(OsvconvertGolden, GivesTheReviewedBytes)
{
    const GoldenCase& c = GetParam();
    const ProgramResult result = runProgram(OSV_OSVCONVERT, {"--format", c.code, sourceOf(c.document)},
                                            {{"OSV_FILTER_PATH", OSV_FILTERS_DIR}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(matchesGolden(OSV_GOLDEN_DIR, OSV_GOLDEN_ACTUAL_DIR, c.document + "." + c.code + ".golden",
                              result.out));
}

INSTANTIATE_TEST_SUITE_P(EveryGolden, OsvconvertGolden, ::testing::ValuesIn(goldenCases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             std::string name = info.param.document;
                             std::replace(name.begin(), name.end(), '-', '_');
                             const std::string& code = info.param.code;
                             return name + "_Code" + (code[0] == '-' ? "Minus" + code.substr(1) : code);
                         });

}  // namespace
