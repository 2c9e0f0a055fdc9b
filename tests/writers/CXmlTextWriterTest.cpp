#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writers/CXmlTextWriter.h"
#include "WriterTesting.h"

namespace {

using namespace std::string_literals;
using W = CXmlTextWriter;
using Case = WriterCase<W>;

class XmlWriter : public testing::TestWithParam<Case> {};

TEST_P(XmlWriter, WritesExactBytes)
{
    EXPECT_BYTES(render(GetParam().events), GetParam().expected);
}

const std::vector<Case> charCases = {
    {"CharLess", unit('<'), "&lt;"},
    {"CharGreaterAmpersandQuote", [](W& w) { w.writeWideChars(OSV_WIDE(">&\"'"), -1); }, "&gt;&amp;&quot;'"},
    {"CharEAcute", unit(0x00E9), "&#233;"},
    {"CharNextLineIsAllowed", unit(0x0085), "&#133;"},
    {"CharFirstC1", unit(0x0080), "&#63;"},
    {"CharC1", unit(0x0090), "&#63;"},
    {"CharLastC1", unit(0x009F), "&#63;"},
    {"CharHighSurrogate", unit(0xD800), "&#63;"},
    {"CharLowSurrogate", unit(0xDFFF), "&#63;"},
    {"CharBeforeSurrogates", unit(0xD7FF), "&#55295;"},
    {"CharReplacement", unit(0xFFFD), "&#65533;"},
    {"CharFffe", unit(0xFFFE), "&#63;"},
    {"CharFfff", unit(0xFFFF), "&#63;"},
    {"CharNoBreakSpace", unit(0x00A0), " "},
    {"CharTab", unit('\t'), " "},
    {"CharNulAndEscape",
     [](W& w) {
         w.writeChar(0);
         w.writeChar(0x1B);
     },
     "  "},
    {"CharLineEnds",
     [](W& w) {
         w.writeChar('\r');
         w.writeChar('\n');
     },
     "\r\n"},
    {"WriteText", [](W& w) { w.writeText("\t<\x01\x08\x0b\x0c\x1f\xe9\r\n\"&>"s.data(), 14); },
     "\t&lt;\xe9\r\n&quot;&amp;&gt;"},
};

const std::vector<Case> structureCases = {
    {"Document",
     [](W& w) {
         w.beginDocument();
         w.endDocument();
     },
     "\n<document>\n\n</document>\n"},
    {"FieldWithSpace",
     [](W& w) {
         w.beginField(OSV_WIDE("Last Author"), true);
         w.writeChar('x');
         w.endField();
     },
     "\n<Last_Author>\nx\n</Last_Author>\n"},
    {"FieldWithColon", [](W& w) { w.beginField(OSV_WIDE("dc:title"), false); }, "\n<dc_title>\n"},
    {"FieldStartingWithDigit", [](W& w) { w.beginField(OSV_WIDE("1st-name.x"), false); },
     "\n<_1st-name.x>\n"},
    {"SurrogatePairIsOneReference", [](W& w) { w.writeSurrogatePair(0xD83D, 0xDE00); }, "&#128512;"},
    {"LoneSurrogatesKeepTheQuestionMark",
     [](W& w) {
         w.writeWideChars(WideText{0xDE00, 0xD83D, 'x'}.c_str(), 3);
     },
     "&#63;&#63;x"},
    {"FieldNameInUtf8",
     [](W& w) {
         w.beginField(OSV_WIDE("Gr\u00f6\u00dfe"), false);
         w.endField();
     },
     "\n<Gr\xc3\xb6\xc3\x9f"
     "e>\n\n</Gr\xc3\xb6\xc3\x9f"
     "e>\n"},
    {"EndFieldWithoutField", [](W& w) { w.endField(); }, ""},
    {"EndFieldOnlyOnce",
     [](W& w) {
         w.beginField(OSV_WIDE("A"), true);
         w.endField();
         w.endField();
     },
     "\n<A>\n\n</A>\n"},
    {"SectionHeading", [](W& w) { w.beginSection("Intro", "Section.Heading"); },
     "<Section type=\"Heading\" name=\"Intro\">"},
    {"SectionPrefixInCapitals", [](W& w) { w.beginSection("Intro", "SECTION.Heading"); },
     "<Section type=\"Heading\" name=\"Intro\">"},
    {"SectionTypeSectionIsKeptWhole", [](W& w) { w.beginSection("Intro", "Section"); },
     "<Section type=\"Section\" name=\"Intro\">"},
    {"SectionPrefixAlone", [](W& w) { w.beginSection("Intro", "Section."); }, "<Section name=\"Intro\">"},
    {"SectionNullNameAndType", [](W& w) { w.beginSection(nullptr, nullptr); }, "<Section>"},
    {"FieldsSection",
     [](W& w) {
         w.beginSection("", "Fields");
         w.endSection("", "Fields");
     },
     "<Fields type=\"Fields\"></Fields>"},
    {"FieldsTypeIsCaseSensitive",
     [](W& w) {
         w.beginSection("", "fields");
         w.endSection("", "fields");
     },
     "<Section type=\"fields\"></Section>"},
    {"AttributeValuesEscaped",
     [](W& w) {
         w.beginSection(
             "a\"<&>\r\n\t\x01"
             "b\xe9",
             " x'y ");
     },
     "<Section type=\" x'y \" name=\"a&quot;&lt;&amp;&gt;  b\xe9\">"},
    {"EndSectionWithoutSection", [](W& w) { w.endSection("Intro", "Section"); }, ""},
    {"EndDocumentClosesFieldAndTwoSections",
     [](W& w) {
         w.beginSection("A", "Heading");
         w.beginSection("B", "Section.Sub");
         w.beginField(OSV_WIDE("Title"), true);
         w.endDocument();
     },
     "<Section type=\"Heading\" name=\"A\"><Section type=\"Sub\" name=\"B\">\n<Title>\n\n</Title>\n"
     "</Section></Section>\n</document>\n"},
    // End tags name the element they close, so the XML stays well-formed.
    {"EndDocumentClosesAFieldsElementAsFields",
     [](W& w) {
         w.beginSection("A", "Heading");
         w.beginSection("", "Fields");
         w.endDocument();
     },
     "<Section type=\"Heading\" name=\"A\"><Fields type=\"Fields\"></Fields></Section>\n</document>\n"},
    {"EndSectionClosesTheInnermostElement",
     [](W& w) {
         w.beginSection("", "Fields");
         w.beginSection("", "x");
         w.endSection("", "Fields");
         w.endSection("", "");
     },
     "<Fields type=\"Fields\"><Section type=\"x\"></Section></Fields>"},
    {"EndDocumentLeavesNothingOpen",
     [](W& w) {
         w.beginSection("A", "");
         w.beginField(OSV_WIDE("T"), true);
         w.endDocument();
         w.endDocument();
     },
     "<Section name=\"A\">\n<T>\n\n</T>\n</Section>\n</document>\n\n</document>\n"},
    {"LayoutKeepsPlainTextDefaults",
     [](W& w) {
         ParagraphFormat p{};
         p.alignCenter = 1;
         w.beginParagraph(&p);
         w.writeChar('a');
         w.endParagraph();
         w.lineBreak();
         w.endRow();
         w.endCell();
         w.writeTab();
         w.writeNonBreakingSpace();
         w.writeMarker("[[ Fields", "");
         w.beginMarkedRun();
         w.pageBreak();
     },
     std::string(20, ' ') + "a\r\n\r\n\r\n\t\t   \r\n "},
    {"FootnoteThroughWriteChar", [](W& w) { w.footnoteReference(1, "<"); }, " &lt; "},
};

INSTANTIATE_TEST_SUITE_P(Chars, XmlWriter, testing::ValuesIn(charCases), CaseName());
INSTANTIATE_TEST_SUITE_P(Structure, XmlWriter, testing::ValuesIn(structureCases), CaseName());

}  // namespace
