// osvconvert.exe under Wine as a user runs it: a compound document's OLE
// properties in the output; a script whose filter class LoadIFilter cannot
// make, in process and isolated alike; and the exit status for a document
// that no filter takes, with our query.dll and with Wine's own.
#include <gtest/gtest.h>

#include <string>

#include "ProgramRun.h"
#include "converter/ScriptFilterInstalled.h"
#include "support/GoldenFile.h"
#include "support/ScratchFolder.h"
#include "support/win32/ScriptClasses.h"
#include "support/win32/WineDocuments.h"

namespace {

constexpr int exitNoFilter = 5;

struct CompoundCase {
    const char* name;
    std::string (*write)(const std::string& path);
    const char* expected;
};

std::string writeAnsiNames(const std::string& path)
{
    return writeNames(path, true);
}

class OsvconvertCompound : public ::testing::TestWithParam<CompoundCase> {
protected:
    ScratchFolder m_folder{"osvconvert-wine"};
    ScriptFilterInstalled m_filter;
};

TEST_P(OsvconvertCompound, WritesThePropertiesAndTheBody)
{
    const std::string path = GetParam().write(m_folder.path().u8string() + "\\doc.cks");
    const ProgramResult result = runProgram(OSV_OSVCONVERT, {"--format", "utf8", path});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, OsvconvertCompound,
                         ::testing::Values(CompoundCase{"Report", &writeReport, reportUtf8},
                                           CompoundCase{"UserDefined", &writeCustom, customUtf8},
                                           CompoundCase{"AnsiNames", &writeAnsiNames, namesUtf8}),
                         [](const ::testing::TestParamInfo<CompoundCase>& info) {
                             return std::string(info.param.name);
                         });

class OsvconvertClasses : public ::testing::TestWithParam<ScriptClass> {
protected:
    ScratchFolder m_folder{"osvconvert-classes"};
    ScriptFilterInstalled m_filter;
};

// The golden document under the class's extension, with the debug log.
TEST_P(OsvconvertClasses, ConvertInProcessAndIsolatedWithTheSameBytesAndLog)
{
    bool found = false;
    const std::string script = readWholeFile(std::string(OSV_CONVERTER_SCRIPTS_DIR) + "/document.cks", found);
    const std::string golden = readWholeFile(std::string(OSV_GOLDEN_DIR) + "/document.107.golden", found);
    ASSERT_TRUE(found);
    const std::string path = m_folder.write(std::string("document") + GetParam().extension, script);
    const ProgramResult inProcess = runProgram(OSV_OSVCONVERT, {"--log", "--format", "107", path});
    const ProgramResult isolated =
        runProgram(OSV_OSVCONVERT, {"--isolate", "--log", "--format", "107", path});
    EXPECT_EQ(inProcess.status, 0);
    EXPECT_EQ(isolated.status, 0);
    EXPECT_EQ(inProcess.out, golden);
    EXPECT_EQ(isolated.out, golden);
    EXPECT_EQ(isolated.err, inProcess.err);
    EXPECT_NE(inProcess.err.find("LoadIFilter returned  returned S_OK(0x0)"), std::string::npos)
        << inProcess.err;
    EXPECT_NE(inProcess.err.find("Releasing IFilter...Done"), std::string::npos) << inProcess.err;
}

INSTANTIATE_TEST_SUITE_P(Table, OsvconvertClasses, ::testing::ValuesIn(scriptClasses),
                         [](const ::testing::TestParamInfo<ScriptClass>& info) { return info.param.label; });

// The document, and the message osvconvert gives when no filter takes it.
ProgramResult convertUnfiltered(const std::string& path)
{
    const ProgramResult result = runProgram(OSV_OSVCONVERT, {path});
    EXPECT_EQ(result.err, "osvconvert: no filter converts " + path + " (the plug-in declined it)\n");
    EXPECT_EQ(result.out, "");
    return result;
}

TEST(OsvconvertNoFilter, ExitsWithTheNoFilterStatus)
{
    ScratchFolder folder("osvconvert-wine-nofilter");
    EXPECT_EQ(convertUnfiltered(folder.write("doc.nofilter", bodyScript)).status, exitNoFilter);
}

// Runs with Wine's own query.dll, whose LoadIFilter answers E_NOTIMPL: the
// library makes the script filter's registered class itself, and finds
// none for a plain-text file in the test prefix.
TEST(WineOwnQueryLibrary, OsvconvertConvertsAChunkScriptAndFindsNoFilterForText)
{
    ScratchFolder folder("osvconvert-wine-query");
    const ProgramResult script =
        runProgram(OSV_OSVCONVERT, {"--format", "utf8", folder.write("doc.cks", bodyScript)});
    EXPECT_EQ(script.status, 0);
    EXPECT_EQ(script.out, "Body of the document.");
    EXPECT_EQ(convertUnfiltered(folder.write("doc.txt", "plain text\n")).status, exitNoFilter);
}

}  // namespace
