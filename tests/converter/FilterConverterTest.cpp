// The IFilter converter on chunk scripts, on both platforms: which file it
// opens and what it logs doing so, COM balance, the output bytes, and a
// spilled output.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "converter/CFilterConverter.h"
#include "diag/BuildDate.h"
#include "ConvertedDocument.h"
#include "ScriptFilterInstalled.h"
#include "support/ReaderBytes.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/SpillFiles.h"
#include "support/TemporaryFolderSetting.h"

using FileParsers::CFilterConverter;

namespace {

// The converted bytes of a script in one output code.
std::string convertScript(const ScratchFolder& folder, const std::string& script, std::int32_t code)
{
    return convertFile(folder.write("doc.cks", script), code);
}

class FilterConverter : public ::testing::Test {
protected:
    ScratchFolder m_folder{"filterconverter"};
    ScriptFilterInstalled m_filter;
};

const char sampleScript[] =
    "chunk value none propid=2\nvalue LPWSTR Report\n"
    "chunk text none\ntext Caf\\u00e9 \\x80\n"
    "chunk text eos\ntext one\n"
    "chunk text eop\ntext two\n";

struct CodeCase {
    std::int32_t code;
    const char* script;
    std::string expected;
};

class FilterConverterCodes : public FilterConverter, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(FilterConverterCodes, ConvertsTheScriptToTheseBytes)
{
    EXPECT_EQ(convertScript(m_folder, GetParam().script, GetParam().code), GetParam().expected);
}

const char propertiesOnly[] =
    "chunk value none propid=2\nvalue LPWSTR Report\n"
    "chunk value none propid=4\nvalue LPWSTR Ann\n";

INSTANTIATE_TEST_SUITE_P(
    Table, FilterConverterCodes,
    ::testing::Values(
        CodeCase{107, sampleScript, " Title: \tReport\t\r\n \r\nCaf\xc3\xa9 \xe2\x82\xac\r\none\r\ntwo"},
        CodeCase{255, sampleScript,
                 " Title: \t\x1f"
                 "f\"Title\"Report\x1f"
                 "f\"\"\t\r\n \r\nCaf\xc3\xa9 \xe2\x82\xac\r\none\r\ntwo"},
        CodeCase{202, sampleScript, " Title: \tReport\t\r\n \r\nCaf\xe9  \r\none\r\ntwo"},
        CodeCase{234, sampleScript,
                 "<HTML>\n<HEAD>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n"
                 "<style>\r\n\tp.std   { margin-top: 0; margin-bottom: 0; border: 0 0 0 0; }\r\n</style>\r\n"
                 "</HEAD>\n<BODY>\n\n<span style=\"font-size: 12pt; font-family: Times New Roman; \">"
                 "Caf&#233; &#8364;\none\ntwo</span></BODY></HTML>"},
        // No text follows the properties: they are still written.
        CodeCase{107, propertiesOnly, " Title: \tReport\t\r\nAuthor: \tAnn\t\r\n \r\n"}),
    [](const ::testing::TestParamInfo<CodeCase>& info) {
        return std::to_string(info.index) + "_Code" + (info.param.code < 0 ? "Minus" : "") +
               std::to_string(std::abs(info.param.code));
    });

TEST_F(FilterConverter, ProgressIsOneThousandOnceThePassHasRun)
{
    // An engine stream of 5000 bytes that the converter never reads.
    const std::string path = m_folder.write("doc.cks", "chunk text none\ntext a\n");
    FakeEngineStream stream{std::string(5000, 'x')};
    stream.record().fileName = path.c_str();
    CFilterConverter converter(&stream.record());
    ASSERT_TRUE(converter.isOpen());
    EXPECT_EQ(converter.getProgress(), 0);
    converter.convert();
    EXPECT_EQ(converter.getProgress(), 1000);
}

TEST_F(FilterConverter, UnknownCodeWritesTheHtmlOfCodeZero)
{
    const std::string html = convertScript(m_folder, sampleScript, 0);
    EXPECT_EQ(convertScript(m_folder, sampleScript, 999), html);
    EXPECT_NE(html.find("<!-- [[ Fields-->"), std::string::npos);
    EXPECT_NE(html.find(">Report<"), std::string::npos);
}

struct TemporaryNameCase {
    const char* label;
    const char* temporaryName;
};

class FilterConverterTemporaryNames : public FilterConverter,
                                      public ::testing::WithParamInterface<TemporaryNameCase> {};

TEST_P(FilterConverterTemporaryNames, BlankOrMissingNamesOpenTheFileName)
{
    const std::string path = m_folder.write("doc.cks", "chunk text none\ntext a\n");
    LogCapture capture;
    Document document(path, GetParam().temporaryName);
    CFilterConverter converter(document.record());
    EXPECT_TRUE(converter.isOpen());
    EXPECT_STREQ(converter.path().text(), path.c_str());
    EXPECT_STREQ(converter.client().fileName().text(), path.c_str());
    for (const std::string& line : capture.lines())
        EXPECT_EQ(line.find("Using temp file"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Table, FilterConverterTemporaryNames,
                         ::testing::Values(TemporaryNameCase{"Null", nullptr}, TemporaryNameCase{"Empty", ""},
                                           TemporaryNameCase{"ThreeBlanks", "   "},
                                           TemporaryNameCase{"TabCrLf", "\t\r\n"},
                                           TemporaryNameCase{"VtFf", "\v\f"}),
                         [](const ::testing::TestParamInfo<TemporaryNameCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(FilterConverter, TemporaryCopyIsOpenedAndBothNamesAreLogged)
{
    const std::string copy = m_folder.write("copy.cks", "chunk text none\ntext from the copy\n");
    const std::string original = (m_folder.path() / "missing.cks").string();
    LogCapture capture;
    Document document(original, copy.c_str());
    CFilterConverter converter(document.record());
    ASSERT_TRUE(converter.isOpen());
    const std::string scope = std::string("CFilterConverter::CFilterConverter ") + buildDate();
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "<" + scope + ">\r\n",
                                   "\tFile:  " + original + "\r\n",
                                   "\tUsing temp file:  " + copy + "\r\n",
                                   "\tOpening filter...\r\n",
                                   "\tLoadIFilter " + copy + "\r\n",
                                   "\tLoadIFilter returned  returned S_OK(0x0)\r\n",
                                   "\tFlags:  0 (0x0)\r\n",
                                   "\tIFilter client constructed successfully\r\n",
                                   "</" + scope + ">\r\n",
                               }));
    converter.setOutputFormat(107);
    converter.convert();
    EXPECT_EQ(readAll(converter.openOutputReader()), "from the copy");
}

TEST_F(FilterConverter, NoRegisteredFilterLeavesItClosedWithNoOutput)
{
    LogCapture capture;
    const std::string path = (m_folder.path() / "doc.unknown").string();
    Document document(path);
    CFilterConverter converter(document.record());
    EXPECT_FALSE(converter.isOpen());
    EXPECT_EQ(converter.client().filter(), nullptr);
    const std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(countLines(lines, "\tIFilter client could not be constructed\r\n"), 1);
    EXPECT_EQ(countLines(lines, "\tIFilter client constructed successfully\r\n"), 0);
    EXPECT_EQ(converter.getOutputSize(), 0);
}

// How COM stood on the thread before the converter was built.
enum class ComBefore { none, multithreaded, apartment };

struct ComCase {
    const char* label;
    ComBefore before;
    bool balanced;
};

class FilterConverterCom : public FilterConverter, public ::testing::WithParamInterface<ComCase> {};

TEST_P(FilterConverterCom, OnlyItsOwnSuccessfulInitialisationIsUndone)
{
    const std::string path = m_folder.write("doc.cks", "chunk text none\ntext a\n");
    const ComCase c = GetParam();
    // A thread of its own, so that COM starts uninitialised.
    std::thread([&] {
        if (c.before == ComBefore::multithreaded) {
            ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        }
        if (c.before == ComBefore::apartment) {
            ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        }
        {
            Document document(path);
            CFilterConverter converter(document.record());
            EXPECT_TRUE(converter.isOpen());
            EXPECT_EQ(converter.comInitialised(), c.balanced);
            converter.setOutputFormat(107);
            converter.convert();
            EXPECT_EQ(readAll(converter.openOutputReader()), "a");
        }
        // Undo our own initialisation; then a call is the first one again,
        // since the converter left no level behind.
        if (c.before != ComBefore::none) CoUninitialize();
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    }).join();
}

INSTANTIATE_TEST_SUITE_P(Table, FilterConverterCom,
                         ::testing::Values(ComCase{"FreshThread", ComBefore::none, true},
                                           ComCase{"AlreadyMultithreaded", ComBefore::multithreaded, true},
                                           ComCase{"SingleThreadedApartment", ComBefore::apartment, false}),
                         [](const ::testing::TestParamInfo<ComCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(FilterConverter, OutputPast16MiBSpillsReadsBackCompleteAndIsDeletedWithTheConverter)
{
    ScratchFolder temporary("filterconverter-spill");
    TemporaryFolderSetting setting(temporary.text());
    constexpr std::int64_t length = 16 * 1024 * 1024 + 5000;
    const std::string path =
        m_folder.write("big.cks", "chunk text none\ntext/repeat=" + std::to_string(length) +
                                      " x\nchunk text eos\ntext end\n");
    {
        Document document(path);
        CFilterConverter converter(document.record());
        ASSERT_TRUE(converter.isOpen());
        converter.setOutputFormat(107);
        converter.convert();
        ASSERT_TRUE(converter.output().isSpilled());
        const std::string spillName = converter.output().spillFileName();
        EXPECT_EQ(spillName.rfind(temporary.text(), 0), 0u) << spillName;
        const std::string text = readAll(converter.openOutputReader());
        EXPECT_EQ(text.size(), static_cast<std::size_t>(length) + 5);
        EXPECT_EQ(text, std::string(static_cast<std::size_t>(length), 'x') + "\r\nend");
        EXPECT_EQ(converter.getOutputSize(), length + 5);
        EXPECT_EQ(heldSpillFiles(temporary.text()).size(), 1u);
    }
    EXPECT_TRUE(heldSpillFiles(temporary.text()).empty());
    EXPECT_TRUE(spillFilesOnDisk(temporary.text()).empty());
}

}  // namespace
