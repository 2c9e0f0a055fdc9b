// The IFilter converter on Windows (under Wine) with real COM: the
// chunk-script COM filter found through query.dll, compound documents whose
// OLE property sets the system's structured storage reads, spilling into
// the Windows temporary folder, long and non-ASCII paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ConvertedDocument.h"
#include "ScriptFilterInstalled.h"
#include "converter/CFilterConverter.h"
#include "support/CodePageNames.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/win32/FolderTree.h"
#include "support/win32/WineDocuments.h"

using FileParsers::CFilterConverter;

namespace {

// Every output code, and one that selects no writer of its own.
const std::int32_t outputCodes[] = {106, 107, 108, 202, 212, -212, 234, 238, 255, 256, 0};

// The lines of the log that begin with prefix.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

class FilterConverterWine : public ::testing::Test {
protected:
    ScratchFolder m_folder{"filterconverter-wine"};
    ScriptFilterInstalled m_filter;
};

TEST_F(FilterConverterWine, CompoundDocumentFieldsAreNamedAndTheUnnamedIdAndTheRealAreDropped)
{
    LogCapture capture;
    EXPECT_EQ(convertFile(writeReport(m_folder.path().u8string() + "\\report.cks"), 107), reportUtf8);
    const std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(countLines(lines, "\t    -> IFILTER_FLAGS_OLE_PROPERTIES\r\n"), 1);
    EXPECT_TRUE(linesStartingWith(lines, "\t\tUnable to open").empty());
}

TEST_F(FilterConverterWine, UserDefinedFieldsCarryTheirStoredNames)
{
    EXPECT_EQ(convertFile(writeCustom(m_folder.path().u8string() + "\\custom.cks"), 107), customUtf8);
}

class FilterConverterWineCodes : public FilterConverterWine,
                                 public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(FilterConverterWineCodes, CompoundDocumentsHoldEveryNamedPropertyAndTheBody)
{
    const std::string output =
        convertFile(writeReport(m_folder.path().u8string() + "\\report.cks"), GetParam()) +
        convertFile(writeCustom(m_folder.path().u8string() + "\\custom.cks"), GetParam());
    expectReportAndCustomFields(output, GetParam());
}

TEST_P(FilterConverterWineCodes, AnsiTitleAndAuthorComeOutAsTheirUnicodeForm)
{
    const std::string ansi =
        convertFile(writeNames(m_folder.path().u8string() + "\\ansi.cks", true), GetParam());
    const std::string unicode =
        convertFile(writeNames(m_folder.path().u8string() + "\\unicode.cks", false), GetParam());
    EXPECT_EQ(ansi, unicode);
    EXPECT_NE(ansi.find("Body of the document."), std::string::npos) << ansi;
}

INSTANTIATE_TEST_SUITE_P(Table, FilterConverterWineCodes, ::testing::ValuesIn(outputCodes),
                         [](const ::testing::TestParamInfo<std::int32_t>& info) {
                             return std::string("Code") + (info.param < 0 ? "Minus" : "") +
                                    std::to_string(std::abs(info.param));
                         });

TEST_F(FilterConverterWine, AnsiTitleIsUtf8InTheUtf8Output)
{
    EXPECT_EQ(convertFile(writeNames(m_folder.path().u8string() + "\\ansi.cks", true), 107), namesUtf8);
}

// A summary set in a code page of its own: its 8-bit title and author come
// out as their characters, the same bytes as on Linux. These suites run in
// a locale of their code page (tests/CMakeLists.txt).
class WineAnsiCodePage932 : public FilterConverterWine {};
class WineAnsiCodePage1251 : public FilterConverterWine {};

// Every document of the code page the locale has.
void expectCodePageNames(const std::string& folder, UINT codePage)
{
    ASSERT_EQ(GetACP(), codePage) << "the test runs in a locale of another code page";
    int documents = 0;
    for (const CodePageNames& names : codePageNames) {
        if (names.codePage != codePage) continue;
        EXPECT_EQ(convertFile(writeCodePageNames(folder + "\\names.cks", names), 107), names.utf8)
            << names.label;
        ++documents;
    }
    EXPECT_GT(documents, 0);
}

TEST_F(WineAnsiCodePage932, EightBitTitleAndAuthorAreReadInTheSetsCodePage)
{
    expectCodePageNames(m_folder.path().u8string(), 932);
}

TEST_F(WineAnsiCodePage1251, EightBitTitleAndAuthorAreReadInTheSetsCodePage)
{
    expectCodePageNames(m_folder.path().u8string(), 1251);
}

TEST_F(FilterConverterWine, SetThatCannotBeOpenedGivesNoPropertiesAndTheBody)
{
    const std::string path = writeBroken(m_folder.path().u8string() + "\\broken.cks");
    LogCapture capture;
    EXPECT_EQ(convertFile(path, 107), "Body of the document.");
    EXPECT_EQ(countLines(capture.lines(), "\t\tUnable to open " + path + "\r\n"), 1);
}

TEST_P(FilterConverterWineCodes, EmojiAcrossTheGetTextPieceBoundaryComesOutAsWithinOnePiece)
{
    // 1023 units and the emoji's high surrogate fill the first 1024-unit
    // piece; the other script hands the same text out in two pieces that
    // keep the pair together.
    const std::string across = m_folder.write(
        "across.cks", "chunk text none\ntext " + std::string(1023, 'a') + "\\U0001F600 and after\n");
    const std::string within = m_folder.write(
        "within.cks", "chunk text none\ntext " + std::string(1023, 'a') + "\ntext \\U0001F600 and after\n");
    EXPECT_EQ(convertFile(across, GetParam()), convertFile(within, GetParam()));
}

TEST_F(FilterConverterWine, EmojiAcrossTheGetTextPieceBoundaryIsOneFourByteCharacterInUtf8)
{
    const std::string path = m_folder.write(
        "emoji.cks", "chunk text none\ntext " + std::string(1023, 'a') + "\\U0001F600 and after\n");
    EXPECT_EQ(convertFile(path, 107), std::string(1023, 'a') + "\xf0\x9f\x98\x80 and after");
}

TEST_F(FilterConverterWine, NoRegisteredFilterLeavesItClosedAndLogsWhy)
{
    const std::string path = m_folder.write("doc.nofilter", "chunk text none\ntext a\n");
    LogCapture capture;
    Document document(path);
    CFilterConverter converter(document.record());
    EXPECT_FALSE(converter.isOpen());
    const std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(countLines(lines, "\tOpen returned REGDB_E_CLASSNOTREG(0x80040154) " + path + "\r\n"), 1);
    EXPECT_EQ(countLines(lines, "\tIFilter client could not be constructed\r\n"), 1);
}

TEST_F(FilterConverterWine, SpillFileIsNamedInTheWindowsTemporaryFolderAndGoneAfterTheConverter)
{
    char folder[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
    constexpr std::size_t length = 16 * 1024 * 1024 + 100;
    const std::string path =
        m_folder.write("big.cks", "chunk text none\ntext/repeat=" + std::to_string(length) + " y\n");
    std::string spillName;
    {
        Document document(path);
        CFilterConverter converter(document.record());
        ASSERT_TRUE(converter.isOpen());
        converter.setOutputFormat(107);
        converter.convert();
        ASSERT_TRUE(converter.output().isSpilled());
        spillName = converter.output().spillFileName();
        EXPECT_EQ(spillName.rfind(std::string(folder) + "~~OstrelTemp_CTOSCVT", 0), 0u) << spillName;
        EXPECT_EQ(spillName.substr(spillName.size() - 4), ".tmp") << spillName;
        EXPECT_NE(GetFileAttributesA(spillName.c_str()), INVALID_FILE_ATTRIBUTES) << spillName;
        EXPECT_EQ(readAll(converter.openOutputReader()), std::string(length, 'y'));
    }
    EXPECT_EQ(GetFileAttributesA(spillName.c_str()), INVALID_FILE_ATTRIBUTES) << spillName;
}

class FilterConverterWinePaths : public FilterConverterWine,
                                 public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FilterConverterWinePaths, ScriptAndCompoundDocumentConvert)
{
    FolderTree tree;
    const std::string base = (tree.*GetParam().base)(m_folder.path().u8string());
    const std::string script = tree.write(base + ".cks", bodyScript);
    EXPECT_EQ(convertFile(script, 107), "Body of the document.");
    const std::string compound = writeTitled(tree.file(base + " report.cks"));
    EXPECT_EQ(convertFile(compound, 107), titledUtf8);
}

INSTANTIATE_TEST_SUITE_P(Table, FilterConverterWinePaths, ::testing::ValuesIn(folderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.label);
                         });

// Runs with Wine's own query.dll, whose LoadIFilter answers E_NOTIMPL.
// Wine's own LoadIFilter answers E_NOTIMPL for every file: the class the
// registry names is made all the same; a type without one stays closed.
TEST(WineOwnQueryLibrary, TheRegisteredClassConvertsAndATypeWithoutOneLogsWhatLoadIFilterReturned)
{
    ScratchFolder folder("filterconverter-wine-query");
    const std::string path = folder.write("doc.nofilter", bodyScript);
    LogCapture capture;
    {
        Document document(path);
        CFilterConverter converter(document.record());
        EXPECT_FALSE(converter.isOpen());
    }
    const std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(countLines(lines, "\tLoadIFilter returned  returned E_NOTIMPL(0x80004001)\r\n"), 1);
    EXPECT_EQ(countLines(lines, "\tIFilter client could not be constructed\r\n"), 1);
    EXPECT_EQ(convertFile(folder.write("doc.cks", bodyScript), 107), "Body of the document.");
}

}  // namespace
