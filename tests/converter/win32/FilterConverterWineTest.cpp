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
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/win32/CompoundDocument.h"
#include "text/DWideString.h"

using FileParsers::CFilterConverter;

namespace {

// Every output code, and one that selects no writer of its own.
const std::int32_t outputCodes[] = {106, 107, 108, 202, 212, -212, 234, 238, 255, 256, 0};

const char bodyScript[] = "chunk text none\ntext Body of the document.\n";

// 2011-01-01 09:13:23 UTC.
constexpr std::int64_t reportDate = 129383468030000000;

std::wstring wide(const std::string& utf8)
{
    DWideString converted(utf8.c_str());
    return std::wstring(converted.text(), static_cast<std::size_t>(converted.length()));
}

// The lines of the log that begin with prefix.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// Wine keeps one section per property-set stream, and the user-defined set
// shares its stream with the document-summary set; a compound document
// under Wine holds one of the two, so each has a document of its own.

// The summary set, written byte by byte for its R8 value, and the
// document-summary set.
std::string writeReport(const std::string& path)
{
    CompoundDocument document(wide(path));
    document.addEncodedSet(FMTID_SummaryInformation,
                           {wideProperty(PIDSI_TITLE, L"Quarterly report"), wideProperty(PIDSI_AUTHOR, L"Ann Smith"),
                            wideProperty(PIDSI_KEYWORDS, L"sales, north"),
                            fileTimeProperty(PIDSI_CREATE_DTM, reportDate), realProperty(PIDSI_WORDCOUNT, 7.25)});
    document.addSet(FMTID_DocSummaryInformation,
                    {wideProperty(PIDDSI_COMPANY, L"Northwind"), wideProperty(PIDDSI_CATEGORY, L"Finance"),
                     wideProperty(PIDDSI_PRESFORMAT, L"On-screen show")});
    document.addStream(L"ChunkScript", bodyScript);
    EXPECT_EQ(document.result(), S_OK);
    return path;
}

// A title and the user-defined set with its named properties. (Wine
// cannot read back a set whose third name has an odd length.)
std::string writeCustom(const std::string& path)
{
    CompoundDocument document(wide(path));
    document.addSet(FMTID_SummaryInformation, {wideProperty(PIDSI_TITLE, L"Custom fields")});
    document.addSet(FMTID_UserDefinedProperties,
                    {wideProperty(2, L"Apollo", L"Codename"), wideProperty(3, L"Bob Jones", L"Reviewer"),
                     integerProperty(4, 42, L"Build number")});
    document.addStream(L"ChunkScript", bodyScript);
    EXPECT_EQ(document.result(), S_OK);
    return path;
}

// Title and author in one property set, 8-bit in code page 1252 or UTF-16.
std::string writeNames(const std::string& path, bool ansi)
{
    CompoundDocument document(wide(path));
    if (ansi) {
        document.addSet(FMTID_SummaryInformation,
                        {ansiProperty(PIDSI_TITLE, "Caf\xe9 M\xfcller"), ansiProperty(PIDSI_AUTHOR, "Ren\xe9\x65 Gro\xdf")},
                        true);
    } else {
        document.addSet(FMTID_SummaryInformation,
                        {wideProperty(PIDSI_TITLE, L"Caf\u00e9 M\u00fcller"), wideProperty(PIDSI_AUTHOR, L"Ren\u00e9e Gro\u00df")});
    }
    document.addStream(L"ChunkScript", bodyScript);
    EXPECT_EQ(document.result(), S_OK);
    return path;
}

class FilterConverterWine : public ::testing::Test {
protected:
    ScratchFolder m_folder{"filterconverter-wine"};
    ScriptFilterInstalled m_filter;
};

// Wine lists a set's properties in an order of its own, and opening the
// user-defined set opens the document-summary stream again, so that
// stream's properties come twice.
TEST_F(FilterConverterWine, CompoundDocumentFieldsAreNamedAndTheUnnamedIdAndTheRealAreDropped)
{
    LogCapture capture;
    EXPECT_EQ(convertFile(writeReport(m_folder.path().u8string() + "\\report.cks"), 107),
              " Create Date: \t2011-01-01 09:13:23Z\t\r\n"
              "Keywords: \tsales, north\t\r\n"
              "Author: \tAnn Smith\t\r\n"
              "Title: \tQuarterly report\t\r\n"
              "Company: \tNorthwind\t\r\n"
              "Category: \tFinance\t\r\n"
              "Company: \tNorthwind\t\r\n"
              "Category: \tFinance\t\r\n"
              " \r\n"
              "Body of the document.");
    const std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(countLines(lines, "\t    -> IFILTER_FLAGS_OLE_PROPERTIES\r\n"), 1);
    EXPECT_TRUE(linesStartingWith(lines, "\t\tUnable to open").empty());
}

TEST_F(FilterConverterWine, UserDefinedFieldsCarryTheirStoredNames)
{
    EXPECT_EQ(convertFile(writeCustom(m_folder.path().u8string() + "\\custom.cks"), 107),
              " Title: \tCustom fields\t\r\n"
              "Codename: \tApollo\t\r\nReviewer: \tBob Jones\t\r\nBuild number: \t42\t\r\n"
              "Codename: \tApollo\t\r\nReviewer: \tBob Jones\t\r\nBuild number: \t42\t\r\n"
              " \r\n"
              "Body of the document.");
}

class FilterConverterWineCodes : public FilterConverterWine, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(FilterConverterWineCodes, CompoundDocumentsHoldEveryNamedPropertyAndTheBody)
{
    const std::string output = convertFile(writeReport(m_folder.path().u8string() + "\\report.cks"), GetParam()) +
                               convertFile(writeCustom(m_folder.path().u8string() + "\\custom.cks"), GetParam());
    EXPECT_NE(output.find("Body of the document."), std::string::npos) << output;
    // Code 234 writes no field block.
    const bool fieldsWritten = GetParam() != 234;
    for (const char* shown : {"Title", "Quarterly report", "Author", "Ann Smith", "Keywords", "Create Date",
                              "Company", "Northwind", "Category", "Finance", "Codename", "Apollo", "Reviewer",
                              "Bob Jones", "Build number"})
        EXPECT_EQ(output.find(shown) != std::string::npos, fieldsWritten) << shown << " in\n" << output;
    for (const char* dropped : {"On-screen show", "Word Count", "7.25"})
        EXPECT_EQ(output.find(dropped), std::string::npos) << dropped << " in\n" << output;
}

TEST_P(FilterConverterWineCodes, AnsiTitleAndAuthorComeOutAsTheirUnicodeForm)
{
    const std::string ansi = convertFile(writeNames(m_folder.path().u8string() + "\\ansi.cks", true), GetParam());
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
    EXPECT_EQ(convertFile(writeNames(m_folder.path().u8string() + "\\ansi.cks", true), 107),
              " Title: \tCaf\xc3\xa9 M\xc3\xbcller\t\r\nAuthor: \tRen\xc3\xa9\x65 Gro\xc3\x9f\t\r\n \r\n"
              "Body of the document.");
}

TEST_F(FilterConverterWine, SetThatCannotBeOpenedGivesNoPropertiesAndTheBody)
{
    const std::string path = m_folder.path().u8string() + "\\broken.cks";
    {
        CompoundDocument document(wide(path));
        document.addSet(FMTID_SummaryInformation, {wideProperty(PIDSI_TITLE, L"Never shown")});
        const FMTID unreadable = {0x1C2B3A49, 0x5D6E, 0x4F70, {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8}};
        document.addUnreadableSet(unreadable);
        document.addStream(L"ChunkScript", bodyScript);
        ASSERT_EQ(document.result(), S_OK);
    }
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

TEST_F(FilterConverterWine, EmojiAcrossTheGetTextPieceBoundaryIsEachUnitOfThePairInUtf8)
{
    const std::string path =
        m_folder.write("emoji.cks", "chunk text none\ntext " + std::string(1023, 'a') + "\\U0001F600 and after\n");
    // The UTF-8 writer encodes each UTF-16 unit on its own.
    EXPECT_EQ(convertFile(path, 107), std::string(1023, 'a') + "\xed\xa0\xbd\xed\xb8\x80 and after");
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

// Folders made with "\\?\" in front, which plain paths of that length
// need, also to remove them again with what they hold.
class FolderTree {
public:
    FolderTree() = default;
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;
    ~FolderTree()
    {
        for (const std::string& file : m_files) DeleteFileW(longForm(file).c_str());
        for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder)
            RemoveDirectoryW(longForm(*folder).c_str());
    }

    static std::wstring longForm(const std::string& path) { return wide("\\\\?\\" + path); }

    std::string folder(const std::string& path)
    {
        EXPECT_TRUE(CreateDirectoryW(longForm(path).c_str(), nullptr)) << path;
        m_folders.push_back(path);
        return path;
    }
    std::string file(const std::string& path)
    {
        m_files.push_back(path);
        return path;
    }

private:
    std::vector<std::string> m_folders;
    std::vector<std::string> m_files;
};

// Where a test puts its documents, without the extension.
struct PathCase {
    const char* label;
    std::string (*base)(const std::string& scratch, FolderTree& tree);
};

std::string longBase(const std::string& scratch, FolderTree& tree)
{
    std::string path = scratch;
    while (path.size() < 300) path = tree.folder(path + "\\" + std::string(60, 'd'));
    return path + "\\long";
}

std::string nonAsciiBase(const std::string& scratch, FolderTree& tree)
{
    return tree.folder(scratch + "\\Dok\xc3\xbcment \xe2\x82\xac") + "\\Caf\xc3\xa9 \xce\xb1\xce\xb2";
}

class FilterConverterWinePaths : public FilterConverterWine, public ::testing::WithParamInterface<PathCase> {};

TEST_P(FilterConverterWinePaths, ScriptAndCompoundDocumentConvert)
{
    FolderTree tree;
    const std::string base = GetParam().base(m_folder.path().u8string(), tree);
    const std::string script = tree.file(base + ".cks");
    {
        HANDLE file = CreateFileW(FolderTree::longForm(script).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                  nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << script;
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, bodyScript, sizeof bodyScript - 1, &written, nullptr));
        CloseHandle(file);
    }
    EXPECT_EQ(convertFile(script, 107), "Body of the document.");
    const std::string compound = tree.file(base + " report.cks");
    {
        CompoundDocument document(FolderTree::longForm(compound));
        document.addSet(FMTID_SummaryInformation, {wideProperty(PIDSI_TITLE, L"Found")});
        document.addStream(L"ChunkScript", bodyScript);
        ASSERT_EQ(document.result(), S_OK);
    }
    EXPECT_EQ(convertFile(compound, 107), " Title: \tFound\t\r\n \r\nBody of the document.");
}

INSTANTIATE_TEST_SUITE_P(Table, FilterConverterWinePaths,
                         ::testing::Values(PathCase{"LongerThan260", &longBase},
                                           PathCase{"NonAscii", &nonAsciiBase}),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.label); });

// Runs with Wine's own query.dll, whose LoadIFilter answers E_NOTIMPL.
TEST(WineOwnQueryLibrary, ConvertsNothingAndLogsWhatLoadIFilterReturned)
{
    ScratchFolder folder("filterconverter-wine-query");
    const std::string path = folder.write("doc.cks", bodyScript);
    LogCapture capture;
    Document document(path);
    CFilterConverter converter(document.record());
    EXPECT_FALSE(converter.isOpen());
    const std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(countLines(lines, "\tLoadIFilter returned  returned E_NOTIMPL(0x80004001)\r\n"), 1);
    EXPECT_EQ(countLines(lines, "\tIFilter client could not be constructed\r\n"), 1);
}

}  // namespace
