// The chunk loop's events through the formatter mapping onto a recording
// writer: field blocks in front of what follows them, breaks, the default
// format, and fields that nothing after them would write.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "converter/RecordedFormatter.h"
#include "ifilter/CIFilterToConversionFormatter.h"
#include "posix/ScriptedDocument.h"

namespace {

// Font sizes are in tenths of a point, so 120 is twelve point. This call is expected before the
// first text and again after each field block that text follows, since the block sets fonts of its
// own.
const std::string timesFormat = formatCall(120, "Times New Roman");

// The calls that show the order of fields, text and breaks.
std::vector<std::string> visibleCalls(const RecordingWriter& writer)
{
    // The quote and "U+" let single characters through, which are recorded either as 'a' or as
    // U+0020. Calls with other beginnings are left out, so the tables do not depend on them.
    static const char* const kept[] = {"beginDocument",   "endDocument", "writeMarker", "beginField",
                                       "lineBreak",       "pageBreak",   "'",           "U+",
                                       "beginCharFormat", "flushOutput"};
    std::vector<std::string> out;
    for (const std::string& call : writer.calls())
        for (const char* prefix : kept)
            if (call.rfind(prefix, 0) == 0) {
                // A call is added once, at the first prefix that fits.
                out.push_back(call);
                break;
            }
    return out;
}

void addChars(std::vector<std::string>& out, const std::string& text)
{
    // Every char becomes one unit, so expected texts have to be ASCII; a UTF-8 sequence would be
    // split into its bytes.
    for (char c : text) out.push_back(RecordingWriter::unitName(static_cast<WCHAR>(c)));
}

// The visible calls of a field block of name, value, name, value ...
std::vector<std::string> fieldBlock(std::initializer_list<const char*> pairs)
{
    // Takes names and values in turn, so the list must have an even length. One pair of markers
    // encloses all the pairs, which is how a test tells one block with two fields from two blocks.
    std::vector<std::string> out{"writeMarker [[ Fields|"};
    for (auto at = pairs.begin(); at != pairs.end(); at += 2) {
        // The name is written in the 8 point font with the extra argument 1, and the value after
        // it in the same font without it.
        out.push_back(formatCall(80, "Tahoma", 1));
        out.push_back(std::string("beginField ") + at[0] + " +comment");
        out.push_back(formatCall(80, "Tahoma"));
        addChars(out, at[1]);
    }
    out.push_back("writeMarker ]] Fields|");
    return out;
}

// Pieces of an expected call sequence put together.
std::vector<std::string> seq(std::initializer_list<std::vector<std::string>> parts)
{
    // Joins the parts in order, so that a row can mix plain calls with the lists from fieldBlock()
    // and text().
    std::vector<std::string> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<std::string> text(const std::string& t)
{
    std::vector<std::string> out;
    addChars(out, t);
    return out;
}

// These value chunks carry no break, so a row that uses them gets breaks only from its other
// chunks.
const char titleChunk[] = "chunk value none propid=2\nvalue LPWSTR Report\n";
const char authorChunk[] = "chunk value none propid=4\nvalue LPWSTR Ann\n";

struct MappingCase {
    const char* name;
    std::string script;
    std::vector<std::string> expected;
};

class FormatterMapping : public ::testing::TestWithParam<MappingCase> {
protected:
    // The client writes to m_formatter by pointer. m_formatter is declared before m_client and so
    // outlives it.
    FormatterMapping() { m_client.setFormatter(&m_formatter); }

    void run(const std::string& script)
    {
        const std::string path = writeScript(m_folder, "doc.cks", script);
        ASSERT_TRUE(m_client.open(path.c_str()));
        EXPECT_TRUE(m_client.parse());
    }

    ScratchFolder m_folder{"mapping"};
    ScriptedFilters m_filters;
    RecordedFormatter m_formatter;
    CIFilterToConversionFormatter m_client;
};

TEST_P(FormatterMapping, WritesFieldsTextAndBreaksInOrder)
{
    run(GetParam().script);
    EXPECT_EQ(visibleCalls(m_formatter.writer), GetParam().expected);
    // Whatever the script, no field may be left waiting after the parse, also when nothing follows
    // the fields.
    EXPECT_EQ(m_client.pendingFields().count(), 0);
}

// The break of the first chunk writes nothing, as there is nothing before it to part from. Between
// chunks a word break gives a blank, sentence and paragraph breaks a line break, a chapter break a
// page break. After a field block its own line break is enough for a paragraph end, but a chapter
// end still adds the page break. No row expects endDocument, because parse() does not finish the
// document.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatterMapping,
    ::testing::Values(
        MappingCase{"TwoValuesThenTextMakeOneBlockThenALineBreak",
                    std::string(titleChunk) + authorChunk + "chunk text none\ntext Hi\n",
                    seq({{"beginDocument"},
                         fieldBlock({"Title", "Report", "Author", "Ann"}),
                         {"lineBreak", timesFormat},
                         text("Hi")})},
        MappingCase{
            "SentenceBreakBetweenValuesDoesNotWriteThem",
            std::string(titleChunk) + "chunk value eos propid=4\nvalue LPWSTR Ann\nchunk text none\ntext x\n",
            seq({{"beginDocument", "lineBreak"},
                 fieldBlock({"Title", "Report", "Author", "Ann"}),
                 {"lineBreak", timesFormat, "'x'"}})},
        // A break lies between a chunk and the one before it: a word break is
        // a blank, a paragraph break a line end, where the text has none.
        MappingCase{"EveryBreakTypeBetweenChunks",
                    "chunk text eow\ntext a\nchunk text eow\ntext b\nchunk text eos\ntext c\n"
                    "chunk text eop\ntext d\nchunk text eoc\ntext e\nchunk text none\ntext f\n",
                    seq({{"beginDocument", timesFormat, "'a'", "U+0020", "'b'", "lineBreak", "'c'",
                          "lineBreak", "'d'", "pageBreak", "'e'", "'f'"}})},
        MappingCase{"TextWithItsOwnSpacingKeepsIt",
                    "chunk text none\ntext a\\s\nchunk text eow\ntext b\\n\nchunk text eop\ntext c\n"
                    "chunk text eow\ntext d\\t\nchunk text eow\ntext e\n",
                    seq({{"beginDocument", timesFormat, "'a'", "U+0020", "'b'", "lineBreak", "'c'", "U+0020",
                          "'d'", "U+0009", "'e'"}})},
        MappingCase{"ChapterEndWritesFieldsThenAPageBreak",
                    std::string("chunk text none\ntext a\n") + titleChunk + "chunk text eoc\ntext b\n",
                    seq({{"beginDocument", timesFormat, "'a'"},
                         fieldBlock({"Title", "Report"}),
                         {"lineBreak", "pageBreak", timesFormat, "'b'"}})},
        MappingCase{
            "ParagraphEndWritesFields", std::string(titleChunk) + "chunk text eop\ntext b\n",
            seq({{"beginDocument"}, fieldBlock({"Title", "Report"}), {"lineBreak", timesFormat, "'b'"}})},
        MappingCase{"BlankValuesAreNotKept",
                    "chunk value none propid=2\nvalue LPWSTR \\s\\t\nchunk text none\ntext a\n",
                    seq({{"beginDocument", timesFormat, "'a'"}})},
        // Nothing follows these fields: they are written once the chunks end.
        MappingCase{
            "PropertiesOnlyAreWrittenAtTheEnd", std::string(titleChunk) + authorChunk,
            seq({{"beginDocument"}, fieldBlock({"Title", "Report", "Author", "Ann"}), {"lineBreak"}})},
        MappingCase{
            "PropertiesAfterTheTextAreWrittenAtTheEnd", std::string("chunk text none\ntext a\n") + titleChunk,
            seq({{"beginDocument", timesFormat, "'a'"}, fieldBlock({"Title", "Report"}), {"lineBreak"}})}),
    [](const ::testing::TestParamInfo<MappingCase>& info) { return std::string(info.param.name); });

// The client is driven directly, without a filter, to show the part that parse() leaves out. The
// field must be written before endDocument, and flushOutput comes last so that it covers
// everything.
TEST(FormatterMappingEnd, EndParseWritesPendingFieldsThenFinishesAndFlushes)
{
    RecordedFormatter formatter;
    CIFilterToConversionFormatter client;
    client.setFormatter(&formatter);
    // The callbacks are made in the order of a document: begin, content, end.
    client.onBeginParse();
    client.onProperty("Title", "Report");
    client.onEndParse();
    EXPECT_EQ(visibleCalls(formatter.writer), seq({{"beginDocument"},
                                                   fieldBlock({"Title", "Report"}),
                                                   {"lineBreak", "endDocument", "flushOutput"}}));
}

TEST(FormatterMappingEnd, DefaultFormatIsTwelvePointTimesNewRoman)
{
    const CharFormat& format = CIFilterToConversionFormatter::defaultCharFormat();
    // Only three members are set below. The comparison covers the whole struct, so the others must
    // keep the value they get from the empty braces.
    CharFormat expected{};
    expected.ownerFlag = 1;
    expected.fontSize = 120;
    // 15 letters and the closing NUL make 16 bytes.
    std::memcpy(expected.fontName, "Times New Roman", 16);
    EXPECT_EQ(std::memcmp(&format, &expected, sizeof format), 0);
}

}  // namespace
