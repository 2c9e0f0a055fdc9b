// Chunk scripts opened and read through the built library as the engine
// does, on both platforms: the converter's goldens in every output code, a
// surrogate pair split between two text pieces, a type without a filter,
// and an output that spills into the temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PluginHarness.h"
#include "converter/ScriptFilterInstalled.h"
#include "platform/Platform.h"
#include "support/GoldenCases.h"
#include "support/GoldenFile.h"
#include "support/ScratchFolder.h"
#include "support/SpillFiles.h"
#include "support/TemporaryFolderSetting.h"
#include "support/TextBytes.h"

namespace {

constexpr std::int32_t utf8Code = 107;

class ScriptDocuments : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin().isLoaded()) << plugin().error(); }

    // A document whose file holds bytes.
    EngineDocument document(const std::string& name, const std::string& bytes, std::int32_t code = utf8Code)
    {
        return EngineDocument(m_folder.write(name, bytes), bytes, code);
    }

    // The whole conversion of a document whose file holds bytes.
    std::string convert(const std::string& name, const std::string& bytes, std::int32_t code)
    {
        EngineDocument doc = document(name, bytes, code);
        Handle handle(doc.open());
        EXPECT_NE(handle.get(), nullptr) << name;
        return handle.get() != nullptr ? readToEnd(handle.get()) : std::string();
    }

    ScratchFolder m_folder{"plugin-scripts"};
    ScriptFilterInstalled m_filter;
};

class PluginGolden : public ScriptDocuments, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(PluginGolden, GivesTheReviewedBytes)
{
    const GoldenCase& c = GetParam();
    const std::string source = goldenSource(c, OSV_SAMPLES_DIR, OSV_CONVERTER_SCRIPTS_DIR);
    if (source.substr(source.size() - 4) == ".txt" && !hasPlainTextFilter())
        GTEST_SKIP() << "no filter for .txt on this platform";
    bool found = false;
    const std::string bytes = readWholeFile(source, found);
    ASSERT_TRUE(found) << source;
    EngineDocument doc(source, bytes, std::stoi(c.code));
    Handle handle(doc.open());
    ASSERT_NE(handle.get(), nullptr);
    EXPECT_TRUE(matchesGolden(OSV_GOLDEN_DIR, OSV_GOLDEN_ACTUAL_DIR, c.fileName(), readToEnd(handle.get())));
}

INSTANTIATE_TEST_SUITE_P(EveryGolden, PluginGolden, ::testing::ValuesIn(goldenCases(OSV_GOLDEN_DIR)),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             return info.param.testName();
                         });

TEST_F(ScriptDocuments, PropertiesAndTextComeThroughTheFilter)
{
    const std::string script =
        "chunk value none propid=2\nvalue LPWSTR Report\nchunk text none\ntext Caf\\u00e9\n";
    const std::string text = convert("doc.cks", script, utf8Code);
    EXPECT_EQ(text, " Title: \tReport\t\r\n \r\nCaf\xc3\xa9") << hexOf(text);
}

// 1023 units and the emoji's high surrogate fill the first 1024-unit
// GetText piece; the other script hands the same text out in two pieces
// that keep the pair together.
const std::string emojiAcross = "chunk text none\ntext " + std::string(1023, 'a') + "\\U0001F600 and after\n";
const std::string emojiWithin =
    "chunk text none\ntext " + std::string(1023, 'a') + "\ntext \\U0001F600 and after\n";

// Every output code, and one that selects no writer of its own.
const std::int32_t outputCodes[] = {106, 107, 108, 202, 212, -212, 234, 238, 255, 256, 0};

class ScriptDocumentCodes : public ScriptDocuments, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(ScriptDocumentCodes, EmojiAcrossTheGetTextPieceBoundaryComesOutAsWithinOnePiece)
{
    const std::string across = convert("across.cks", emojiAcross, GetParam());
    EXPECT_EQ(across, convert("within.cks", emojiWithin, GetParam()));
    EXPECT_NE(across.find("and after"), std::string::npos) << across;
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptDocumentCodes, ::testing::ValuesIn(outputCodes),
                         [](const ::testing::TestParamInfo<std::int32_t>& info) {
                             return std::string("Code") + (info.param < 0 ? "Minus" : "") +
                                    std::to_string(std::abs(info.param));
                         });

TEST_F(ScriptDocuments, EmojiAcrossTheGetTextPieceBoundaryIsOneFourByteCharacterInUtf8)
{
    EXPECT_EQ(convert("emoji.cks", emojiAcross, utf8Code),
              std::string(1023, 'a') + "\xf0\x9f\x98\x80 and after");
}

TEST_F(ScriptDocuments, NoFilterForTheTypeGivesANullHandleAndSaysWhy)
{
    PluginLog log;
    EngineDocument doc = document("doc.unknown-type", "chunk text none\ntext a\n");
    EXPECT_EQ(doc.open(), nullptr);
    const std::string openLine = "Open returned REGDB_E_CLASSNOTREG(0x80040154) " + m_folder.text() +
                                 (m_folder.text().find('\\') != std::string::npos ? "\\" : "/") +
                                 "doc.unknown-type";
    const std::vector<std::string> expected = {"<makeViewerImp IFilter>", openLine,
                                               "IFilter client could not be constructed",
                                               "</makeViewerImp IFilter>"};
    std::vector<std::string> seen;
    for (const std::string& line : log.messages()) {
        for (const std::string& wanted : expected) {
            if (line == wanted) seen.push_back(line);
        }
    }
    EXPECT_EQ(seen, expected);
}

// A presentation whose pictures no filter reads: after every slide the next
// GetChunk answers FILTER_E_EMBEDDING_UNAVAILABLE, which is no failure, so
// that nothing after slide 64 is lost.
TEST_F(ScriptDocuments, UnavailableEmbeddingsLoseNoSlide)
{
    std::string slides, withPictures;
    for (int slide = 1; slide <= 100; ++slide) {
        const std::string chunk = "chunk text eop\ntext Slide " + std::to_string(slide) + "\n";
        slides += chunk;
        withPictures += chunk + "chunk-error FILTER_E_EMBEDDING_UNAVAILABLE\n";
    }
    const std::string text = convert("pictures.cks", withPictures, utf8Code);
    EXPECT_EQ(text, convert("slides.cks", slides, utf8Code));
    EXPECT_NE(text.find("Slide 100"), std::string::npos) << text;
}

// GetText answers without units for ever: the chunk's text ends after 64
// of them, the document goes on.
TEST_F(ScriptDocuments, TextPiecesWithoutUnitsEndOnlyTheirChunk)
{
    PluginLog log;
    const std::string text = convert(
        "empty-pieces.cks",
        "chunk text none\ntext before\nchunk text eop\ntext/pieces=endless\nchunk text eop\ntext after\n",
        utf8Code);
    EXPECT_EQ(text, convert("no-pieces.cks",
                            "chunk text none\ntext before\nchunk text eop\nchunk text eop\ntext after\n",
                            utf8Code));
    const std::vector<std::string> lines = log.messages();
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "Giving up on the chunk's text -- no units in 64 pieces"), 1);
}

// The converter has read no input but has converted everything: each block's
// progress is the delivered share of the output, 1000 at the last block.
TEST_F(ScriptDocuments, BlockProgressRisesToOneThousandAtTheLastBlock)
{
    EngineDocument doc = document("long.cks", "chunk text none\ntext/repeat=100000 y\n");
    Handle handle(doc.open());
    ASSERT_NE(handle.get(), nullptr);
    std::vector<std::int32_t> progress;
    for (Block block = readBlock(handle.get(), 32000); block.count > 0;
         block = readBlock(handle.get(), 32000))
        progress.push_back(block.progress);
    EXPECT_EQ(progress, (std::vector<std::int32_t>{319, 639, 959, 1000}));
}

TEST_F(ScriptDocuments, OutputInOneBlockReportsOneThousand)
{
    // The file is larger than 1000 bytes; the converter never reads it.
    EngineDocument doc =
        document("short.cks", "chunk text none\ntext abc\n# " + std::string(2000, '-') + "\n");
    Handle handle(doc.open());
    ASSERT_NE(handle.get(), nullptr);
    const Block only = readBlock(handle.get(), 32000);
    EXPECT_EQ(only.count, 3);
    EXPECT_EQ(only.progress, 1000);
}

TEST_F(ScriptDocuments, OutputPast16MiBSpillsIntoTheTemporaryFolderUntilDestroy)
{
    ScratchFolder temporary("plugin-spill");
    TemporaryFolderSetting setting(temporary.text());
    char folder[1024] = {};
    ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
    constexpr std::size_t length = 16 * 1024 * 1024 + 100;
    EngineDocument doc =
        document("big.cks", "chunk text none\ntext/repeat=" + std::to_string(length) + " y\n");
    void* handle = doc.open();
    ASSERT_NE(handle, nullptr);
    const Block first = readBlock(handle, 32000);
    const std::vector<HeldSpillFile> spilled = heldSpillFiles(folder);
    ASSERT_EQ(spilled.size(), 1u) << folder;
    const std::string name = std::filesystem::u8path(spilled[0].name).filename().u8string();
    EXPECT_EQ(name.rfind("~~OstrelTemp_CTOSCVT", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
    const std::string text = first.bytes + readToEnd(handle);
    EXPECT_TRUE(text == std::string(length, 'y')) << text.size();
    viewer().destroyFn(handle);
    EXPECT_TRUE(heldSpillFiles(folder).empty());
    EXPECT_TRUE(spillFilesOnDisk(folder).empty());
}

}  // namespace
