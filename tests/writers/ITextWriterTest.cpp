// The plain-text defaults, seen through CUtf8TextWriter, whose only own
// operation is writeChar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/CWriter.h"
#include "writers/CUtf8TextWriter.h"
#include "WriterTesting.h"

namespace {

using namespace std::string_literals;
using Case = WriterCase<CUtf8TextWriter>;

ParagraphFormat paragraph()
{
    return ParagraphFormat{};
}

std::string lines(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += "\r\n";
    return s;
}

class ITextWriterDefaults : public testing::TestWithParam<Case> {};

TEST_P(ITextWriterDefaults, WritesExactBytes)
{
    EXPECT_BYTES(render(GetParam().events), GetParam().expected);
}

const std::vector<Case> defaultCases = {
    {"WriteCharsLengthZero", [](CUtf8TextWriter& w) { w.writeChars("abc", 0); }, ""},
    {"WriteCharsNegativeLengthStopsAtNul", [](CUtf8TextWriter& w) { w.writeChars("ab\0c", -1); }, "ab"},
    {"WriteCharsCountedLengthPassesNul", [](CUtf8TextWriter& w) { w.writeChars("a\0b", 3); }, "a\0b"s},
    {"WriteCharsHighBytesAreLatin1Units", [](CUtf8TextWriter& w) { w.writeChars("\x80\xe9\xff", 3); },
     "\xc2\x80\xc3\xa9\xc3\xbf"},
    {"WriteCharsNull", [](CUtf8TextWriter& w) { w.writeChars(nullptr, -1); }, ""},
    {"WriteWideCharsLengthZero", [](CUtf8TextWriter& w) { w.writeWideChars(OSV_WIDE("ab"), 0); }, ""},
    {"WriteWideCharsNegativeLengthStopsAtNul",
     [](CUtf8TextWriter& w) { w.writeWideChars(OSV_WIDE("a\u00e9"), -1); }, "a\xc3\xa9"},
    {"SpaceBefore1000GivesSevenLines",
     [](CUtf8TextWriter& w) {
         auto p = paragraph();
         p.spaceBefore = 1000;
         w.beginParagraph(&p);
     },
     lines(7)},
    {"SpaceBefore2000IsCappedAtTenLines",
     [](CUtf8TextWriter& w) {
         auto p = paragraph();
         p.spaceBefore = 2000;
         w.beginParagraph(&p);
     },
     lines(10)},
    {"SpaceBeforeBelowHalfALineGivesNone",
     [](CUtf8TextWriter& w) {
         auto p = paragraph();
         p.spaceBefore = 71;
         w.beginParagraph(&p);
     },
     ""},
    {"PageBreakAfterBreaksBeforeInsteadOfSpaceBefore",
     [](CUtf8TextWriter& w) {
         auto p = paragraph();
         p.pageBreakAfter = 1;
         p.spaceBefore = 1000;
         w.beginParagraph(&p);
     },
     "\r\n\f"},
    {"PageBreakBefore",
     [](CUtf8TextWriter& w) {
         auto p = paragraph();
         p.pageBreakBefore = 1;
         w.beginParagraph(&p);
     },
     "\r\n\f"},
    {"AlignRightIndentsForty",
     [](CUtf8TextWriter& w) {
         auto p = paragraph();
         p.alignRight = 1;
         w.beginParagraph(&p);
     },
     std::string(40, ' ')},
    {"AlignCenterIndentsTwenty",
     [](CUtf8TextWriter& w) {
         auto p = paragraph();
         p.alignCenter = 1;
         w.beginParagraph(&p);
     },
     std::string(20, ' ')},
    {"IndentSumsLeftAndFirstLineParts",
     [](CUtf8TextWriter& w) {
         auto p = paragraph();
         p.leftIndent1 = 5000;   // not used
         p.rightIndent1 = 5000;  // not used
         p.leftIndent2 = 1440;
         p.leftIndent3 = 288;
         p.firstLineIndent1 = -144;
         p.firstLineIndent2 = 143;
         w.beginParagraph(&p);
     },
     std::string(11, ' ')},
    {"NegativeIndentWritesNothing",
     [](CUtf8TextWriter& w) {
         auto p = paragraph();
         p.firstLineIndent1 = -1440;
         w.beginParagraph(&p);
     },
     ""},
    {"EndParagraphOwesSpaceAfterLines",
     [](CUtf8TextWriter& w) {
         auto p = paragraph();
         p.spaceAfter = 288;
         w.beginParagraph(&p);
         w.writeChar('a');
         w.endParagraph();
     },
     "a" + lines(3)},
    {"SpaceAfterIsCappedAtTen",
     [](CUtf8TextWriter& w) {
         auto p = paragraph();
         p.spaceAfter = 100000;
         w.beginParagraph(&p);
         w.endParagraph();
     },
     lines(11)},
    {"NegativeSpaceAfterOwesNothing",
     [](CUtf8TextWriter& w) {
         auto p = paragraph();
         p.spaceAfter = -1000;
         w.beginParagraph(&p);
         w.endParagraph();
     },
     lines(1)},
    {"NextParagraphOverwritesSpaceAfter",
     [](CUtf8TextWriter& w) {
         auto p = paragraph();
         p.spaceAfter = 288;
         w.beginParagraph(&p);
         auto q = paragraph();
         w.beginParagraph(&q);
         w.endParagraph();
     },
     lines(1)},
    {"FootnoteBlankTextGivesNumber", [](CUtf8TextWriter& w) { w.footnoteReference(3, "  "); }, " 3 "},
    {"FootnoteNullTextGivesNumber", [](CUtf8TextWriter& w) { w.footnoteReference(-12, nullptr); }, " -12 "},
    {"FootnoteText", [](CUtf8TextWriter& w) { w.footnoteReference(3, "a"); }, " a "},
    {"FootnoteTextGoesThroughWriteChar", [](CUtf8TextWriter& w) { w.footnoteReference(3, "\xe9"); },
     " \xc3\xa9 "},
    {"FootnoteMarkAsReference", [](CUtf8TextWriter& w) { w.footnoteMark(7, ""); }, " 7 "},
    {"MarkersSectionsAndMarkedRunsOneSpaceEach",
     [](CUtf8TextWriter& w) {
         w.writeMarker("[[ Fields", "text");
         w.beginSection("Intro", "Section");
         w.endSection("Intro", "Section");
         w.beginMarkedRun();
         w.endMarkedRun();
     },
     "     "},
    {"RowsCellsAndBreaks",
     [](CUtf8TextWriter& w) {
         TableFormat t{};
         CellFormat c{};
         w.beginTable(&t);
         w.beginRow();
         w.beginCell(&c);
         w.endCell();
         w.endRow();
         w.endTable();
         w.lineBreak();
         w.pageBreak();
     },
     "\t\r\n\r\n\r\n\f"},
    {"StructureWithoutTextWritesNothing",
     [](CUtf8TextWriter& w) {
         CharFormat f{};
         w.beginDocument();
         w.beginDefaultTable();
         w.beginCharFormat(&f);
         w.endCharFormat();
         w.beginLink("target");
         w.endLink();
         w.beginAnchor("name");
         w.endAnchor();
         w.beginField(OSV_WIDE("Title"), true);
         w.endField();
         w.writeHtmlRaw("<b>");
         w.writeHtmlHead("<style>", "x");
         w.writeRtfRaw("\\par");
         w.endDocument();
     },
     ""},
    {"TabAndNonBreakingSpaceGoToTheSink",
     [](CUtf8TextWriter& w) {
         w.writeTab();
         w.writeNonBreakingSpace();
     },
     "\t "},
    {"WriteTextAndBytesPassUnchanged",
     [](CUtf8TextWriter& w) {
         w.writeText("\x01\xe9<", 3);
         w.writeText("ab", -1);
         w.writeBytes("\x02\0"s.data(), 2);
         w.writeBytes(nullptr, 4);
     },
     "\x01\xe9<ab\x02\0"s},
    {"WriteMarkupIsWriteBytes",
     [](CUtf8TextWriter& w) {
         w.writeMarkup("<html><body>x", -1, true);
         w.writeMarkup("<p>", 3, false);
     },
     "<html><body>x<p>"},
};

INSTANTIATE_TEST_SUITE_P(Table, ITextWriterDefaults, testing::ValuesIn(defaultCases), CaseName());

TEST(ITextWriter, StartsWithoutSinkAndNotPreformatted)
{
    CUtf8TextWriter writer;
    EXPECT_EQ(writer.sink(), nullptr);
    EXPECT_FALSE(writer.isPreformatted());
    writer.setPreformatted(true);
    EXPECT_TRUE(writer.isPreformatted());
    writer.setPreformatted(false);
    EXPECT_FALSE(writer.isPreformatted());
}

// A buffered sink whose own flush would close its destination.
class ClosingSink : public CWriter {
public:
    void writeRaw(const char* bytes, std::int32_t length) override
    {
        blocks.emplace_back(bytes, static_cast<std::size_t>(length));
    }
    void flush() override { closed = true; }

    std::vector<std::string> blocks;
    bool closed = false;
};

TEST(ITextWriterFlushOutput, DeliversStagedBytesWithoutTheSinksOwnFlush)
{
    ClosingSink sink;
    CUtf8TextWriter writer;
    writer.setSink(&sink);
    writer.flushOutput();
    EXPECT_TRUE(sink.blocks.empty());

    writer.writeChars("abc", 3);
    EXPECT_TRUE(sink.blocks.empty());
    writer.flushOutput();
    ASSERT_EQ(sink.blocks.size(), 1u);
    EXPECT_EQ(sink.blocks[0], "abc");
    EXPECT_EQ(sink.stagedLength(), 0);
    EXPECT_FALSE(sink.closed);

    writer.flushOutput();
    EXPECT_EQ(sink.blocks.size(), 1u);
}

TEST(ITextWriterFlushOutput, UnbufferedSinkHasNothingToFlush)
{
    CWriterToString_Deprecated sink;
    CUtf8TextWriter writer;
    writer.setSink(&sink);
    writer.writeChar('a');
    writer.flushOutput();
    EXPECT_EQ(bytesOf(sink.collected()), "a");
}

TEST(ITextWriterFootnote, LongNoteTextGrowsPastTheScratchCapacity)
{
    const std::string note(3000, 'n');
    EXPECT_EQ(render<CUtf8TextWriter>([&](CUtf8TextWriter& w) { w.footnoteReference(1, note.c_str()); }),
              " " + note + " ");
}

}  // namespace
