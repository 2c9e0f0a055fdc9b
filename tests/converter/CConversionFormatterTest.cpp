/*
 * Feeds text, formats, breaks, tables and field blocks into conversion formatters and checks what
 * comes out at the far end. One half of the tests puts a recording writer behind the formatter and
 * compares its calls, joined with " | ", so that order and nesting count as much as content. The
 * other half selects a real writer by its output code and compares the bytes that reach a sink,
 * which works for an outside sink after leaveStringMode. Nearly all tests build a fresh formatter,
 * because open runs, open tables, the pending format and the line-start state carry over from one
 * event to the next. Tests with several stages clear the recorded calls in between and keep that
 * state on purpose.
 */
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "RecordedFormatter.h"
#include "converter/CFootnoteFormatter.h"
#include "io/CWriterToString_Deprecated.h"
#include "support/FailingHeap.h"
#include "support/TextBytes.h"
#include "text/DStringList.h"

namespace {

// Starts from a zeroed record, so a test that compares two formats sees a difference just in the
// fields it has set.
CharFormat format(int size, const char* font)
{
    CharFormat f{};
    f.fontSize = size;
    // Copies at most one byte less than the array holds. The zeroed last byte then ends the name
    // even when the font name is too long and gets cut.
    std::strncpy(f.fontName, font, sizeof f.fontName - 1);
    return f;
}

// Gives text at size 120 in Arial a colour. The flag has to be set along with the three channels;
// the expected calls show it as their last number.
CharFormat coloured(int r, int g, int b)
{
    CharFormat f = format(120, "Arial");
    f.red = r;
    f.green = g;
    f.blue = b;
    f.hasColor = 1;
    return f;
}

// Hands over UTF-16 units as they are, without the UTF-8 decoding that addText does, so a case can
// name a unit such as 0x81 or 0xA0 directly.
void wide(RecordedFormatter& f, std::initializer_list<WCHAR> units)
{
    const std::basic_string<WCHAR> text(units);
    // The length is passed explicitly, so nothing depends on a terminating zero in the units.
    f.addWideText(text.data(), static_cast<std::int64_t>(text.size()));
}

// One script of events and the writer calls it must lead to. The name also becomes part of the
// test's name, so it must be unique within the list and made of letters and digits.
struct EventCase {
    const char* name;
    std::function<void(RecordedFormatter&)> events;
    std::string expected;
};

// Found by googletest through argument-dependent lookup. Without it a failing case would be
// described by the raw bytes of the struct.
void PrintTo(const EventCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormatterEvents : public testing::TestWithParam<EventCase> {};

// The formatter is new for each case, so a run or table left open by one script cannot leak into
// the next.
TEST_P(FormatterEvents, ReachTheWriterAsExpected)
{
    RecordedFormatter f;
    GetParam().events(f);
    EXPECT_EQ(f.writer.joined(), GetParam().expected);
}

// The call that opens a run of Times New Roman at 120. Where it stands in an expected string shows
// when a pending format was really applied.
const std::string tnr = formatCall(120, "Times New Roman");

// In the expected strings a printable ASCII character stands in quotes, while blanks, controls and
// other units appear as U+ and four hex digits. A surrogate pair is one call, written as "pair"
// with both halves.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatterEvents,
    testing::Values(
        EventCase{"TwoStartsWriteOnePrologue",
                  [](RecordedFormatter& f) {
                      // Both starts ask for a prologue, yet beginDocument may appear once: the
                      // formatter has to remember that it has been written.
                      f.startDocument(true);
                      f.startDocument(true);
                      // A length of -1 takes the text up to its terminating zero.
                      f.addText("x", -1);
                      f.finishDocument(true);
                  },
                  "beginDocument | 'x' | endDocument"},
        EventCase{"SuppressedPrologueAndEpilogue",
                  [](RecordedFormatter& f) {
                      // The suppression outweighs the true passed to both startDocument and
                      // finishDocument, so neither end of the document is written.
                      f.setSuppressPrologue(true);
                      f.startDocument(true);
                      f.addText("x", -1);
                      f.finishDocument(true);
                  },
                  "'x'"},
        EventCase{"NoPrologueWhenNotAsked",
                  [](RecordedFormatter& f) {
                      // Here the caller declines the prologue and the epilogue by argument, with
                      // no suppression set. The text has an explicit length of 1 instead of -1.
                      f.startDocument(false);
                      f.addText("x", 1);
                      f.finishDocument(false);
                  },
                  "'x'"},
        EventCase{"LineFeedIsALineBreakCarriageReturnPasses",
                  [](RecordedFormatter& f) { f.addText("a\nb\r", -1); }, "'a' | lineBreak | 'b' | U+000D"},
        EventCase{"C1RangeAsCodePage1252",
                  [](RecordedFormatter& f) {
                      // 0x80, 0x9F and 0x8A have characters in the code page and become U+20AC,
                      // U+0178 and U+0160. The five units 0x81, 0x8D, 0x8F, 0x90 and 0x9D have
                      // none and become blanks. 0xA0 and 0x7F lie just outside the range 0x80 to
                      // 0x9F and must pass unchanged.
                      wide(f, {0x80, 0x9F, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x8A, 0xA0, 0x7F});
                  },
                  "U+20AC | U+0178 | U+0020 | U+0020 | U+0020 | U+0020 | U+0020 | U+0160 | U+00A0 | U+007F"},
        EventCase{"C1RangeFromUtf8Text", [](RecordedFormatter& f) { f.addText("\xC2\x80\xC2\x96", -1); },
                  "U+20AC | U+2013"},
        EventCase{"RepeatedFormatOpensOneRun",
                  [](RecordedFormatter& f) {
                      f.setCharFormat(format(120, "Times New Roman"));
                      f.addText("a", -1);
                      // Font names are compared without regard to case, so this counts as the
                      // format already in force and the run goes on.
                      f.setCharFormat(format(120, "times new ROMAN"));
                      f.addText("b", -1);
                  },
                  tnr + " | 'a' | 'b'"},
        EventCase{"ChangedFormatClosesTheRun",
                  [](RecordedFormatter& f) {
                      f.setCharFormat(format(120, "Times New Roman"));
                      f.addText("a", -1);
                      // A real difference, here the size, has to end the open run before the new
                      // one begins; runs follow one another and do not nest.
                      f.setCharFormat(format(100, "Times New Roman"));
                      f.addText("b", -1);
                  },
                  tnr + " | 'a' | endCharFormat | " + formatCall(100, "Times New Roman") + " | 'b'"},
        EventCase{"SmallFontRaisedTo8Points",
                  [](RecordedFormatter& f) {
                      // Size 60 is below the smallest size written and comes out as 80.
                      f.setCharFormat(format(60, "Arial"));
                      f.addText("a", -1);
                  },
                  formatCall(80, "Arial") + " | 'a'"},
        EventCase{"TwoBrightChannelsCappedAt160",
                  [](RecordedFormatter& f) {
                      // Two channels at 200 make the colour too light, so both drop to 160. The
                      // third, at 100, keeps its value.
                      f.setCharFormat(coloured(200, 200, 100));
                      f.addText("a", -1);
                  },
                  formatCall(120, "Arial", 0, 160, 160, 100, 1) + " | 'a'"},
        EventCase{"OneBrightChannelUnchanged",
                  [](RecordedFormatter& f) {
                      // The same 200 in a single channel stays. The limit depends on how many
                      // channels are bright, not on one value alone.
                      f.setCharFormat(coloured(200, 100, 100));
                      f.addText("a", -1);
                  },
                  formatCall(120, "Arial", 0, 200, 100, 100, 1) + " | 'a'"},
        EventCase{"HiddenTextShownGrey",
                  [](RecordedFormatter& f) {
                      CharFormat hidden = format(120, "Arial");
                      // Hidden text is kept and written in grey 128, 128, 128 instead of being
                      // dropped.
                      hidden.hidden = 1;
                      f.setCharFormat(hidden);
                      f.addText("a", -1);
                      // Setting the same hidden format again must not open a second run, although
                      // the format written differs from the one passed in by its substituted
                      // colour.
                      f.setCharFormat(hidden);
                      f.addText("b", -1);
                  },
                  formatCall(120, "Arial", 0, 128, 128, 128, 1) + " | 'a' | 'b'"},
        EventCase{"BreaksDoNotApplyAPendingFormat",
                  [](RecordedFormatter& f) {
                      // The format stays pending until a character needs it. Both line breaks and
                      // the page break come out ahead of the run, and a count of 0 writes nothing.
                      f.setCharFormat(format(120, "Times New Roman"));
                      f.addLineBreaks(2);
                      f.addPageBreak();
                      f.addLineBreaks(0);
                      f.addText("a", -1);
                  },
                  "lineBreak | lineBreak | pageBreak | " + tnr + " | 'a'"},
        // A paragraph end is a line end, a word break a blank, each only
        // where the output has none yet.
        EventCase{"ParagraphEndIsALineBreak",
                  [](RecordedFormatter& f) {
                      f.setCharFormat(format(120, "Times New Roman"));
                      f.addText("a", -1);
                      f.closeParagraph();
                      // The first paragraph end has left the output at a line start, so the second
                      // one finds nothing to end.
                      f.closeParagraph();
                      f.addText("b", -1);
                  },
                  tnr + " | 'a' | lineBreak | 'b'"},
        EventCase{"ParagraphEndAfterALineEndAddsNothing",
                  [](RecordedFormatter& f) {
                      // The start of the output counts as a line start too. The later paragraph
                      // ends follow a line feed within text, an explicit line break and a page
                      // break, and each of them already ends the line.
                      f.closeParagraph();
                      f.addText("a\n", -1);
                      f.closeParagraph();
                      f.addText("b", -1);
                      f.addLineBreaks(1);
                      f.closeParagraph();
                      f.addText("c", -1);
                      f.addPageBreak();
                      f.closeParagraph();
                  },
                  "'a' | lineBreak | 'b' | lineBreak | 'c' | pageBreak"},
        EventCase{"ParagraphEndAfterABlankIsALineBreak",
                  [](RecordedFormatter& f) {
                      // A blank is enough for a word break but does not end a line, so the
                      // paragraph end still writes its line break.
                      f.addText("a ", -1);
                      f.closeParagraph();
                  },
                  "'a' | U+0020 | lineBreak"},
        EventCase{"WordBreakIsABlank",
                  [](RecordedFormatter& f) {
                      f.addText("a", -1);
                      f.addWordBreak();
                      // The blank written by the first word break satisfies the second.
                      f.addWordBreak();
                      f.addText("b", -1);
                  },
                  "'a' | U+0020 | 'b'"},
        EventCase{"WordBreakAfterWhiteSpaceAddsNothing",
                  [](RecordedFormatter& f) {
                      // Blank, tab, no-break space and carriage return each count as white space
                      // before a word break. The carriage return is passed on as a character here,
                      // not turned into a line break.
                      wide(f, {'a', ' '});
                      f.addWordBreak();
                      wide(f, {'b', '\t'});
                      f.addWordBreak();
                      wide(f, {'c', 0xA0});
                      f.addWordBreak();
                      wide(f, {'d', '\r'});
                      f.addWordBreak();
                  },
                  "'a' | U+0020 | 'b' | U+0009 | 'c' | U+00A0 | 'd' | U+000D"},
        EventCase{"WordBreakAtALineStartAddsNothing",
                  [](RecordedFormatter& f) {
                      // No blank may open a line: not at the very start, not after a line feed in
                      // the text and not after an explicit line break.
                      f.addWordBreak();
                      f.addText("a\n", -1);
                      f.addWordBreak();
                      f.addText("b", -1);
                      f.addLineBreaks(1);
                      f.addWordBreak();
                      f.addText("c", -1);
                  },
                  "'a' | lineBreak | 'b' | lineBreak | 'c'"},
        EventCase{"WordBreakAfterACharacterAbovePlaneZero",
                  [](RecordedFormatter& f) {
                      // The last unit before the word break is the low half U+DE00. It must count
                      // as part of a visible character, so the blank is written.
                      f.addText("\xF0\x9F\x98\x80", -1);
                      f.addWordBreak();
                  },
                  "pair U+D83D U+DE00 | U+0020"},
        EventCase{"WordBreakBlankTakesThePendingFormat",
                  [](RecordedFormatter& f) {
                      f.addText("a", -1);
                      // The blank of a word break is text and therefore opens the pending run
                      // first, unlike the line and page breaks above.
                      f.setCharFormat(format(120, "Times New Roman"));
                      f.addWordBreak();
                  },
                  "'a' | " + tnr + " | U+0020"},
        EventCase{"NewDocumentStartsAtALineStart",
                  [](RecordedFormatter& f) {
                      f.addText("a", -1);
                      // Writes nothing, since no prologue is asked for, but resets the line-start
                      // state. If the formatter still remembered 'a', the paragraph end would add
                      // a line break and the word break might add a blank.
                      f.startDocument(false);
                      f.closeParagraph();
                      f.addWordBreak();
                  },
                  "'a'"},
        EventCase{"FinishClosesTheRunAndTheTable",
                  [](RecordedFormatter& f) {
                      f.setCharFormat(format(120, "Times New Roman"));
                      // A cell without a table opens the table and the row by itself, with border
                      // 1 and padding 2. The format set before it is still pending and so opens
                      // inside the cell, not around the table.
                      f.addEmptyCell();
                      f.addText("a", -1);
                      // Closes from the inside out: run, cell, row, table, and then the document.
                      // Any other order would leave the writer with badly nested output.
                      f.finishDocument(true);
                  },
                  "beginTable border=1 padding=2 spacing=0 back=0,0,0/0 borderColor=0,0,0/0 width=0 "
                  "margins=0,0 | beginRow | beginCell 0 0 0 0 0 0 0 0 0 0 0 0 | " +
                      tnr + " | 'a' | endCharFormat | endCell | endRow | endTable | endDocument"},
        EventCase{
            "ClosedRunReopensInTheNextCell",
            [](RecordedFormatter& f) {
                f.setCharFormat(format(120, "Times New Roman"));
                f.addText("a", -1);
                // A run may not reach across a cell boundary. It is closed before the table begins
                // and the format is remembered, so that 'b' opens it again within the cell.
                f.addEmptyCell();
                f.addText("b", -1);
            },
            tnr +
                " | 'a' | endCharFormat | beginTable border=1 padding=2 spacing=0 back=0,0,0/0 "
                "borderColor=0,0,0/0 width=0 margins=0,0 | beginRow | beginCell 0 0 0 0 0 0 0 0 0 0 0 0 | " +
                tnr + " | 'b'"}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

// With false passed to the recorder, a table begins but the text in it gets no row and no cell
// around it.
TEST(FormatterTables, TextInATableOfAPlainWriterHasNoCellStructure)
{
    RecordedFormatter f(false);
    // An explicit zeroed format is written as it stands, with border 0 and padding 0, where a
    // table opened by a cell alone gets 1 and 2.
    TableFormat table{};
    f.openTable(table);
    f.addText("a", -1);
    EXPECT_EQ(f.writer.joined(),
              "beginTable border=0 padding=0 spacing=0 back=0,0,0/0 borderColor=0,0,0/0 width=0 "
              "margins=0,0 | 'a'");
}

// Calls from the first beginTable to the matching endTable.
std::vector<std::string> firstTable(const std::vector<std::string>& calls, std::size_t* from)
{
    std::vector<std::string> table;
    bool inside = false;
    // The position belongs to the caller and stays just behind the endTable that was found, so a
    // second call goes on to the next table. With no table left the result is empty.
    for (; *from < calls.size(); ++*from) {
        const std::string& c = calls[*from];
        // A search from the right that may match at position 0 alone is a prefix test. The call
        // carries its attributes after the name, so equality would not do.
        if (c.rfind("beginTable", 0) == 0) inside = true;
        if (inside) table.push_back(c);
        // The first endTable ends the copy. That is the matching one as long as tables are not
        // nested, which holds for the field blocks this is used on.
        if (inside && c == "endTable") {
            ++*from;
            break;
        }
    }
    return table;
}

// Counts whole calls that are equal, not calls that merely contain the text, so arguments have to
// be spelled out in full.
int countIn(const std::vector<std::string>& calls, const std::string& call)
{
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
}

TEST(FormatterTables, RowOf513ColumnsFlattensAndTheNextTableStartsNormally)
{
    RecordedFormatter f;
    // One row that is not closed. Columns 1 to 512 fit, and the 513th goes over the limit.
    for (int i = 0; i < 513; ++i) f.addEmptyCell();
    const std::vector<std::string> structure = f.writer.calls();
    // The cell that breaks the limit is still begun, so 513 cells are seen and not 512.
    ASSERT_EQ(countIn(structure, "beginCell 0 0 0 0 0 0 0 0 0 0 0 0"), 513);
    // The indices below subtract up to 4 from an unsigned size, so a shorter list has to stop the
    // test here.
    ASSERT_GE(structure.size(), 4u);
    // Closed at the 513th cell.
    EXPECT_EQ(structure[structure.size() - 4], "beginCell 0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(structure[structure.size() - 3], "endCell");
    EXPECT_EQ(structure[structure.size() - 2], "endRow");
    EXPECT_EQ(structure[structure.size() - 1], "endTable");

    // The rest of the table is plain text, each row ending a line.
    f.writer.clear();
    // Clearing has emptied the recorded calls but not the formatter, which is still inside the
    // flattened table. Text passes, cells write nothing, and a row end becomes a line break.
    // Closing the table adds nothing more, as the last row has already ended its line.
    f.addText("z", -1);
    f.closeRow();
    f.addEmptyCell();
    f.addText("y", -1);
    f.closeRow();
    f.closeTable();
    EXPECT_EQ(f.writer.joined(), "'z' | lineBreak | 'y' | lineBreak");

    f.writer.clear();
    // The flattening ended with closeTable, so this cell opens a proper table again.
    f.addEmptyCell();
    f.addText("n", -1);
    f.closeTable();
    EXPECT_EQ(
        f.writer.joined(),
        "beginTable border=1 padding=2 spacing=0 back=0,0,0/0 borderColor=0,0,0/0 width=0 margins=0,0 | "
        "beginRow | beginCell 0 0 0 0 0 0 0 0 0 0 0 0 | 'n' | endCell | endRow | endTable");
}

TEST(FormatterTables, CellWiderThanTheLimitFlattensAtOnce)
{
    RecordedFormatter f;
    CellFormat wideCell{};
    // The limit counts columns, not cells: one cell spanning 513 is over it at once. The span is
    // the second number of beginCell, and the cell is closed together with its row and table as
    // soon as it has begun.
    wideCell.columnSpan = 513;
    f.openCell(wideCell);
    EXPECT_EQ(
        f.writer.joined(),
        "beginTable border=1 padding=2 spacing=0 back=0,0,0/0 borderColor=0,0,0/0 width=0 margins=0,0 | "
        "beginRow | beginCell 0 513 0 0 0 0 0 0 0 0 0 0 | endCell | endRow | endTable");
}

TEST(FormatterTables, ShortRowsArePaddedToTheWidestRow)
{
    RecordedFormatter f;
    CellFormat spanned{};
    // The first row is three columns wide: one for the empty cell, whose span of 0 counts as one
    // column, and two for the spanned cell.
    spanned.columnSpan = 2;
    f.addEmptyCell();
    f.openCell(spanned);
    f.closeRow();
    // Drops the calls of the first row so that the comparison sees the second row alone. The table
    // remains open and remembers its width.
    f.writer.clear();
    f.addEmptyCell();
    // The row has one cell and needs three columns, so two empty cells are added before endRow.
    f.closeRow();
    EXPECT_EQ(f.writer.joined(),
              "beginRow | beginCell 0 0 0 0 0 0 0 0 0 0 0 0 | endCell | beginCell 0 0 0 0 0 0 0 0 0 0 0 0 | "
              "endCell | beginCell 0 0 0 0 0 0 0 0 0 0 0 0 | endCell | endRow");
}

// Builds a string list within an expression. A temporary of this type lives until the end of the
// full expression, so its list stays valid for the call it is passed to.
struct Pairs {
    explicit Pairs(std::initializer_list<const char*> strings)
    {
        for (const char* s : strings) list.add(s);
    }
    DStringList list;
};

// The table call of a field block. A block that is split must open its second table with exactly
// the same attributes.
const char fieldTableCall[] =
    "beginTable border=1 padding=2 spacing=0 back=255,255,204/1 borderColor=238,238,204/1 width=0 "
    "margins=144,144";

// Follows the complete sequence for two pairs. The markers enclose the table and each pair is one
// row. The name goes out as one string followed by ": ", while the value goes character by
// character, with its line feed as a line break. In the value cell the field encloses the
// characters, but the run opens after beginField and closes after endField.
TEST(FormatterFields, TwoPairsMakeOneTableOfTwoRows)
{
    RecordedFormatter f;
    f.addFieldBlock(Pairs({"Title", "Q\n1", "Author", "A b"}).list);
    const std::string nameFormat = formatCall(80, "Tahoma", 1);
    const std::string valueFormat = formatCall(80, "Tahoma");
    const std::string nameCell = "beginCell 0 0 0 0 1 0 0 1 0 0 14 20";
    const std::string valueCell = "beginCell 0 0 0 1 0 0 0 0 0 0 7 0";
    EXPECT_EQ(f.writer.joined(),
              std::string("writeMarker [[ Fields| | ") + fieldTableCall + " | beginRow | " + nameCell +
                  " | " + nameFormat +
                  " | writeWideChars Title | writeWideChars :  | endCharFormat | endCell | " + valueCell +
                  " | beginField Title +comment | " + valueFormat +
                  " | 'Q' | lineBreak | '1' | endField | endCharFormat | endCell | endRow | beginRow | " +
                  nameCell + " | " + nameFormat +
                  " | writeWideChars Author | writeWideChars :  | endCharFormat | endCell | " + valueCell +
                  " | beginField Author +comment | " + valueFormat +
                  " | 'A' | U+0020 | 'b' | endField | endCharFormat | endCell | endRow | endTable | "
                  "writeMarker ]] Fields|");
}

TEST(FormatterFields, OneStringWritesNothingAndAnOddLastStringIsIgnored)
{
    RecordedFormatter f;
    // One string makes no pair, and then even the markers and the empty table are left out.
    f.addFieldBlock(Pairs({"Title"}).list);
    EXPECT_EQ(f.writer.joined(), "");
    // Three strings make one pair and a name without a value. The name is dropped rather than
    // written with an empty value.
    f.addFieldBlock(Pairs({"Title", "Report", "Author"}).list);
    EXPECT_EQ(f.writer.countOf("beginRow"), 1);
    EXPECT_EQ(f.writer.countOf("writeWideChars Author"), 0);
}

TEST(FormatterFields, Code234WritesNoFieldBlock)
{
    RecordedFormatter f;
    f.setOutputFormat(234);
    // Choosing an output code selects a writer for that code, so recording is set up again after
    // each change before the calls are read.
    f.record();
    f.addFieldBlock(Pairs({"Title", "Report"}).list);
    EXPECT_EQ(f.writer.joined(), "");
    f.setOutputFormat(0);
    f.record();
    // The same pair under code 0 does write its block, which shows that the silence above comes
    // from the code and not from the list.
    f.addFieldBlock(Pairs({"Title", "Report"}).list);
    EXPECT_EQ(f.writer.countOf("writeMarker [[ Fields|"), 1);
}

TEST(FormatterFields, FiveThousandPairsSplitAfter4097Rows)
{
    DStringList list;
    // 5000 pairs are 10000 strings. The block is split after 4097 rows, which leaves 5000 - 4097 =
    // 903 for the second table.
    for (int i = 0; i < 5000; ++i) {
        list.add("n");
        list.add("v");
    }
    ASSERT_EQ(list.count(), 10000);
    RecordedFormatter f;
    f.addFieldBlock(list);
    const std::vector<std::string>& calls = f.writer.calls();
    // Shared by both searches: the second one starts where the first has stopped.
    std::size_t at = 0;
    const std::vector<std::string> first = firstTable(calls, &at);
    const std::vector<std::string> second = firstTable(calls, &at);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(first.front(), fieldTableCall);
    EXPECT_EQ(second.front(), fieldTableCall);
    EXPECT_EQ(countIn(first, "endRow"), 4097);
    EXPECT_EQ(countIn(second, "endRow"), 903);
    // Exactly two tables, so no empty third one follows the last row.
    EXPECT_EQ(f.writer.countOf("endTable"), 2);
    // The split is inside the block: the closing marker comes after the second table and ends the
    // output.
    EXPECT_EQ(calls.back(), "writeMarker ]] Fields|");
}

// Bytes to decode and the writer calls they must give. The field test passes the bytes as a C
// string, so a case must not contain a zero byte.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string expected;
};

// Prints the name, so that a report is not filled with ill-formed bytes.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormatterDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(FormatterDecoding, TextGoesOnAfterIllFormedBytes)
{
    RecordedFormatter f;
    f.addText(GetParam().bytes.data(), static_cast<std::int64_t>(GetParam().bytes.size()));
    EXPECT_EQ(f.writer.joined(), GetParam().expected);
}

// Runs the same bytes through the value of a field, which must decode them just as plain text
// does. The value is cut out of the complete output, between its run opening and endField.
TEST_P(FormatterDecoding, FieldValuesGoOnAfterIllFormedBytes)
{
    RecordedFormatter f;
    f.addFieldBlock(Pairs({"n", GetParam().bytes.c_str()}).list);
    const std::string all = f.writer.joined();
    // The name cell uses a format call that differs in its third argument, so this search finds
    // the opening of the value and not that of the name.
    const std::string start = formatCall(80, "Tahoma") + " | ";
    const std::size_t from = all.find(start);
    const std::size_t to = all.find(" | endField");
    // substr throws when it starts past the end, so a missing marker has to end the test before
    // the cut.
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(all.substr(from + start.size(), to - from - start.size()), GetParam().expected);
}

// Both tests above run over this list. An encoded surrogate is decoded to its single unit, while
// each byte that fits no sequence becomes one U+FFFD and decoding goes on with the next byte: C0
// 80 gives two. Some literals are split because a hex escape takes in as many hex digits as
// follow, so a "b" or "A" directly behind it would become part of the byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatterDecoding,
    testing::Values(
        DecodeCase{"EncodedHighSurrogate",
                   "a\xED\xA0\x80"
                   "b",
                   "'a' | U+D800 | 'b'"},
        DecodeCase{"EncodedLowSurrogate",
                   "a\xED\xBF\xBF"
                   "b",
                   "'a' | U+DFFF | 'b'"},
        DecodeCase{"InvalidByte",
                   "a\xFF"
                   "b",
                   "'a' | U+FFFD | 'b'"},
        DecodeCase{"OverlongNul",
                   "a\xC0\x80"
                   "b",
                   "'a' | U+FFFD | U+FFFD | 'b'"},
        DecodeCase{"SurrogateLeadWithoutTrail",
                   "\xED\xA0"
                   "A",
                   "U+FFFD | U+FFFD | 'A'"},
        DecodeCase{"SequenceCutByTheEnd", "a\xE2\x82", "'a' | U+FFFD | U+FFFD"},
        DecodeCase{"WellFormedStaysIntact", "\xE2\x82\xAC\xF0\x9F\x98\x80", "U+20AC | pair U+D83D U+DE00"},
        // Units are paired once decoded, however they were encoded.
        DecodeCase{"EncodedHighThenLowArePaired", "\xED\xA0\xBD\xED\xB8\x80", "pair U+D83D U+DE00"},
        DecodeCase{"EncodedLowThenHighStayAlone", "\xED\xB8\x80\xED\xA0\xBD", "U+DE00 | U+D83D"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(FormatterDecoding, LongTextSurvivesABadByteAndPieceBoundaries)
{
    // A two-byte and a four-byte character across the points where the
    // decoder takes its next piece, and a bad byte far from the end.
    std::string text(1023, 'a');
    // The 1023 letters fill offsets 0 to 1022, so these two bytes lie at 1023 and 1024, on either
    // side of the 1024 mark.
    text += "\xC3\xA9";
    text += std::string(1021, 'b');
    // Starts at 1025 + 1021 = 2046 and ends at 2049, so it lies across offset 2048.
    text += "\xF0\x9F\x98\x80";
    text += "\xFF";
    // The long tail shows that one bad byte costs one replacement character and not the rest of
    // the text.
    text += std::string(5000, 'c');
    RecordedFormatter f;
    f.addText(text.data(), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(f.writer.countOf("'a'"), 1023);
    EXPECT_EQ(f.writer.countOf("U+00E9"), 1);
    EXPECT_EQ(f.writer.countOf("'b'"), 1021);
    EXPECT_EQ(f.writer.countOf("pair U+D83D U+DE00"), 1);
    EXPECT_EQ(f.writer.countOf("U+FFFD"), 1);
    EXPECT_EQ(f.writer.countOf("'c'"), 5000);
    // One call for each character, 7047 in total. Together with the counts above this rules out
    // extra or doubled output at the boundaries.
    EXPECT_EQ(f.writer.calls().size(), 1023u + 1 + 1021 + 1 + 1 + 5000);
}

TEST(FormatterDecoding, EncodedPairAcrossAPieceBoundaryStaysAPair)
{
    // The high half ends the decoder's first piece, the low half starts the next.
    std::string text(1021, 'a');
    // 1021 letters and the three bytes of the high half make 1024. The half must be kept until the
    // next piece shows whether a low half follows.
    text += "\xED\xA0\xBD\xED\xB8\x80";
    // A high half followed by an ordinary letter: it must come out alone, and the letter must not
    // be lost while the decoder looks for a partner.
    text += "\xED\xA0\xBDz";
    RecordedFormatter f;
    f.addText(text.data(), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(f.writer.countOf("pair U+D83D U+DE00"), 1);
    EXPECT_EQ(f.writer.countOf("U+D83D"), 1);
    EXPECT_EQ(f.writer.calls().size(), 1021u + 1 + 1 + 1);
    EXPECT_EQ(f.writer.calls().back(), "'z'");
}

// A name also goes whole into the writers' own markup: its lone halves are
// U+FFFD before any writer sees it; the value's reach writeChar alone, and
// its pair comes as one character.
TEST(FormatterDecoding, FieldNameLoneSurrogatesAreReplacementCharacters)
{
    RecordedFormatter f;
    // The name has a high half directly before a real pair and a low half directly after it, so
    // pairing must not take the wrong neighbours. The value has a lone half before a pair as well.
    f.addFieldBlock(
        Pairs({"a\xED\xA0\x80\xF0\x9F\x98\x80\xED\xBF\xBF", "v\xED\xA0\x80\xF0\x9F\x98\x80"}).list);
    const std::string all = f.writer.joined();
    // A string written whole is recorded unit by unit, so the intact pair shows as two entries in
    // braces between the two replacements.
    EXPECT_NE(all.find("writeWideChars a{U+FFFD}{U+D83D}{U+DE00}{U+FFFD} | "), std::string::npos) << all;
    EXPECT_NE(all.find("beginField a{U+FFFD}{U+D83D}{U+DE00}{U+FFFD} +comment"), std::string::npos) << all;
    EXPECT_NE(all.find("'v' | U+D800 | pair U+D83D U+DE00 | endField"), std::string::npos) << all;
}

// In a name as in text, the C1 controls are read in code page 1252 (a
// blank where it assigns nothing), before any writer sees them.
TEST(FormatterDecoding, FieldNameControlsOfCodePage1252AreItsCharacters)
{
    RecordedFormatter f;
    // 8C and 85 have characters in the code page, 90 has none. The name therefore ends in a blank,
    // which is why two blanks follow the "x" in the expected strings.
    f.addFieldBlock(Pairs({"\xC2\x8C\xC2\x85x\xC2\x90", "\xC2\x85"}).list);
    const std::string all = f.writer.joined();
    EXPECT_NE(all.find("writeWideChars {U+0152}{U+2026}x  | "), std::string::npos) << all;
    EXPECT_NE(all.find("beginField {U+0152}{U+2026}x  +comment"), std::string::npos) << all;
    EXPECT_NE(all.find("U+2026 | endField"), std::string::npos) << all;
}

// Text is decoded on the stack and needs no memory; a field block that
// cannot get its memory throws before it writes anything. Neither writes
// part of its text.
TEST(FormatterDecoding, WithoutMemoryTextComesWholeAndFieldBlocksThrow)
{
    RecordedFormatter f;
    const std::string text(3000, 't');
    // The list and the long text are built before memory is refused, as they need memory
    // themselves.
    DStringList list;
    list.add("Title");
    list.add(text.c_str());
    HeapFailure noMemory(0, 1000000);
    f.addText(text.data(), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(f.writer.calls().size(), 3000u);
    // No refusal at all means that the text did not even ask for memory, rather than recovering
    // from a failure.
    EXPECT_EQ(noMemory.refusals(), 0);
    f.writer.clear();
    EXPECT_THROW(f.addFieldBlock(list), std::bad_alloc);
    // Ties the exception to the refused request, so that a bad_alloc from elsewhere would not pass
    // the test.
    EXPECT_GT(noMemory.refusals(), 0);
    // Even the opening marker is missing, so the memory is obtained before the first call to the
    // writer.
    EXPECT_EQ(f.writer.joined(), "");
}

// The output codes against the writer classes they select.
struct CodeCase {
    std::int32_t code;
    // A pointer, because type_info objects cannot be copied. The objects that typeid refers to
    // last until the program ends.
    const std::type_info* writer;
};

class FormatterCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(FormatterCodes, SelectTheirWriter)
{
    CConversionFormatter f;
    f.setOutputFormat(GetParam().code);
    // Applying typeid to a dereferenced null pointer throws, so a missing writer is reported here
    // first.
    ASSERT_NE(f.currentWriter(), nullptr);
    EXPECT_EQ(typeid(*f.currentWriter()), *GetParam().writer);
    // The code is kept as given, even where several codes lead to the same writer class.
    EXPECT_EQ(f.outputCode(), GetParam().code);
}

// Several codes share a class: 107 and 238 do, and 0 and 1000 get the same HTML writer class as
// 234. The sign matters, as 212 and -212 select different writers.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatterCodes,
    testing::Values(CodeCase{106, &typeid(CFpmlTextWriter)}, CodeCase{107, &typeid(CUtf8TextWriter)},
                    CodeCase{108, &typeid(CXmlTextWriter)}, CodeCase{202, &typeid(CAnsiTextWriter)},
                    CodeCase{212, &typeid(CRtfTextWriter)}, CodeCase{-212, &typeid(CInternalRtfTextWriter)},
                    CodeCase{234, &typeid(CHtmlTextWriter)}, CodeCase{238, &typeid(CUtf8TextWriter)},
                    CodeCase{255, &typeid(CUtf8FTextWriter)}, CodeCase{256, &typeid(CUnformattedHtmlWriter)},
                    CodeCase{0, &typeid(CHtmlTextWriter)}, CodeCase{1000, &typeid(CHtmlTextWriter)}),
    [](const testing::TestParamInfo<CodeCase>& info) {
        // A test name may not contain a minus sign, so -212 becomes "minus212".
        return info.param.code < 0 ? "minus" + std::to_string(-info.param.code)
                                   : "code" + std::to_string(info.param.code);
    });

TEST(FormatterCodes, Codes107And238ShareOneWriter)
{
    CConversionFormatter f;
    f.setOutputFormat(107);
    ITextWriter* first = f.currentWriter();
    f.setOutputFormat(238);
    // Compares addresses, not types: changing between the two codes must lead back to the same
    // writer object.
    EXPECT_EQ(f.currentWriter(), first);
}

// What a line break writes under each code of the HTML writer.
std::string lineBreakUnder(std::int32_t code)
{
    CWriterToString_Deprecated sink;
    CConversionFormatter f;
    f.setSink(&sink);
    // Without this the output would go to the formatter's own string sink and the outside sink
    // would stay empty.
    f.leaveStringMode();
    f.setOutputFormat(code);
    f.addText("a\nb", -1);
    return bytesOf(sink.collected());
}

TEST(FormatterCodes, Only234KeepsPlainWhitespace)
{
    EXPECT_EQ(lineBreakUnder(234), "a\nb");
    EXPECT_EQ(lineBreakUnder(0), "a<BR>b");
    EXPECT_EQ(lineBreakUnder(1000), "a<BR>b");

    // Leaving 234 for another code clears it again.
    CWriterToString_Deprecated sink;
    CConversionFormatter f;
    f.setSink(&sink);
    f.leaveStringMode();
    f.setOutputFormat(234);
    // One writer class serves 234 and the codes that write markup, so the choice of plain
    // whitespace has to be undone when the code changes.
    f.setOutputFormat(1);
    f.addText("\n", -1);
    EXPECT_EQ(bytesOf(sink.collected()), "<BR>");
}

TEST(FormatterSinks, WritersWriteIntoTheSinkOnlyOutsideStringMode)
{
    CWriterToString_Deprecated sink;
    CConversionFormatter f;
    // A new formatter starts in string mode. Setting a sink does not end it, so "x" goes into the
    // formatter's own string.
    EXPECT_TRUE(f.isStringMode());
    f.setSink(&sink);
    f.setOutputFormat(107);
    f.addText("x", -1);
    EXPECT_EQ(bytesOf(sink.collected()), "");
    EXPECT_EQ(bytesOf(f.stringSink().collected()), "x");

    f.leaveStringMode();
    // The writer was chosen before string mode was left and is not chosen again. It must follow
    // the change of sink all the same.
    f.addText("y", -1);
    // A change of writer keeps the sink, so "z" lands behind "y".
    f.setOutputFormat(202);
    f.addText("z", -1);
    EXPECT_EQ(bytesOf(sink.collected()), "yz");
    // The string sink keeps what it had received and gets nothing more.
    EXPECT_EQ(bytesOf(f.stringSink().collected()), "x");
}

// Text for the UTF-8 writers goes undecoded where it passes as it is; what
// does not pass is decoded and written as for every other writer.
struct Utf8Case {
    const char* name;
    std::function<void(CConversionFormatter&)> events;
    std::string expected;
};

void PrintTo(const Utf8Case& c, std::ostream* os)
{
    *os << c.name;
}

// Joins the part to itself; a count of 0 or less gives an empty string.
std::string repeated(const std::string& part, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) all += part;
    return all;
}

// The lambda holds its own copy of the text, since it runs long after the parameter has gone out
// of scope.
std::function<void(CConversionFormatter&)> textOf(std::string text)
{
    return
        [text](CConversionFormatter& f) { f.addText(text.data(), static_cast<std::int64_t>(text.size())); };
}

class FormatterUtf8Text : public testing::TestWithParam<Utf8Case> {};

// Both codes must give identical bytes for the same events. No fields are written here, so the
// marks of the second variant have no occasion to appear.
TEST_P(FormatterUtf8Text, WritesTheBytesOfTheDecodedCharacters)
{
    // 107 and 255: the UTF-8 writer and its variant with field marks.
    for (const std::int32_t code : {107, 255}) {
        // A new sink and formatter for each code, so the bytes of the first pass are not counted
        // in the second.
        CWriterToString_Deprecated sink;
        CConversionFormatter f;
        f.setSink(&sink);
        f.leaveStringMode();
        f.setOutputFormat(code);
        GetParam().events(f);
        EXPECT_EQ(bytesOf(sink.collected()), GetParam().expected) << "code " << code;
    }
}

// A line feed becomes CR LF and a no-break space a plain blank, while other well-formed characters
// keep their bytes. EF BF BD is U+FFFD, written for each bad byte and for each lone surrogate. Two
// encoded halves in sequence join into one four-byte character. In the boundary case 511 mapped
// characters and the high half make 512 units.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatterUtf8Text,
    testing::Values(
        Utf8Case{"LineEnds", textOf("a\nb\n\nc\n"), "a\r\nb\r\n\r\nc\r\n"},
        Utf8Case{"WellFormedAsItIs", textOf("caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8C\xB1 \xEF\xBF\xBF\xC2\xA1"),
                 "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8C\xB1 \xEF\xBF\xBF\xC2\xA1"},
        Utf8Case{"NoBreakSpaceIsABlank", textOf("a\xC2\xA0\xC2\xA1\xC2\xA0\xC2\xA0z\xC2\xA0"),
                 "a \xC2\xA1  z "},
        Utf8Case{"C1RangeAsCodePage1252", textOf("\xC2\x80x\xC2\x96\xC2\x81"), "\xE2\x82\xACx\xE2\x80\x93 "},
        Utf8Case{"IllFormedBytesAreReplaced",
                 textOf("a\xFF"
                        "b\xC0\x80"
                        "c\xE0\x80\x80"
                        "d\xF4\x90\x80\x80"
                        "e\xED\xA0"
                        "f\xE2\x82"),
                 "a\xEF\xBF\xBD"
                 "b\xEF\xBF\xBD\xEF\xBF\xBD"
                 "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                 "d\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                 "e\xEF\xBF\xBD\xEF\xBF\xBD"
                 "f\xEF\xBF\xBD\xEF\xBF\xBD"},
        Utf8Case{"EncodedSurrogatesAloneOrPaired",
                 textOf("\xED\xA0\x80x\xED\xA0\xBD\xED\xB8\x80y\xED\xB8\x80\xED\xA0\xBD"),
                 "\xEF\xBF\xBDx\xF0\x9F\x98\x80y\xEF\xBF\xBD\xEF\xBF\xBD"},
        // The high half of an encoded pair ends the decoder's first piece.
        Utf8Case{"EncodedPairAcrossAPieceOfMappedCharacters",
                 textOf(repeated("\xC2\x80", 511) + "\xED\xA0\xBD\xED\xB8\x80z"),
                 repeated("\xE2\x82\xAC", 511) + "\xF0\x9F\x98\x80z"},
        Utf8Case{"BlankBeforeAWordBreak",
                 [](CConversionFormatter& f) {
                     f.addText("x\xC2\xA0", -1);
                     // The no-break space was written as a blank, so this break adds nothing; the
                     // one after the two-byte letter does. The formatter must know the last
                     // character even when the bytes passed through undecoded.
                     f.addWordBreak();
                     f.addText("\xC3\xA9", -1);
                     f.addWordBreak();
                     f.addText("z", -1);
                 },
                 "x \xC3\xA9 z"},
        Utf8Case{"LineStartBeforeAParagraphEnd",
                 [](CConversionFormatter& f) {
                     f.addText("a\n", -1);
                     // The text has ended its line, so this adds nothing. The later paragraph end
                     // follows a three-byte character and writes CR LF.
                     f.closeParagraph();
                     f.addText("\xE6\x97\xA5", -1);
                     f.closeParagraph();
                 },
                 "a\r\n\xE6\x97\xA5\r\n"}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

// The same for the HTML writer (0), with plain whitespace (234) and as
// the variant with in-band bytes (106).
struct HtmlCase {
    // The code is part of the case here, because the same text gives different markup under 0, 234
    // and 106.
    const char* name;
    std::int32_t code;
    std::string text;
    std::string expected;
};

void PrintTo(const HtmlCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormatterHtmlText : public testing::TestWithParam<HtmlCase> {};

// Selects the writer after string mode has been left and sends the text in one call, so the sink
// holds the markup of that text alone.
TEST_P(FormatterHtmlText, WritesTheMarkupOfTheDecodedCharacters)
{
    CWriterToString_Deprecated sink;
    CConversionFormatter f;
    f.setSink(&sink);
    f.leaveStringMode();
    f.setOutputFormat(GetParam().code);
    f.addText(GetParam().text.data(), static_cast<std::int64_t>(GetParam().text.size()));
    EXPECT_EQ(bytesOf(sink.collected()), GetParam().expected);
}

// Under code 0, 0x01 and 0x7F each become a blank and the carriage return stays. Characters above
// ASCII become decimal references, such as E9 as 233; U+FFFE and lone halves become 65533. A tab
// gives four no-break spaces, so with the one before it there are five. Under 234 blank, tab and
// line feed stay plain, and under 106 the tab is a single blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatterHtmlText,
    testing::Values(
        HtmlCase{"MarkupAndControls", 0, "<a & \"b\"> \x01\x7F\r", "&lt;a &amp; &quot;b&quot;&gt;   \r"},
        HtmlCase{"ReferencesAboveAscii", 0, "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8C\xB1\xEF\xBF\xBE",
                 "caf&#233; &#26085; &#127793;&#65533;"},
        HtmlCase{"MappedAndLoneUnits", 0, "\xC2\x80\xED\xA0\x80\xFFx", "&#8364;&#65533;&#65533;x"},
        HtmlCase{"BlanksAndLineEnds", 0, "a\xC2\xA0\tb\nc", "a&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;b<BR>c"},
        HtmlCase{"PlainBlanksAndLineEnds", 234, "a\xC2\xA0\tb\nc", "a \tb\nc"},
        HtmlCase{"VariantBlanks", 106, "a\xC2\xA0\tb<", "a&#160; b&lt;"}),
    [](const testing::TestParamInfo<HtmlCase>& info) { return std::string(info.param.name); });

// Unlike a plain formatter, this one starts outside string mode and already has its own memory as
// its sink, so text can be written without setting one. It has no main formatter until it is given
// one.
TEST(FootnoteFormatter, WritesIntoItsOwnMemory)
{
    CFootnoteFormatter footnotes;
    EXPECT_FALSE(footnotes.isStringMode());
    EXPECT_EQ(footnotes.sink(), &footnotes.memorySink());
    EXPECT_EQ(footnotes.counter(), 0);
    EXPECT_EQ(footnotes.mainFormatter(), nullptr);
    footnotes.setOutputFormat(107);
    footnotes.addText("note", -1);
    EXPECT_EQ(bytesOf(footnotes.memorySink().store().tail()), "note");
}

}  // namespace
