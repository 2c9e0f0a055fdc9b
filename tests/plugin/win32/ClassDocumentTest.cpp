// Chunk scripts whose filter class LoadIFilter cannot make (for
// single-threaded apartments only, without a threading model, loading from
// streams only, found through a ProgID) or can ("Free"), through the built
// library as the engine opens them under Wine: every golden of a script in
// its code, and a compound document whose properties come with it. In
// process here; tests/isolation runs the same file with filters in hosts.
#include <gtest/gtest.h>

#include <string>

#include "PluginHarness.h"
#include "converter/ScriptFilterInstalled.h"
#include "support/GoldenCases.h"
#include "support/GoldenFile.h"
#include "support/ScratchFolder.h"
#include "support/win32/ScriptClasses.h"
#include "support/win32/WineDocuments.h"

namespace {

constexpr std::int32_t utf8Code = 107;

class ClassDocuments : public ::testing::TestWithParam<ScriptClass> {
protected:
    void SetUp() override { ASSERT_TRUE(plugin().isLoaded()) << plugin().error(); }

    // The file name of name with the class's extension.
    static std::string named(const std::string& name) { return name + GetParam().extension; }

    ScratchFolder m_folder{"plugin-classes"};
    ScriptFilterInstalled m_filter;
};

std::string firstDifference(const std::string& a, const std::string& b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at byte " + std::to_string(at);
}

TEST_P(ClassDocuments, EveryScriptGoldenGivesItsBytes)
{
    int compared = 0;
    for (const GoldenCase& c : goldenCases(OSV_GOLDEN_DIR)) {
        const std::string source = goldenSource(c, OSV_SAMPLES_DIR, OSV_CONVERTER_SCRIPTS_DIR);
        if (source.substr(source.size() - 4) != ".cks") continue;
        bool found = false;
        const std::string script = readWholeFile(source, found);
        const std::string golden = readWholeFile(std::string(OSV_GOLDEN_DIR) + "/" + c.fileName(), found);
        ASSERT_TRUE(found) << c.fileName();
        const std::string output =
            convertDocument(m_folder.write(named(c.document), script), script, std::stoi(c.code));
        EXPECT_TRUE(output == golden) << c.fileName() << ": " << firstDifference(output, golden);
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

TEST_P(ClassDocuments, ACompoundDocumentKeepsItsProperties)
{
    const std::string path = writeReport(m_folder.path().u8string() + "\\" + named("report"));
    EXPECT_EQ(convertDocument(path, m_folder.read(named("report")), utf8Code), reportUtf8);
}

INSTANTIATE_TEST_SUITE_P(Table, ClassDocuments, ::testing::ValuesIn(scriptClasses),
                         [](const ::testing::TestParamInfo<ScriptClass>& info) { return info.param.label; });

}  // namespace
