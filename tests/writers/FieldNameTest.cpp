// Field names come from the document (a user-defined property can be named
// anything); none may break the markup around it. Ordinary names come out
// exactly as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writers/CFpmlTextWriter.h"
#include "writers/CHtmlTextWriter.h"
#include "writers/CRtfTextWriter.h"
#include "writers/CXmlTextWriter.h"
#include "WriterTesting.h"

namespace {

using Render = std::string (*)(const WCHAR* name);

template <class Writer>
std::string fieldStart(const WCHAR* name)
{
    return render<Writer>([name](Writer& w) { w.beginField(name, true); });
}

struct NameCase {
    const char* name;
    Render writer;
    WideText fieldName;
    std::string expected;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class FieldName : public testing::TestWithParam<NameCase> {};

TEST_P(FieldName, StaysInsideItsMarkup)
{
    EXPECT_BYTES(GetParam().writer(GetParam().fieldName.c_str()), GetParam().expected);
}

const Render html = fieldStart<CHtmlTextWriter>;
const Render fpml = fieldStart<CFpmlTextWriter>;
const Render rtf = fieldStart<CRtfTextWriter>;
const Render xml = fieldStart<CXmlTextWriter>;

// A comment holds no "--" and does not end in "-": a hyphen after a hyphen
// or at the end of the name becomes "_".
const std::vector<NameCase> hostile = {
    {"HtmlCommentEnd", html, OSV_WIDE("x --> <script>alert(1)</script> <!--"),
     "<!-- field: x -_> <script>alert(1)</script> <!-_ -->"},
    {"HtmlBangCommentEnd", html, OSV_WIDE("x--!><img src=x>"), "<!-- field: x-_!><img src=x> -->"},
    {"HtmlRepeatedDashes", html, OSV_WIDE("---->"), "<!-- field: -___> -->"},
    {"HtmlDoubleHyphen", html, OSV_WIDE("--"), "<!-- field: -_ -->"},
    {"HtmlDoubleHyphenInside", html, OSV_WIDE("a--b"), "<!-- field: a-_b -->"},
    {"HtmlTrailingHyphen", html, OSV_WIDE("a-"), "<!-- field: a_ -->"},
    {"HtmlHyphenAlone", html, OSV_WIDE("-"), "<!-- field: _ -->"},
    {"FpmlCommentEndAndInBandBytes", fpml, OSV_WIDE("a-->\x01\x04\x05\x08z"),
     "<!-- field: a-_>    z -->\x04"
     "a--&gt;    z\x05"},
    {"FpmlMarkupInTheFieldMark", fpml, OSV_WIDE("<img src=\"x\"> & co"),
     "<!-- field: <img src=\"x\"> & co -->\x04&lt;img src=&quot;x&quot;&gt; &amp; co\x05"},
    {"FpmlFakeFieldEnd", fpml, OSV_WIDE("T\x04\x05x"), "<!-- field: T  x -->\x04T  x\x05"},
    // Controls that readers reject raw are blanks; white space stays.
    {"HtmlControls", html, OSV_WIDE("a\x01\x0b\x0e\x1f\x7f-\t\r\n\x0cz"),
     "<!-- field: a     -\t\r\n\x0cz -->"},
    {"FpmlControls", fpml, OSV_WIDE("a\x0b\x0f\x1b\x7fz\n"),
     "<!-- field: a    z\n -->\x04"
     "a    z\n\x05"},
    {"XmlMarkupCharacters", xml, OSV_WIDE("a<b>&\"'/=!?c"), "\n<a_b________c>\n"},
    {"XmlInjectedElement", xml, OSV_WIDE("x><script>alert(1)</script><y"),
     "\n<x__script_alert_1___script__y>\n"},
    // Every element name is an XML name.
    {"XmlLeadingDigit", xml, OSV_WIDE("1digit"), "\n<_1digit>\n"},
    {"XmlLeadingHyphen", xml, OSV_WIDE("-lead"), "\n<_-lead>\n"},
    {"XmlLeadingDot", xml, OSV_WIDE(".dot"), "\n<_.dot>\n"},
    {"XmlHyphensOnly", xml, OSV_WIDE("--"), "\n<_-->\n"},
    {"XmlBrackets", xml, OSV_WIDE("x]]y"), "\n<x__y>\n"},
    {"XmlSemicolon", xml, OSV_WIDE("a;b"), "\n<a_b>\n"},
    {"XmlBracesBackslashBar", xml, OSV_WIDE("{brace}\\back|bar"), "\n<_brace__back_bar>\n"},
    {"XmlHash", xml, OSV_WIDE("#hash"), "\n<_hash>\n"},
    {"XmlNoBreakSpace", xml, OSV_WIDE("a\u00a0b"), "\n<a_b>\n"},
    {"XmlLeadingCombiningMark", xml, OSV_WIDE("\u0301x"), "\n<_\xcc\x81x>\n"},
    {"XmlEmpty", xml, OSV_WIDE(""), "\n<_>\n"},
    {"XmlLoneSurrogate", xml, WideText{'a', 0xD83D, 'b'}, "\n<a_b>\n"},
    {"XmlPairAbovePlaneFourteen", xml, WideText{'a', 0xDB80, 0xDC00, 'b'}, "\n<a_b>\n"},
    {"XmlControls", xml,
     OSV_WIDE("a\tb\r\nc\x01\x1f\x7f"
              "d"),
     "\n<a_b__c___d>\n"},
    {"RtfGroupAndControlWord", rtf, OSV_WIDE("a}{\\rtf1 \\par x"), "\\|a\\}\\{\\\\rtf1 \\\\par x| "},
    {"RtfNonAsciiStaysSevenBit", rtf, OSV_WIDE("Gr\u00f6\u00dfe \u20ac\u00a0"),
     "\\|Gr\\u246\\'3f\\u223\\'3fe \\u8364\\'3f | "},
    {"RtfSurrogatePairAsTwoUnits", rtf, WideText{0xD83D, 0xDE00}, "\\|\\u55357\\'3f\\u56832\\'3f| "},
};

const std::vector<NameCase> ordinary = {
    {"HtmlTitle", html, OSV_WIDE("Title"), "<!-- field: Title -->"},
    {"HtmlPunctuation", html, OSV_WIDE("Q&A <draft> a-b - c"), "<!-- field: Q&A <draft> a-b - c -->"},
    {"HtmlNonAscii", html, OSV_WIDE("Aut\u00f6r"), "<!-- field: Aut\xc3\xb6r -->"},
    {"FpmlTitle", fpml, OSV_WIDE("Title"), "<!-- field: Title -->\x04Title\x05"},
    {"FpmlPunctuation", fpml, OSV_WIDE("Last Author: a-b"),
     "<!-- field: Last Author: a-b -->\x04Last Author: a-b\x05"},
    {"XmlTitle", xml, OSV_WIDE("Title"), "\n<Title>\n"},
    {"XmlSpaceAndColon", xml, OSV_WIDE("Last Author dc:x"), "\n<Last_Author_dc_x>\n"},
    {"XmlNameCharacters", xml, OSV_WIDE("st-name.x_y\u00b7z9"), "\n<st-name.x_y\xc2\xb7z9>\n"},
    {"XmlNonAscii", xml, OSV_WIDE("Gr\u00f6\u00dfe"),
     "\n<Gr\xc3\xb6\xc3\x9f"
     "e>\n"},
    // Characters above U+FFFF are no names for XML 1.0 readers of the
    // fourth edition, and U+FFFD neither.
    {"XmlEmoji", xml, WideText{'a', 0xD83C, 0xDF41}, "\n<a_>\n"},
    {"XmlReplacementCharacter", xml, WideText{'a', 0xFFFD}, "\n<a_>\n"},
    {"RtfTitle", rtf, OSV_WIDE("Title"), "\\|Title| "},
    {"RtfPunctuation", rtf, OSV_WIDE("Last Author: a-b (1)"), "\\|Last Author: a-b (1)| "},
};

INSTANTIATE_TEST_SUITE_P(Hostile, FieldName, testing::ValuesIn(hostile), CaseName());
INSTANTIATE_TEST_SUITE_P(Ordinary, FieldName, testing::ValuesIn(ordinary), CaseName());

TEST(FieldNameEnd, XmlNullNameIsAnUnderscore)
{
    EXPECT_BYTES(render<CXmlTextWriter>([](CXmlTextWriter& w) {
                     w.beginField(nullptr, true);
                     w.endField();
                 }),
                 "\n<_>\n\n</_>\n");
}

TEST(FieldNameEnd, XmlClosesWithTheMendedName)
{
    EXPECT_BYTES(render<CXmlTextWriter>([](CXmlTextWriter& w) {
                     w.beginField(OSV_WIDE("a/b c"), true);
                     w.endField();
                 }),
                 "\n<a_b_c>\n\n</a_b_c>\n");
}

}  // namespace
