// The outputs of the golden documents, converted on this platform in every
// output code, as strict readers of each format read them (ReaderChecks.h):
// UTF-8 everywhere but in one-byte text, HTML that parsers take without an
// error, well-formed XML, RTF whose characters and table rows a word
// processor reads. On Linux, libxml2 reads the XML too (posix/); the
// shared goldens make the Windows bytes the same.
#include <cstdint>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "ConvertedDocument.h"
#include "GoldenSources.h"
#include "ReaderChecks.h"
#include "ScriptFilterInstalled.h"

namespace {

// What a reader of the code's format rejects in out; empty when nothing.
std::string readerProblem(std::int32_t code, const std::string& out)
{
    // Every output but the one-byte text is UTF-8.
    if (code != 202) {
        const std::string problem = utf8Problem(out);
        if (!problem.empty()) return "UTF-8: " + problem;
    }
    switch (code) {
    case 106: return htmlProblem(out, true);
    case 234:
    case 256:
    case 999: return htmlProblem(out, false);
    case 108: return xmlProblem(out);
    case 212:
    case -212: return rtfProblem(out);
    default: return {};
    }
}

using ReaderParam = std::tuple<GoldenSource, std::int32_t>;

class ReadersAcceptOutput : public testing::TestWithParam<ReaderParam> {
protected:
    ScriptFilterInstalled m_filter;
};

TEST_P(ReadersAcceptOutput, WithoutAProblem)
{
    const GoldenSource source = std::get<0>(GetParam());
    const std::int32_t code = std::get<1>(GetParam());
    if (source.plainText && !hasPlainTextFilter()) GTEST_SKIP() << "no filter for .txt on this platform";
    const std::string out = convertFile(source.path, code);
    EXPECT_EQ(readerProblem(code, out), "") << out;
}

INSTANTIATE_TEST_SUITE_P(EveryCode, ReadersAcceptOutput,
                         testing::Combine(testing::ValuesIn(goldenSources), testing::ValuesIn(goldenCodes)),
                         [](const testing::TestParamInfo<ReaderParam>& info) {
                             return goldenTestName(std::get<0>(info.param), std::get<1>(info.param));
                         });

// The checks reject what readers reject, the faults the outputs once had
// among it, and take what they take.
struct CheckCase {
    const char* name;
    std::int32_t code;
    std::string bytes;
    bool accepted;
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReaderChecks : public testing::TestWithParam<CheckCase> {};

TEST_P(ReaderChecks, RejectWhatReadersReject)
{
    const std::string problem = readerProblem(GetParam().code, GetParam().bytes);
    if (GetParam().accepted) {
        EXPECT_EQ(problem, "");
    } else {
        EXPECT_NE(problem, "");
    }
}

const std::string xmlStart = "\n<document>\n";
const std::string xmlEnd = "\n</document>\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ReaderChecks,
    testing::Values(
        CheckCase{"Utf8FourBytes", 107, "a\xF0\x9F\x8C\xB1", true},
        CheckCase{"Utf8EncodedSurrogates", 107, "\xED\xA0\xBC\xED\xBC\xB1", false},
        CheckCase{"Utf8Overlong", 238, "\xC0\x80", false},
        CheckCase{"Utf8AboveTheLastCharacter", 255, "\xF4\x90\x80\x80", false},
        CheckCase{"Utf8CutShort", 107, "a\xE2\x82", false},
        CheckCase{"OneByteTextIsNotUtf8", 202, "\xE9\xFF", true},
        CheckCase{"HtmlOneReference", 999, "<P>&#127793;&#x1F331;</P>", true},
        CheckCase{"HtmlSurrogateReferences", 999, "&#55356;&#57137;", false},
        CheckCase{"HtmlNoncharacterReference", 256, "&#65535;", false},
        CheckCase{"HtmlControlReference", 234, "&#133;", false},
        CheckCase{"HtmlRawDelete", 256, "a\x7f", false}, CheckCase{"HtmlRawControl", 999, "a\x01", false},
        CheckCase{"HtmlInBandBytesInTheVariant", 106, "\x01<!-- [[ Fields-->\x02\x04Title\x05", true},
        CheckCase{"HtmlCommentWithDoubleHyphen", 999, "<!-- field: -- -->", false},
        CheckCase{"HtmlCommentEndingInHyphen", 106, "<!-- field: a--->", false},
        CheckCase{"HtmlUnclosedComment", 999, "<!-- field: a", false},
        CheckCase{"HtmlControlInAComment", 999, "<!-- field: a\x0f b -->", false},
        CheckCase{"FpmlInBandByteInAComment", 106, "<!-- field: a\x04 b -->", true},
        CheckCase{"XmlFields", 108, xmlStart + "<_1digit>\n\n</_1digit>\n&#63;&#128512;&amp;" + xmlEnd, true},
        CheckCase{"XmlNameWithADigitFirst", 108, xmlStart + "<1digit>\n\n</1digit>" + xmlEnd, false},
        CheckCase{"XmlNameWithASemicolon", 108, xmlStart + "<a;b>\n\n</a;b>" + xmlEnd, false},
        CheckCase{"XmlEmptyName", 108, xmlStart + "<>\n" + xmlEnd, false},
        CheckCase{"XmlNoBreakSpaceInAName", 108,
                  xmlStart +
                      "<no\xC2\xA0"
                      "break></no\xC2\xA0"
                      "break>" +
                      xmlEnd,
                  false},
        CheckCase{"XmlSurrogateReference", 108, xmlStart + "&#55357;" + xmlEnd, false},
        CheckCase{"XmlUnclosedElement", 108, xmlStart + "<a>" + xmlEnd, false},
        CheckCase{"XmlSectionAttributes", 108,
                  xmlStart + "<Section type=\"Heading\" name=\"a &amp; b\"></Section>" + xmlEnd, true},
        CheckCase{"RtfPairAndRow", -212,
                  "{\\rtf1 \\u55357\\'3f\\u56832\\'3f{ \\intbl\n\\trowd\\cellx1728\\cellx8640  a\\cell "
                  "b\\cell \\row }}",
                  true},
        CheckCase{"RtfLoneHighSurrogate", 212, "{\\rtf1 \\u55357\\'3f x}", false},
        CheckCase{"RtfLoneLowSurrogate", 212, "{\\rtf1 \\u56832\\'3f}", false},
        CheckCase{"RtfRowWithoutDefinition", -212, "{\\rtf1 { \\intbl\n  a \\cell  b \\cell \\row }}", false},
        CheckCase{"RtfRowWithTooFewBoundaries", -212, "{\\rtf1 \\trowd\\cellx8640 a\\cell b\\cell \\row }",
                  false},
        CheckCase{"RtfUnbalancedGroup", 212, "{\\rtf1 {\\plain a}", false}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

}  // namespace
