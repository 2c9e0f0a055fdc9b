/*
 * Pins the exact bytes of two RTF writers. CRtfTextWriter flattens a table into lines, with a tab
 * word after each cell and a line word after each row, while CInternalRtfTextWriter writes real
 * table rows with cell positions. Both are tested by tables of cases that hold a name, the events
 * to send and the expected bytes. Much of what they check is spacing, since a structural event
 * adds a space or not depending on the character written before it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "writers/CInternalRtfTextWriter.h"
#include "writers/CRtfTextWriter.h"
#include "WriterTesting.h"

namespace {

using namespace std::string_literals;
using W = CRtfTextWriter;
using Case = WriterCase<W>;

class RtfWriter : public testing::TestWithParam<Case> {};

TEST_P(RtfWriter, WritesExactBytes)
{
    EXPECT_BYTES(render(GetParam().events), GetParam().expected);
}

// Characters from 80 up are written as their UTF-16 unit in decimal, followed by the escape for
// 3f, the question mark shown by readers that do not know the Unicode word. A pair takes two such
// words, as D83D is 55357 and DE00 is 56832, and a lone half becomes 65533. A0 is different and
// comes out as a plain space. CR and LF are kept, each with a space before it.
const std::vector<Case> charCases = {
    {"CharOpenBrace", unit('{'), "\\{"},
    {"CharCloseBrace", unit('}'), "\\}"},
    {"CharBackslash", unit('\\'), "\\\\"},
    {"CharEAcute", unit(0x00E9), "\\u233\\'3f"},
    {"CharFirstNonAscii", unit(0x0080), "\\u128\\'3f"},
    {"CharByteOrderMark", unit(0xFEFF), "\\u65279\\'3f"},
    // A reader would take the character after a lone half as its partner.
    {"CharLoneHighSurrogateIsReplaced", unit(0xD83D), "\\u65533\\'3f"},
    {"CharLoneLowSurrogateIsReplaced", unit(0xDE00), "\\u65533\\'3f"},
    {"SurrogatePairIsTwoUnicodeWords", [](W& w) { w.writeSurrogatePair(0xD83D, 0xDE00); },
     "\\u55357\\'3f\\u56832\\'3f"},
    {"SurrogatePairIsNoSpaceForSeparating",
     [](W& w) {
         // The pair has to replace the space as the last character written, or endCell would add
         // no space of its own.
         w.writeChar(' ');
         w.writeSurrogatePair(0xD83D, 0xDE00);
         w.endCell();
     },
     " \\u55357\\'3f\\u56832\\'3f \\tab "},
    {"FieldNameLoneSurrogateIsReplaced",
     [](W& w) {
         // No length is passed, so the list needs its closing 0 to end the name.
         w.beginField(WideText{'a', 0xDE00, 0xD83D, 0}.c_str(), true);
     },
     "\\|a\\u65533\\'3f\\u65533\\'3f| "},
    {"CharTab", unit('\t'), " "},
    {"CharNul", unit(0), " "},
    {"CharUnitSeparator", unit(0x1F), " "},
    {"CharLineFeed", unit('\n'), " \n"},
    {"CharCarriageReturn", unit('\r'), " \r"},
    {"CharSpace", unit(' '), " "},
    {"CharNoBreakSpace", unit(0xA0), " "},
    {"CharDelete", unit(0x7F), "\x7f"},
    {"CharPlain", unit('a'), "a"},
    {"WriteTextByteIsItsCharacter", [](W& w) { w.writeText("\xe9{a", -1); }, "\\u233\\'3f\\{a"},
    {"WriteTextCounted", [](W& w) { w.writeText("\0b"s.data(), 2); }, " b"},
};

// A structural event first adds a space, unless the last character was one or no character has
// come yet. Only a space or A0 counts: a tab character is also written as a space, yet endCell
// after it adds another.
const std::vector<Case> separateCases = {
    {"EndCellAfterAWord",
     [](W& w) {
         w.writeChar('a');
         w.endCell();
     },
     "a \\tab "},
    {"EndCellAfterASpaceAddsNone",
     [](W& w) {
         w.writeChar(' ');
         w.endCell();
     },
     " \\tab "},
    {"EndCellAfterNoBreakSpaceAddsNone",
     [](W& w) {
         w.writeChar(0xA0);
         w.endCell();
     },
     " \\tab "},
    {"EndCellAtTheStartAddsNone", [](W& w) { w.endCell(); }, "\\tab "},
    {"EndCellAfterATabSeparates",
     [](W& w) {
         w.writeChar('\t');
         w.endCell();
     },
     "  \\tab "},
    {"TwoStructuralEventsInARow",
     [](W& w) {
         // endLink adds the space after the a, and beginLink finds it there and writes nothing.
         // The marker gives only a line feed, without its label or text.
         w.writeChar('a');
         w.endLink();
         w.beginLink("x");
         w.writeMarker("m", "t");
     },
     "a \n"},
    {"MarkerAtTheStart", [](W& w) { w.writeMarker("[[ Fields", ""); }, "\n"},
    {"DirectBytesLeaveTheSpacingAlone",
     [](W& w) {
         // lineBreak writes its word without changing what counts as the last character. endCell
         // therefore still sees the a and adds a space, although the output already ends in one.
         w.writeChar('a');
         w.lineBreak();
         w.endCell();
     },
     "a\\line  \\tab "},
};

const std::vector<Case> structureCases = {
    {"DocumentStartAndEnd",
     [](W& w) {
         w.beginDocument();
         w.endDocument();
     },
     "{\\rtf1\\ansi \n}\n"},
    {"ParagraphOutsideTable",
     [](W& w) {
         ParagraphFormat p{};
         w.beginParagraph(&p);
         w.writeChar('a');
         w.endParagraph();
     },
     "\\pard a\\par \n"},
    {"FlattenedTable",
     [](W& w) {
         // Inside the table endParagraph only separates; the tab word comes from endCell and the
         // line word from endRow. Once endTable has been called, the same endParagraph writes the
         // par word after C.
         TableFormat t{};
         CellFormat c{};
         ParagraphFormat p{};
         w.beginTable(&t);
         w.beginRow();
         w.beginCell(&c);
         w.beginParagraph(&p);
         w.writeChar('A');
         w.endParagraph();
         w.endCell();
         w.beginCell(&c);
         w.writeChar('B');
         w.endCell();
         w.endRow();
         w.endTable();
         w.writeChar('C');
         w.endParagraph();
     },
     "\n  \\pard A \\tab  B \\tab \\line \nC\\par \n"},
    {"EndTableSeparates",
     [](W& w) {
         w.beginDefaultTable();
         w.writeChar('x');
         w.endTable();
     },
     "x "},
    {"BreaksAndTab",
     [](W& w) {
         w.pageBreak();
         w.lineBreak();
         w.writeTab();
         w.writeNonBreakingSpace();
     },
     "\\page \\line \\tab  "},
    {"SectionsAndMarkedRunsWriteASpace",
     [](W& w) {
         // Names and types are not written; each of the four calls leaves one space.
         w.beginSection("n", "t");
         w.endSection("n", "t");
         w.beginMarkedRun();
         w.endMarkedRun();
     },
     "    "},
    {"FootnoteBlankText", [](W& w) { w.footnoteReference(2, " \t"); }, " {\\super 2} "},
    {"FootnoteNullText", [](W& w) { w.footnoteMark(9, nullptr); }, " {\\super 9} "},
    {"FootnoteText",
     [](W& w) {
         w.footnoteMark(2, "ii");
         w.footnoteReference(3, "iii");
     },
     " {\\super ii}  {\\super iii} "},
    {"Field",
     [](W& w) {
         w.beginField(OSV_WIDE("Title"), true);
         w.writeChar('x');
         w.endField();
     },
     "\\|Title| x\\|| "},
    {"FieldNullName", [](W& w) { w.beginField(nullptr, false); }, "\\|| "},
    {"RtfRaw",
     [](W& w) {
         w.writeRtfRaw("{\\b x}");
         w.writeRtfRaw(nullptr);
     },
     "{\\b x}"},
    {"HtmlOnlyOperationsWriteNothing",
     [](W& w) {
         w.writeHtmlRaw("<b>");
         w.writeHtmlHead("<style>", "s");
         w.beginAnchor("a");
         w.endAnchor();
     },
     ""},
    {"MarkupIsWrittenUnchanged", [](W& w) { w.writeMarkup("{\\i <x>}", -1, true); }, "{\\i <x>}"},
};

const std::vector<Case> paragraphCases = {
    {"RightLeftAndHanging", paragraph([](ParagraphFormat& p) {
         // The second part of the first-line indent decides whether the fi word is written at all.
         // The next case sets only the first part and gets none, while in the one after it 100 +
         // 50 gives 150.
         p.alignRight = 1;
         p.leftIndent2 = 720;
         p.firstLineIndent2 = -360;
     }),
     "\\pard\\qr\\li720 \\fi-360  "},
    {"FirstLineIndentOnlyFromTheSecondPart", paragraph([](ParagraphFormat& p) { p.firstLineIndent1 = 360; }),
     "\\pard "},
    {"FirstLineIndentSumsBothParts", paragraph([](ParagraphFormat& p) {
         p.firstLineIndent1 = 100;
         p.firstLineIndent2 = 50;
     }),
     "\\pard\\fi150  "},
    {"CentreWinsOverRight", paragraph([](ParagraphFormat& p) { p.alignCenter = p.alignRight = 1; }),
     "\\pard\\qc "},
    {"JustifyIsNotRendered", paragraph([](ParagraphFormat& p) { p.alignJustify = 1; }), "\\pard "},
    {"LeftSumsThreeParts", paragraph([](ParagraphFormat& p) {
         p.leftIndent1 = 100;
         p.leftIndent2 = 200;
         p.leftIndent3 = 300;
     }),
     "\\pard\\li600  "},
    {"RightIndentFirstPartOnly", paragraph([](ParagraphFormat& p) {
         // The 5000 must not appear, because only the first part is used here. The HTML writer
         // adds the two parts together.
         p.rightIndent1 = 200;
         p.rightIndent2 = 5000;
     }),
     "\\pard\\ri200  "},
    {"PageBreakBefore", paragraph([](ParagraphFormat& p) { p.pageBreakBefore = 1; }), "\\pard\\page  "},
    {"PageBreakAfterAlsoAtTheStart", paragraph([](ParagraphFormat& p) { p.pageBreakAfter = 1; }),
     "\\pard\\page  "},
    {"SpacingAndDirectionNotRendered", paragraph([](ParagraphFormat& p) {
         p.spaceBefore = 1000;
         p.spaceAfter = 1000;
         p.rightToLeft = 1;
     }),
     "\\pard "},
    {"ParagraphInsideTableOnlySeparates",
     [](W& w) {
         // The table is still open, so each paragraph ends in a space and no par word stands
         // between them.
         ParagraphFormat p{};
         w.beginDefaultTable();
         w.beginParagraph(&p);
         w.writeChar('a');
         w.endParagraph();
         w.beginParagraph(&p);
         w.writeChar('b');
         w.endParagraph();
     },
     "\\pard a \\pard b "},
};

// The fs word counts half points and fontSize tenths of a point, so 240 gives 48. The result is
// rounded to the nearest: 112 / 5 = 22.4 gives 22 and 113 / 5 = 22.6 gives 23. Small sizes are
// raised, since 60 would be 12 but is written as 15, and a size of 0 writes no fs word.
const std::vector<Case> charFormatCases = {
    {"SmallItalic", charFormat([](CharFormat& f) {
         f.fontSize = 60;
         f.italic = 1;
     }),
     "{\\plain\\fs15 \\i "},
    {"NoSize", charFormat([](CharFormat& f) { f.bold = 1; }), "{\\plain\\b "},
    {"SizeRoundsDown", charFormat([](CharFormat& f) { f.fontSize = 112; }), "{\\plain\\fs22  "},
    {"SizeRoundsUp", charFormat([](CharFormat& f) { f.fontSize = 113; }), "{\\plain\\fs23  "},
    {"SizeLowerBound", charFormat([](CharFormat& f) { f.fontSize = 74; }), "{\\plain\\fs15  "},
    {"EveryRenderedFlagInOrder", charFormat([](CharFormat& f) {
         f.fontSize = 240;
         f.bold = f.underline = f.italic = f.strikeThrough = f.hidden = 1;
     }),
     "{\\plain\\fs48 \\b\\ul\\i\\strike \\v "},
    {"OtherFieldsNotRendered", charFormat([](CharFormat& f) {
         // The HTML writer renders all of these fields; here none of them may reach the output.
         f.underline2 = f.strikeThrough2 = f.superscript = f.subscript = f.rightToLeft = 1;
         std::strcpy(f.fontName, "Arial");
         f.red = 255;
         f.hasColor = 1;
     }),
     "{\\plain "},
    {"GroupAfterAWordSeparates",
     [](W& w) {
         // The space that separates the a goes inside the group, behind the one that ends the
         // plain word. At the end of the group the space follows the brace.
         CharFormat f{};
         w.writeChar('a');
         w.beginCharFormat(&f);
         w.writeChar('b');
         w.endCharFormat();
         w.writeChar('c');
     },
     "a{\\plain  b} c"},
};

INSTANTIATE_TEST_SUITE_P(Chars, RtfWriter, testing::ValuesIn(charCases), CaseName());
INSTANTIATE_TEST_SUITE_P(Separate, RtfWriter, testing::ValuesIn(separateCases), CaseName());
INSTANTIATE_TEST_SUITE_P(Structure, RtfWriter, testing::ValuesIn(structureCases), CaseName());
INSTANTIATE_TEST_SUITE_P(Paragraph, RtfWriter, testing::ValuesIn(paragraphCases), CaseName());
INSTANTIATE_TEST_SUITE_P(CharFormat, RtfWriter, testing::ValuesIn(charFormatCases), CaseName());

using I = CInternalRtfTextWriter;

// A table of that width and one row of cells with these widths, holding the
// letters A, B, C ...
WriterEvents<I> tableWithRow(std::int32_t tablePercent, std::vector<std::int32_t> cellPercents)
{
    // Both arguments are copied into the lambda, which runs after this function has returned.
    return [tablePercent, cellPercents](I& w) {
        TableFormat t{};
        t.widthPercent = tablePercent;
        w.beginTable(&t);
        w.beginRow();
        char letter = 'A';
        for (std::int32_t percent : cellPercents) {
            CellFormat c{};
            c.widthPercent = percent;
            w.beginCell(&c);
            w.writeChar(letter++);
            w.endCell();
        }
        // The table is left open, so the expected bytes of a case that uses this alone stop after
        // the row. A case that wants the table's end calls endTable itself.
        w.endRow();
    };
}

// A separate fixture is needed because the type of a case includes the writer it drives.
class InternalRtfWriter : public testing::TestWithParam<WriterCase<I>> {};

TEST_P(InternalRtfWriter, WritesExactBytes)
{
    EXPECT_BYTES(render(GetParam().events), GetParam().expected);
}

// Each cellx is the right edge of a cell, so the numbers grow along the row up to the table's
// width, 8640 when none is given. A table of 50 percent is 4320 wide; its cell of 20 percent takes
// 864, and the other two share the remaining 3456, hence 864, 2592 and 4320. Two cells of 75
// percent are scaled down to half each. The definition precedes the cells' text but depends on all
// the cells, so the row's text has to wait until the row is complete.
INSTANTIATE_TEST_SUITE_P(
    Table, InternalRtfWriter,
    testing::Values(
        WriterCase<I>{"OneRowTwoCells",
                      [](I& w) {
                          // A percentage of 0 stands for no width given, so the two cells share
                          // the full 8640 equally.
                          tableWithRow(0, {0, 0})(w);
                          w.endTable();
                      },
                      "{ \\par \\intbl\n\n\\trowd\\cellx4320\\cellx8640   A \\cell  B \\cell \\row \n \\par "
                      "\\par }\n"},
        // Widths: a cell's share of the table, the rest shared by the cells
        // without one; the table's share of the text width.
        WriterCase<I>{"RowDefinitionWidthsFromTheFormats", tableWithRow(50, {20, 0, 0}),
                      "{ \\par \\intbl\n\n\\trowd\\cellx864\\cellx2592\\cellx4320   A \\cell  B \\cell  C "
                      "\\cell \\row \n"},
        WriterCase<I>{"RowDefinitionScalesWidthsAboveTheTable", tableWithRow(0, {75, 75}),
                      "{ \\par \\intbl\n\n\\trowd\\cellx4320\\cellx8640   A \\cell  B \\cell \\row \n"},
        // Nothing held back is lost when the row is not ended.
        WriterCase<I>{"UnendedRowIsWrittenAtTheTableEnd",
                      [](I& w) {
                          // endTable writes the first row with the one cell it has, and without
                          // the cell and row words, as neither end was called. The second row is
                          // begun outside a table and has no cell, so its definition has no cellx;
                          // endDocument writes it out before the closing brace.
                          CellFormat c{};
                          w.beginDefaultTable();
                          w.beginRow();
                          w.beginCell(&c);
                          w.writeChar('A');
                          w.endTable();
                          w.beginRow();
                          w.writeChar('B');
                          w.endDocument();
                      },
                      "{ \\par \\intbl\n\n\\trowd\\cellx8640   A \\par \\par }\n\n\\trowd  B\n}\n"},
        WriterCase<I>{"ParagraphInsideTableOnlySeparates",
                      [](I& w) {
                          // endTable must also end the state of being inside a table. Otherwise
                          // the second paragraph would close without its par word.
                          ParagraphFormat p{};
                          w.beginDefaultTable();
                          w.beginParagraph(&p);
                          w.writeChar('a');
                          w.endParagraph();
                          w.endTable();
                          w.beginParagraph(&p);
                          w.endParagraph();
                      },
                      "{ \\par \\intbl\n\\pard a  \\par \\par }\n\\pard \\par \n"},
        WriterCase<I>{"EverythingElseAsRtf",
                      [](I& w) {
                          // With no table begun, these events give the same bytes as in
                          // CRtfTextWriter.
                          w.beginDocument();
                          w.writeChar(0xE9);
                          w.lineBreak();
                          w.beginField(OSV_WIDE("T"), true);
                          w.endField();
                          w.endDocument();
                      },
                      "{\\rtf1\\ansi \\u233\\'3f\\line \\|T| \\|| \n}\n"}),
    CaseName());

}  // namespace
