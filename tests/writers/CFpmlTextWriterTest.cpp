/*
 * Pins the exact bytes of CFpmlTextWriter, which writes HTML much as CHtmlTextWriter does but puts
 * control bytes from 01 to 08 among the markup as marks. Each case names a function that sends
 * events to the writer and the output expected; the single parameterized test renders the events
 * and compares. The cases concentrate on where the marks stand, on the characters this variant
 * treats differently, and on input that carries such bytes itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writers/CFpmlTextWriter.h"
#include "WriterTesting.h"

namespace {

using namespace std::string_literals;
using W = CFpmlTextWriter;
using Case = WriterCase<W>;

// Has to stand above the case table, which copies it while being built. Unlike the HTML writer's
// page break, this one has no comment in front.
const std::string pageBreakParagraph =
    "<P style=\"page-break-before:always; border-top-style: dashed; border-top-width:thin; "
    "color:silver; \" ></P>";

class FpmlWriter : public testing::TestWithParam<Case> {};

TEST_P(FpmlWriter, WritesExactBytes)
{
    EXPECT_BYTES(render(GetParam().events), GetParam().expected);
}

// A hex escape takes in every hex digit that follows it, so a literal is split wherever a mark
// comes before a letter from a to f: written in one piece, mark 03 followed by b would be the
// single byte 3B.
const std::vector<Case> cases = {
    {"DocumentHeadWithCrLfAndMarks",
     [](W& w) {
         w.beginDocument();
         w.endDocument();
     },
     "<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\r\n"
     "\x01<style>\r\n\tp.std   { margin-top: 0; margin-bottom: 0; border: 0 0 0 0; }\r\n</style>\r\n\x02"
     "\x03x</HEAD>\r\n<BODY>\r\n\x03"
     "b\x03h</BODY></HTML>"},
    {"ParagraphOfOneCharacter",
     [](W& w) {
         ParagraphFormat p{};
         w.beginParagraph(&p);
         w.writeChar('a');
         w.endParagraph();
     },
     "<P class=\"std\" >a&nbsp;</P>\n\x08"},
    {"EndParagraphWithNoneOpen", [](W& w) { w.endParagraph(); }, "\x08"},
    {"LineCellAndRowEnds",
     [](W& w) {
         w.lineBreak();
         w.endCell();
         w.endRow();
     },
     "<BR>\x08</TD>\x08\n    </TR>\n\x08"},
    {"TablesStartAsInHtml",
     [](W& w) {
         w.beginDefaultTable();
         w.beginRow();
     },
     "\n<TABLE BORDER=1 cellspacing=0 cellpadding=2>\n    <TR>"},
    {"PageBreakWithoutComment", [](W& w) { w.pageBreak(); }, pageBreakParagraph + "\x03_"},
    {"ParagraphPageBreakReachesTheVariant",
     [](W& w) {
         ParagraphFormat p{};
         p.pageBreakBefore = 1;
         w.beginParagraph(&p);
     },
     pageBreakParagraph + "\x03_<P class=\"std\"  style=\"{ page-break-before: always; }\">"},
    {"MarkedRun",
     [](W& w) {
         w.beginMarkedRun();
         w.writeChar('m');
         w.endMarkedRun();
     },
     " \x06m\x07 "},
    {"FieldWithComment",
     [](W& w) {
         w.beginField(OSV_WIDE("Title"), true);
         w.writeChar('x');
         w.endField();
     },
     "<!-- field: Title -->\x04Title\x05x\x04\x05<!-- field: -->"},
    {"FieldWithoutComment",
     [](W& w) {
         w.beginField(OSV_WIDE("Title"), false);
         w.endField();
     },
     "\x04Title\x05\x04\x05"},
    {"FieldCommentFlagLastsUntilTheNextField",
     [](W& w) {
         // The flag given to beginField is kept after endField, so the second endField, with no
         // field open, still writes the closing comment. Only the next beginField, with false,
         // turns it off.
         w.beginField(OSV_WIDE("A"), true);
         w.endField();
         w.endField();
         w.beginField(OSV_WIDE("B"), false);
         w.endField();
     },
     "<!-- field: A -->\x04"
     "A\x05\x04\x05<!-- field: -->\x04\x05<!-- field: -->\x04"
     "B\x05\x04\x05"},
    {"FieldNameInUtf8", [](W& w) { w.beginField(OSV_WIDE("\u00c4"), false); }, "\x04\xc3\x84\x05"},
    {"CharTabIsASpaceEvenWhenPreformatted",
     [](W& w) {
         w.writeChar('\t');
         w.setPreformatted(true);
         w.writeChar('\t');
     },
     "  "},
    {"CharNoBreakSpaceIsAReference", [](W& w) { w.writeChar(0xA0); }, "&#160;"},
    {"CharControlsBecomeSpaces",
     [](W& w) {
         // Of the 32 units, 0 to 9 give ten spaces, LF stays, 0B and 0C give two spaces, CR stays,
         // and 0E to 1F give the last eighteen.
         for (WCHAR c = 0; c < 0x20; ++c) w.writeChar(c);
     },
     std::string(10, ' ') + "\n  \r" + std::string(18, ' ')},
    {"CharMarkupAndNonAscii", [](W& w) { w.writeWideChars(OSV_WIDE("<&>\"'\u00e9\u20ac"), -1); },
     "&lt;&amp;&gt;&quot;'&#233;&#8364;"},
    // The HTML writer's rules for what HTML parsers reject hold here too.
    {"CharDeleteLoneSurrogateNoncharacterAndPair",
     [](W& w) {
         w.writeWideChars(WideText{0x7F, 0xDE00, 0xFFFF, 0xD83D, 0xDE00}.c_str(), 5);
     },
     " &#65533;&#65533;&#128512;"},
    {"LinkTextGoesThroughTheVariantsWriteChar", [](W& w) { w.beginLink("a\tb"); }, "<A href=\"a b\">"},
    {"NonBreakingSpaceIsInherited", [](W& w) { w.writeNonBreakingSpace(); }, "&nbsp;"},
    {"MarkerBracketed", [](W& w) { w.writeMarker("[[ Fields", ""); }, "\x01\n<!-- [[ Fields-->\n\x02"},
    {"MarkerInBandBytesBecomeSpaces",
     [](W& w) {
         // The three control bytes turn into one space each, so the only marks left in the output
         // are the writer's own 01 and 02 around the marker.
         w.writeMarker(
             "a\x02"
             "b",
             "c\x01\x08");
     },
     "\x01\n<!-- a b c  -->\n\x02"},
    {"MarkerNullLabelAndText", [](W& w) { w.writeMarker(nullptr, nullptr); }, "\x01\n<!-- -->\n\x02"},
    {"MarkerCommentEndStillReplaced", [](W& w) { w.writeMarker("x-->", ""); }, "\x01\n<!--x--]-->\n\x02"},
    {"SectionMarkerBracketed", [](W& w) { w.beginSection("Intro", "Heading"); },
     "\x01\n<!-- [[[ Section.Heading: Intro-->\n\x02"},
    {"HtmlHeadBracketed", [](W& w) { w.writeHtmlHead("a\x01\x08z", "\x05"); },
     "\x01"
     "a  z \x02"},
    {"HtmlHeadNullAndEmpty", [](W& w) { w.writeHtmlHead(nullptr, ""); }, "\x01\x02"},
    {"WriteTextKeepsTabAndHighBytes", [](W& w) { w.writeText("<\t\xe9\"z", -1); }, "&lt;\t\xe9&quot;z"},
    // The in-band bytes cannot come from text either: they would fake marks.
    {"WriteTextInBandBytesBecomeSpaces",
     [](W& w) {
         // Four control bytes give four spaces. The HTML writer drops 01 and 08 from text instead,
         // so the two results differ in length.
         w.writeText(
             "a\x01\x04\x05\x08"
             "b",
             -1);
     },
     "a    b"},
    {"MarkupUnchangedEvenAsWholeDocument", [](W& w) { w.writeMarkup("<html><body>x\x01", -1, true); },
     "<html><body>x\x01"},
};

INSTANTIATE_TEST_SUITE_P(Table, FpmlWriter, testing::ValuesIn(cases), CaseName());

}  // namespace
