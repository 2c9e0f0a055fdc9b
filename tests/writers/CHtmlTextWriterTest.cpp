/*
 * Pins the exact bytes that CHtmlTextWriter produces, from single characters up to tables and
 * markup handed in from outside. Each case holds a name, a function that drives the writer through
 * events, and the expected output; one parameterized test renders the events and compares. Small
 * builders turn a filled-in format record or a string into such a function. Two plain tests cover
 * what the output alone cannot show: the changes beginCharFormat makes to the caller's record, and
 * reads past the end of a markup buffer.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "writers/CHtmlTextWriter.h"
#include "WriterTesting.h"

namespace {

using namespace std::string_literals;
using W = CHtmlTextWriter;
using Case = WriterCase<W>;

// The strings here are initialised in the order they stand, and the case tables below copy them
// while being built, so a string moved under its table would be read before it is constructed. The
// lines of the head end in LF but those of the style block in CRLF, and the comparison tells them
// apart.
const std::string head =
    "<HTML>\n<HEAD>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n"
    "<style>\r\n\tp.std   { margin-top: 0; margin-bottom: 0; border: 0 0 0 0; }\r\n</style>\r\n"
    "</HEAD>\n<BODY>\n";
// pageBreak() writes these bytes alone, and beginParagraph writes them ahead of its own tag when
// pageBreakBefore is set.
const std::string pageBreakBytes =
    "\r\n<!-- [[Page]] -->\r\n<P style=\"page-break-before:always; border-top-style: dashed; "
    "border-top-width:thin; color:silver; \" ></P>";
// The space at the end belongs to the tag even when no style follows, so a bare paragraph has a
// space before its closing bracket.
const std::string openP = "<P class=\"std\" ";

// The constant already ends in a space and the attribute brings another, so a styled tag has two
// in a row. Callers must give the declarations with their exact spacing: some, such as text-align
// and direction, begin with a space of their own, while others, such as margin-left, do not.
std::string styledP(const std::string& declarations)
{
    return openP + " style=\"{" + declarations + "}\">";
}

// The lambda keeps its own copy of the text, since it runs after the table of cases has been
// built. The length is passed along, so a zero unit inside the text would not end it.
WriterEvents<W> chars(WideText text)
{
    return [text](W& w) { w.writeWideChars(text.c_str(), static_cast<std::int64_t>(text.size())); };
}

// The record starts zeroed, so a case sets only the fields it is about. It is made anew inside the
// lambda on each run, which matters for a writer that may change the record it is given, and it
// lives until beginTable has returned.
template <class Fill>
WriterEvents<W> table(Fill fill)
{
    return [fill](W& w) {
        TableFormat t{};
        fill(t);
        w.beginTable(&t);
    };
}

// Works as table() does, for beginCell. No table or row is begun first, so the expected bytes hold
// the cell's tag alone.
template <class Fill>
WriterEvents<W> cell(Fill fill)
{
    return [fill](W& w) {
        CellFormat c{};
        fill(c);
        w.beginCell(&c);
    };
}

// Takes a std::string and passes its size, so bytes after an embedded NUL still reach the writer.
// Cases about text that ends at its NUL call writeMarkup directly with a length of -1.
WriterEvents<W> markup(std::string bytes, bool wholeDocument)
{
    return [bytes, wholeDocument](W& w) {
        w.writeMarkup(bytes.data(), static_cast<std::int64_t>(bytes.size()), wholeDocument);
    };
}

class HtmlWriter : public testing::TestWithParam<Case> {};

TEST_P(HtmlWriter, WritesExactBytes)
{
    EXPECT_BYTES(render(GetParam().events), GetParam().expected);
}

// Surrogates are joined before they are written: D83C DF41 is 0x10000 + 0x3C * 0x400 + 0x341 =
// 127809, one reference. In D83D D83D DE00 the first half has no partner and becomes 65533, while
// the second still finds its own. The pair D83F DFFF is 0x1FFFF, a noncharacter, and is replaced;
// DBFF DFFD is 0x10FFFD, just below the last two noncharacters, and is kept.
const std::vector<Case> charCases = {
    {"CharLess", chars(OSV_WIDE("<")), "&lt;"},
    {"CharGreater", chars(OSV_WIDE(">")), "&gt;"},
    {"CharAmpersand", chars(OSV_WIDE("&")), "&amp;"},
    {"CharQuote", chars(OSV_WIDE("\"")), "&quot;"},
    {"CharApostrophe", chars(OSV_WIDE("'")), "'"},
    {"CharEAcute", chars(OSV_WIDE("\u00e9")), "&#233;"},
    {"CharNoBreakSpace", chars(OSV_WIDE("\u00a0")), "&nbsp;"},
    {"CharTab", chars(OSV_WIDE("\t")), "&nbsp;&nbsp;&nbsp;&nbsp;"},
    {"CharBell", chars(OSV_WIDE("\a")), " "},
    {"CharNul", [](W& w) { w.writeChar(0); }, " "},
    {"CharFormFeedAndUnitSeparator", chars(OSV_WIDE("\f\x1f")), "  "},
    {"CharCarriageReturnAndLineFeed", chars(OSV_WIDE("\r\n")), "\r\n"},
    {"CharDeleteIsAControlToo", chars(OSV_WIDE("\x7f")), " "},
    {"CharC1Control", chars(OSV_WIDE("\u0080")), "&#128;"},
    {"SurrogatePairIsOneReference", [](W& w) { w.writeSurrogatePair(0xD83D, 0xDE00); }, "&#128512;"},
    {"WideCharsPairTheUnits", chars(WideText{'a', 0xD83C, 0xDF41, 'b'}), "a&#127809;b"},
    {"LoneSurrogatesAreReplaced", chars(WideText{0xD83D, 'x', 0xDE00}), "&#65533;x&#65533;"},
    {"HighThenHighThenPair", chars(WideText{0xD83D, 0xD83D, 0xDE00}), "&#65533;&#128512;"},
    {"NoncharactersAreReplaced", chars(WideText{0xFFFE, 0xFFFF, 0xFDD0, 0xFDEF, 0xFDF0}),
     "&#65533;&#65533;&#65533;&#65533;&#65008;"},
    {"SupplementaryNoncharacterIsReplaced", [](W& w) { w.writeSurrogatePair(0xD83F, 0xDFFF); }, "&#65533;"},
    {"LastCharacterBelowANoncharacter", [](W& w) { w.writeSurrogatePair(0xDBFF, 0xDFFD); }, "&#1114109;"},
    {"PlainWhitespaceTabNbspAndLineBreak",
     [](W& w) {
         // Each of these events changes its output in this mode: the tab stays a tab instead of
         // four references, both ways of writing a no-break space give a plain space, and the line
         // break is LF instead of a tag.
         w.setPlainWhitespace(true);
         w.writeChar('\t');
         w.writeChar(0xA0);
         w.lineBreak();
         w.writeNonBreakingSpace();
     },
     "\t \n "},
    {"PreformattedActsLikePlainWhitespace",
     [](W& w) {
         w.setPreformatted(true);
         w.writeChar('\t');
         w.lineBreak();
     },
     "\t\n"},
    {"LineBreakAndTab",
     [](W& w) {
         w.lineBreak();
         w.writeTab();
         w.writeNonBreakingSpace();
     },
     "<BR>    &nbsp;"},
    {"MarkedRunsWriteOneSpaceEach",
     [](W& w) {
         w.beginMarkedRun();
         w.endMarkedRun();
     },
     "  "},
};

const std::vector<Case> documentCases = {
    {"DocumentHeadAndEnd",
     [](W& w) {
         w.beginDocument();
         w.endDocument();
     },
     head + "</BODY></HTML>"},
    {"HtmlRawAndHead",
     [](W& w) {
         // Null is accepted by both HTML calls and writes nothing, and writeHtmlHead writes its
         // two arguments one after the other. RTF passed to this writer must leave no trace.
         w.writeHtmlRaw("<b>x</b>");
         w.writeHtmlRaw(nullptr);
         w.writeHtmlHead("<h1>", "<h2>");
         w.writeHtmlHead("<h3>", "");
         w.writeHtmlHead(nullptr, nullptr);
         w.writeRtfRaw("\\par ");
     },
     "<b>x</b><h1><h2><h3>"},
    {"PageBreak", [](W& w) { w.pageBreak(); }, pageBreakBytes},
};

// Measures come out in millimetres. The expected numbers agree with dividing by 56.7 and cutting,
// not rounding, to two decimals: 1440 / 56.7 = 25.396 gives 25.39. The decimal form has its own
// rules: 5 gives 0.08, 30 gives .52 without a leading zero, 1418 gives 25 because both decimals
// are zero, and 1420 keeps its inner zero as 25.04. A measure of zero writes no declaration.
const std::vector<Case> paragraphCases = {
    {"DefaultParagraphHasNoStyle", paragraph([](ParagraphFormat&) {}), openP + ">"},
    {"ParagraphWithTextAndEnd",
     [](W& w) {
         ParagraphFormat p{};
         w.beginParagraph(&p);
         w.writeChar('a');
         w.endParagraph();
     },
     openP + ">a&nbsp;</P>\n"},
    {"EmptyParagraphKeepsNbsp",
     [](W& w) {
         // The no-break space is written by the end of the paragraph, whether or not there was
         // text. The second endParagraph finds none open and writes nothing.
         ParagraphFormat p{};
         w.beginParagraph(&p);
         w.endParagraph();
         w.endParagraph();
     },
     openP + ">&nbsp;</P>\n"},
    {"CentredWithLeftIndent1440", paragraph([](ParagraphFormat& p) {
         // Centre must win over right here. The other alignment cases continue the order: right
         // wins over justified, and justified over left.
         p.alignCenter = 1;
         p.alignRight = 1;
         p.leftIndent2 = 1440;
     }),
     styledP(" text-align: center; margin-left: 25.39mm; ")},
    {"Millimetres144", paragraph([](ParagraphFormat& p) { p.leftIndent1 = 144; }),
     styledP("margin-left: 2.53mm; ")},
    {"Millimetres567", paragraph([](ParagraphFormat& p) { p.leftIndent3 = 567; }),
     styledP("margin-left: 10mm; ")},
    {"MillimetresBelowOne", paragraph([](ParagraphFormat& p) { p.leftIndent3 = 5; }),
     styledP("margin-left: 0.08mm; ")},
    {"MillimetresWithoutLeadingZero", paragraph([](ParagraphFormat& p) { p.leftIndent3 = 30; }),
     styledP("margin-left: .52mm; ")},
    {"MillimetresTrailingZeroDecimalsDropped", paragraph([](ParagraphFormat& p) { p.leftIndent3 = 1418; }),
     styledP("margin-left: 25mm; ")},
    {"MillimetresInnerZeroKept", paragraph([](ParagraphFormat& p) { p.leftIndent3 = 1420; }),
     styledP("margin-left: 25.04mm; ")},
    {"RightAlignedAndJustified", paragraph([](ParagraphFormat& p) {
         p.alignRight = 1;
         p.alignJustify = 1;
     }),
     styledP(" text-align: right; ")},
    {"Justified", paragraph([](ParagraphFormat& p) {
         p.alignJustify = 1;
         p.alignLeft = 1;
     }),
     styledP(" text-align: full; ")},
    {"FirstLineLeftOfMarginIsRaisedToZero", paragraph([](ParagraphFormat& p) { p.firstLineIndent1 = -720; }),
     openP + ">"},
    {"HangingIndentStopsAtTheMargin", paragraph([](ParagraphFormat& p) {
         // The first line may reach back as far as the margin and no further. Here -1440 is cut to
         // -720, the size of the left indent, which gives -12.69mm. In the case above the left
         // indent is 0, so -720 becomes 0 and no style is written.
         p.firstLineIndent1 = -1440;
         p.leftIndent2 = 720;
     }),
     styledP("text-indent: -12.69mm; margin-left: 12.69mm; ")},
    {"NegativeFirstLineIndent", paragraph([](ParagraphFormat& p) {
         p.firstLineIndent2 = -360;
         p.leftIndent2 = 720;
     }),
     styledP("text-indent: -6.34mm; margin-left: 12.69mm; ")},
    {"SmallNegativeIndentKeepsItsSign", paragraph([](ParagraphFormat& p) {
         p.firstLineIndent2 = -3;
         p.leftIndent2 = 720;
     }),
     styledP("text-indent: -0.05mm; margin-left: 12.69mm; ")},
    {"NegativeLeftIsRaisedToZero", paragraph([](ParagraphFormat& p) {
         // The negative left indent is raised to zero before it can pull the first line along, so
         // 567 still gives the full 10mm.
         p.leftIndent1 = -2000;
         p.firstLineIndent1 = 567;
     }),
     styledP("text-indent: 10mm; ")},
    {"LeadingTabAddsItsStop", paragraph([](ParagraphFormat& p) {
         // leadingTabs counts from one: 2 selects tabStops[1], whose 1440 becomes the indent. The
         // stop before it, 100, is not added.
         p.tabStops[0] = 100;
         p.tabStops[1] = 1440;
         p.tabStopCount = 2;
         p.leadingTabs = 2;
     }),
     styledP("text-indent: 25.39mm; ")},
    {"LeadingTabBeyondTheCountIsIgnored", paragraph([](ParagraphFormat& p) {
         // The third stop has a value but lies beyond tabStopCount, so it must not be used.
         p.tabStops[2] = 1440;
         p.tabStopCount = 2;
         p.leadingTabs = 3;
     }),
     openP + ">"},
    {"LeadingTabBeyondTheArrayIsIgnored", paragraph([](ParagraphFormat& p) {
         // Here the count itself is too large. A check against tabStopCount alone would let 33
         // pass as it is below 40, and the 1440 put into ownerTable could then show up as an
         // indent of 25.39mm.
         p.ownerTable[0] = 1440;
         p.tabStopCount = 40;
         p.leadingTabs = 33;
     }),
     openP + ">"},
    {"RightIndentSumsBothParts", paragraph([](ParagraphFormat& p) {
         p.rightIndent1 = 1000;
         p.rightIndent2 = 440;
     }),
     styledP("margin-right: 25.39mm; ")},
    {"NegativeRightIndentIsDropped", paragraph([](ParagraphFormat& p) { p.rightIndent1 = -1440; }),
     openP + ">"},
    {"SpacingAndDirection", paragraph([](ParagraphFormat& p) {
         p.spaceBefore = 288;
         p.spaceAfter = 144;
         p.rightToLeft = 1;
         p.pageBreakAfter = 1;
     }),
     styledP("margin-top: 5.07mm; margin-bottom: 2.53mm;  direction: rtl; page-break-after: always; ")},
    {"PageBreakBeforeWritesTheBreakFirst", paragraph([](ParagraphFormat& p) { p.pageBreakBefore = 1; }),
     pageBreakBytes + styledP(" page-break-before: always; ")},
    {"DeclarationOrder", paragraph([](ParagraphFormat& p) {
         // Five of the measures share the value 144, so it is the property names that show a
         // changed order.
         p.alignCenter = 1;
         p.firstLineIndent1 = 144;
         p.leftIndent2 = 144;
         p.rightIndent2 = 144;
         p.spaceBefore = 144;
         p.spaceAfter = 144;
     }),
     styledP(" text-align: center; text-indent: 2.53mm; margin-left: 2.53mm; margin-right: 2.53mm; "
             "margin-top: 2.53mm; margin-bottom: 2.53mm; ")},
    {"EndParagraphAfterBeginRowWritesNothing",
     [](W& w) {
         // beginRow makes the writer forget the open paragraph without writing its end tag, so
         // endParagraph adds neither the no-break space nor the tag.
         ParagraphFormat p{};
         w.beginParagraph(&p);
         w.beginRow();
         w.endParagraph();
     },
     openP + ">\n    <TR>"},
    {"DefaultTableLeavesTheParagraphOpen",
     [](W& w) {
         // Unlike the table events in the next case, beginDefaultTable keeps the paragraph open,
         // and endParagraph still writes its closing bytes after the table's tag.
         ParagraphFormat p{};
         w.beginParagraph(&p);
         w.beginDefaultTable();
         w.endParagraph();
     },
     openP + ">\n<TABLE BORDER=1 cellspacing=0 cellpadding=2>&nbsp;</P>\n"},
    {"EveryOtherTableEventClosesTheParagraph",
     [](W& w) {
         ParagraphFormat p{};
         TableFormat t{};
         CellFormat c{};
         // Each event meets an open paragraph, and the endParagraph after it must add nothing,
         // which is why the expected bytes have no closing paragraph tag. beginRow is not in the
         // list because it has its own case above.
         const std::vector<std::function<void()>> tableEvents = {
             [&] { w.beginTable(&t); }, [&] { w.endTable(); }, [&] { w.endRow(); }, [&] { w.beginCell(&c); },
             [&] { w.endCell(); }};
         for (const auto& event : tableEvents) {
             w.beginParagraph(&p);
             event();
             w.endParagraph();
         }
     },
     openP + ">\n<TABLE border=0 cellspacing=0 cellpadding=0>" + openP + ">\n</TABLE>\n" + openP +
         ">\n    </TR>\n" + openP + ">\n        <TD>" + openP + "></TD>"},
};

// fontSize is in tenths of a point, so 105 gives 10.5pt and 120 gives 12pt. Small sizes are
// raised: 60 and 0 both come out as 8pt, which is why a record left at zero still writes a size.
const std::vector<Case> spanCases = {
    {"SpanSmallBoldBrightColour", charFormat([](CharFormat& f) {
         f.fontSize = 60;
         f.bold = 1;
         f.red = 200;
         f.green = 200;
         f.blue = 10;
         f.hasColor = 1;
     }),
     "<span style=\"font-size: 8pt; font-weight: bold; color: #a0a00a; \">"},
    {"SpanHiddenWritesOnlyDisplayNone", charFormat([](CharFormat& f) {
         // The other fields are set to show that hiding a run suppresses them all, even the size
         // that other spans write without being asked.
         f.hidden = 1;
         f.bold = 1;
         f.fontSize = 240;
         std::strcpy(f.fontName, "Arial");
         f.hasColor = 1;
     }),
     "<span style=\"display: none; \">"},
    {"SpanHalfPointSize", charFormat([](CharFormat& f) { f.fontSize = 105; }),
     "<span style=\"font-size: 10.5pt; \">"},
    {"SpanWholePointSize", charFormat([](CharFormat& f) { f.fontSize = 120; }),
     "<span style=\"font-size: 12pt; \">"},
    {"SpanZeroSizeIsRaised", charFormat([](CharFormat&) {}), "<span style=\"font-size: 8pt; \">"},
    {"SpanBlankFontNameIsSkipped", charFormat([](CharFormat& f) { std::strcpy(f.fontName, " \t"); }),
     "<span style=\"font-size: 8pt; \">"},
    // Every byte of the record after the name is set, whatever field it
    // belongs to, and then the colour flag cleared so that no colour is
    // written: a writer that read on past the name would write the colour's bytes.
    {"SpanFullFontNameFieldIsReadNoFurther", charFormat([](CharFormat& f) {
         // The name fills its field and has no NUL, so only the field's size of 64 can stop the
         // reading.
         std::memset(f.fontName, 'F', sizeof f.fontName);
         char* afterName = reinterpret_cast<char*>(&f) + offsetof(CharFormat, fontName) + sizeof f.fontName;
         // The length runs to the address just after the record, so trailing padding is filled as
         // well.
         std::memset(afterName, 'G', static_cast<std::size_t>(reinterpret_cast<char*>(&f + 1) - afterName));
         f.hasColor = 0;
     }),
     "<span style=\"font-size: 8pt; font-family: " + std::string(64, 'F') + "; \">"},
    {"SpanEveryDeclarationInOrder", charFormat([](CharFormat& f) {
         f.fontSize = 120;
         std::strcpy(f.fontName, "Times New Roman");
         // Each of the two underlines and the strike-through writes its own text-decoration, so
         // three stand in the result and are not merged. The colour 1, 2, 255 also shows that each
         // part keeps two digits, as in 0102ff.
         f.bold = f.underline = f.italic = f.strikeThrough2 = f.underline2 = 1;
         f.red = 1;
         f.green = 2;
         f.blue = 255;
         f.hasColor = 1;
         f.superscript = f.subscript = f.rightToLeft = 1;
     }),
     "<span style=\"font-size: 12pt; font-family: Times New Roman; font-weight: bold; "
     "text-decoration: underline; font-style: italic; text-decoration: line-through; "
     "text-decoration: underline; color: #0102ff; vertical-align: super; vertical-align: sub; "
     "direction: rtl; \">"},
    {"SpanStrikeThrough", charFormat([](CharFormat& f) {
         f.strikeThrough = 1;
         f.fontSize = 80;
     }),
     "<span style=\"font-size: 8pt; text-decoration: line-through; \">"},
    {"EndCharFormat", [](W& w) { w.endCharFormat(); }, "</span>"},
};

const std::vector<Case> tableCases = {
    {"DefaultTable", [](W& w) { w.beginDefaultTable(); }, "\n<TABLE BORDER=1 cellspacing=0 cellpadding=2>"},
    {"ZeroTable", table([](TableFormat&) {}), "\n<TABLE border=0 cellspacing=0 cellpadding=0>"},
    {"FieldsTable", table([](TableFormat& t) {
         t.border = 1;
         t.cellPadding = 2;
         t.backRed = 255;
         t.backGreen = 255;
         t.backBlue = 204;
         t.hasBackground = 1;
         t.borderRed = 238;
         t.borderGreen = 238;
         t.borderBlue = 204;
         t.hasBorderColor = 1;
         t.marginTop = 144;
         t.marginBottom = 144;
     }),
     "\n<TABLE border=1 cellspacing=0 cellpadding=2 bgcolor=\"#ffffcc\" bordercolor=\"#eeeecc\" "
     "style=\"{margin-top: 2.53mm; margin-bottom: 2.53mm; }\">"},
    {"BorderColourNeedsABorder", table([](TableFormat& t) {
         // The colour is flagged but the border is 0, so no border colour is written. Width,
         // spacing and the lower margin do not depend on the border.
         t.cellSpacing = 3;
         t.borderRed = 1;
         t.hasBorderColor = 1;
         t.widthPercent = 50;
         t.marginBottom = 567;
     }),
     "\n<TABLE border=0 cellspacing=3 cellpadding=0 width=\"50%\" style=\"{margin-bottom: 10mm; }\">"},
    {"RowsAndTableEnd",
     [](W& w) {
         w.beginRow();
         w.endRow();
         w.endTable();
     },
     "\n    <TR>\n    </TR>\n\n</TABLE>\n"},
    {"ZeroCell", cell([](CellFormat&) {}), "\n        <TD>"},
    {"CellSpanOfOneIsNotWritten", cell([](CellFormat& c) { c.columnSpan = 1; }), "\n        <TD>"},
    {"CellEveryAttribute", cell([](CellFormat& c) {
         // Where two alignments are set, centre wins over right and top over bottom.
         c.columnSpan = 3;
         c.alignCenter = 1;
         c.alignRight = 1;
         c.valignTop = 1;
         c.valignBottom = 1;
         c.widthPercent = 20;
     }),
     "\n        <TD colspan=3 align=\"center\" valign=\"top\" width=\"20%\">"},
    {"CellRightBottom", cell([](CellFormat& c) {
         // A negative width is left out just as a zero width is.
         c.alignRight = 1;
         c.valignBottom = 1;
         c.widthPercent = -5;
     }),
     "\n        <TD align=\"right\" valign=\"bottom\">"},
    {"EndCell", [](W& w) { w.endCell(); }, "</TD>"},
};

// A marker's text follows the label after one space, and blank text is dropped together with that
// space. Where label or text holds the sequence that ends an HTML comment, its angle bracket
// becomes a square one so the comment stays open; the space after the comment's opening is then
// absent too. In a section marker the type Section, matched by case, stands alone, another type is
// joined to it with a dot, and a blank type leaves only the name.
const std::vector<Case> markerCases = {
    {"MarkerWithoutText", [](W& w) { w.writeMarker("[[ Fields", ""); }, "\n<!-- [[ Fields-->\n"},
    {"MarkerWithText", [](W& w) { w.writeMarker("[[ Fields", "x y"); }, "\n<!-- [[ Fields x y-->\n"},
    {"MarkerBlankTextIsSkipped", [](W& w) { w.writeMarker("L", " \r\n"); }, "\n<!-- L-->\n"},
    {"MarkerNullLabel", [](W& w) { w.writeMarker(nullptr, "t"); }, "\n<!--  t-->\n"},
    {"MarkerLabelEndingTheComment", [](W& w) { w.writeMarker("a-->b", ""); }, "\n<!--a--]b-->\n"},
    {"MarkerTextEndingTheComment", [](W& w) { w.writeMarker("L", "t-->"); }, "\n<!--L t--]-->\n"},
    {"SectionWithType", [](W& w) { w.beginSection("Intro", "Heading"); },
     "\n<!-- [[[ Section.Heading: Intro-->\n"},
    {"SectionOfTypeSection", [](W& w) { w.endSection("Intro", "Section"); },
     "\n<!-- ]]] Section: Intro-->\n"},
    {"SectionTypeIsCaseSensitive", [](W& w) { w.beginSection("Intro", "section"); },
     "\n<!-- [[[ Section.section: Intro-->\n"},
    {"SectionBlankType", [](W& w) { w.beginSection("Intro", " "); }, "\n<!-- [[[ Intro-->\n"},
    {"SectionNoNameOrType", [](W& w) { w.endSection(nullptr, nullptr); }, "\n<!-- ]]]-->\n"},
    {"LinkTargetIsEscapedText",
     [](W& w) {
         // The quote is escaped so that it cannot end the attribute. Byte E9 becomes reference 233
         // here, whereas writeText passes the same byte through unchanged.
         w.beginLink("a\"b\xe9<");
         w.endLink();
     },
     "<A href=\"a&quot;b&#233;&lt;\"></A>"},
    {"LinkNullTarget", [](W& w) { w.beginLink(nullptr); }, "<A href=\"\">"},
    {"Anchor",
     [](W& w) {
         w.beginAnchor("n&m");
         w.endAnchor();
     },
     "<A name=\"n&amp;m\"></A>"},
    {"FootnoteReferenceBlank", [](W& w) { w.footnoteReference(4, ""); },
     "<sup><a href=#footnote4>4</a></sup>"},
    {"FootnoteReferenceText", [](W& w) { w.footnoteReference(4, "<i>iv</i>"); },
     "<sup><a href=#footnote4><i>iv</i></a></sup>"},
    {"FootnoteMark", [](W& w) { w.footnoteMark(5, nullptr); }, "<sup><a name=#footnote5></a>5</a></sup>"},
    {"FootnoteMarkText", [](W& w) { w.footnoteMark(5, "v"); }, "<sup><a name=#footnote5></a>v</a></sup>"},
    {"Field",
     [](W& w) {
         // The flag has no effect in this writer: the opening comment appears for false here and
         // for true in the next case.
         w.beginField(OSV_WIDE("Title"), false);
         w.endField();
     },
     "<!-- field: Title --><!-- field: -->"},
    {"FieldNameInUtf8", [](W& w) { w.beginField(OSV_WIDE("Aut\u00f6r"), true); },
     "<!-- field: Aut\xc3\xb6r -->"},
    {"FieldNullName", [](W& w) { w.beginField(nullptr, true); }, "<!-- field:  -->"},
};

// writeText drops 01, 08 and NUL but passes 0B, 1F, 7F and E9 through; the 15 counts the embedded
// NUL. A whole document is cut down to its body. The body tag must start within the first 2048
// bytes: at offset 2047 it is found and all before it goes, at 2048 it is missed, and then only
// the document tags are removed. A NUL also ends that search, and the skipping of a tag. Names
// match as prefixes, so titles is dropped like title.
const std::vector<Case> textCases = {
    {"WriteText", [](W& w) { w.writeText("\t<a&\"b>\x01\x08\x0b\x1f\x7f\xe9\0z"s.data(), 15); },
     "&nbsp;&nbsp;&nbsp;&nbsp;&lt;a&amp;&quot;b&gt;\x0b\x1f\x7f\xe9z"},
    {"WriteTextNulTerminated", [](W& w) { w.writeText("ab", -1); }, "ab"},
    {"WriteTextPlainTab",
     [](W& w) {
         w.setPlainWhitespace(true);
         w.writeText("\t", 1);
     },
     "\t"},
    {"MarkupPartUnchanged", markup("<html><body><p>", false), "<html><body><p>"},
    {"MarkupWholeDocumentKeepsTheBodyContent",
     markup("<html><head><title>T</title></head><body bgcolor=\"white\" onload=\"x()\">\r\n"
            "<p class=\"a\">Hi</p>\r\n</body></html>",
            true),
     "\r\n<p class=\"a\">Hi</p>\r\n"},
    {"MarkupBodyTagInCapitals", markup("<HEAD></HEAD><BODY>x</BODY>", true), "x"},
    {"MarkupWithoutBodyDropsOnlyTheDocumentTags",
     markup("<HTML><Title>T</TITLE><b>bold</b><table><tbody><th></th></tbody></table><h1></h1></html>", true),
     "T<b>bold</b><table><tbody><th></th></tbody></table><h1></h1>"},
    {"MarkupTagNamesMatchAsPrefixes", markup("a<titles>b<htmlx>c< body>", true), "abc< body>"},
    {"MarkupBodyTagMatchesAsPrefix", markup("<head>h</head><bodyguard>c", true), "c"},
    {"MarkupBodyJustInsideTheSearch", markup(std::string(2047, 'p') + "<body>x", true), "x"},
    {"MarkupBodyBeyondTheSearch", markup(std::string(2048, 'p') + "<body>x</body>", true),
     std::string(2048, 'p') + "x"},
    {"MarkupNulEndsTheBodySearch", markup("ab\0<body>x"s, true), "ab\0x"s},
    {"MarkupNulEndsATagSkip", markup("<title\0>x"s, true), "\0>x"s},
    {"MarkupNulTerminated", [](W& w) { w.writeMarkup("<body>x</body>", -1, true); }, "x"},
    {"MarkupEmpty",
     [](W& w) {
         // A length of -1 means up to the NUL, and a null pointer writes nothing even when the
         // length says 3.
         w.writeMarkup("", -1, true);
         w.writeMarkup(nullptr, 3, false);
     },
     ""},
};

// GoogleTest builds each test's name from the prefix and from what the last argument returns. It
// refuses names that repeat within one instantiation or that hold anything but letters, digits and
// underscores, so keep to that when adding cases.
INSTANTIATE_TEST_SUITE_P(Chars, HtmlWriter, testing::ValuesIn(charCases), CaseName());
INSTANTIATE_TEST_SUITE_P(Document, HtmlWriter, testing::ValuesIn(documentCases), CaseName());
INSTANTIATE_TEST_SUITE_P(Paragraph, HtmlWriter, testing::ValuesIn(paragraphCases), CaseName());
INSTANTIATE_TEST_SUITE_P(Span, HtmlWriter, testing::ValuesIn(spanCases), CaseName());
INSTANTIATE_TEST_SUITE_P(Table, HtmlWriter, testing::ValuesIn(tableCases), CaseName());
INSTANTIATE_TEST_SUITE_P(Marker, HtmlWriter, testing::ValuesIn(markerCases), CaseName());
INSTANTIATE_TEST_SUITE_P(Text, HtmlWriter, testing::ValuesIn(textCases), CaseName());

TEST(HtmlWriterCharFormat, AdjustsTheRecordItWasGiven)
{
    // beginCharFormat writes its adjustments back through the pointer. Size 60 is raised to 80,
    // and with red and green both at 200 the two fall to 160 while blue stays at 10; the span case
    // with the same values shows them as a0a00a.
    CharFormat f{};
    f.fontSize = 60;
    f.red = 200;
    f.green = 200;
    f.blue = 10;
    render<W>([&](W& w) { w.beginCharFormat(&f); });
    EXPECT_EQ(f.fontSize, 80);
    EXPECT_EQ(f.red, 160);
    EXPECT_EQ(f.green, 160);
    EXPECT_EQ(f.blue, 10);

    // With green at 100, red keeps its 200, so one bright part is not enough to darken the colour.
    // A size already large enough stays as it is.
    CharFormat one{};
    one.fontSize = 200;
    one.red = 200;
    one.green = 100;
    render<W>([&](W& w) { w.beginCharFormat(&one); });
    EXPECT_EQ(one.fontSize, 200);
    EXPECT_EQ(one.red, 200);

    // A hidden run gets neither adjustment, although its size and colour would call for both.
    CharFormat hidden{};
    hidden.hidden = 1;
    hidden.fontSize = 60;
    hidden.red = hidden.green = 200;
    render<W>([&](W& w) { w.beginCharFormat(&hidden); });
    EXPECT_EQ(hidden.fontSize, 60);
    EXPECT_EQ(hidden.red, 200);
}

// Markup in a buffer of exactly its length, no NUL after it: every scan must
// stop at the end (the sanitizer build reports any read past it).
TEST(HtmlWriterMarkup, ScansStayInsideTheGivenLength)
{
    struct Bounded {
        const char* bytes;
        bool wholeDocument;
        const char* expected;
    };
    // An unfinished tag is dropped up to the end of the buffer if its name is complete, as with
    // body and html. If the name itself is cut short, as in tit or bo, the bytes are ordinary text
    // and stay.
    const Bounded cases[] = {
        {"<body", true, ""},        {"x<body a=1", true, ""},     {"<html", true, ""},
        {"xx<tit", true, "xx<tit"}, {"ab</", true, "ab</"},       {"a<", true, "a<"},
        {"<bo", true, "<bo"},       {"<b>x</b", true, "<b>x</b"}, {"<p>", false, "<p>"},
    };
    for (const Bounded& c : cases) {
        const std::size_t n = std::strlen(c.bytes);
        // The literal has its NUL right behind the text, where a read one byte too far would go
        // unnoticed. The copy leaves that byte out.
        std::unique_ptr<char[]> exact(new char[n]);
        std::memcpy(exact.get(), c.bytes, n);
        EXPECT_BYTES(render<W>([&](W& w) {
                         w.writeMarkup(exact.get(), static_cast<std::int64_t>(n), c.wholeDocument);
                     }),
                     c.expected)
            << c.bytes;
    }
}

}  // namespace
