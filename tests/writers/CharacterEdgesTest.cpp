// Every writer's bytes for the characters at the edges of its references
// and escapes: the digit counts of decimal references (999/1000,
// 9999/10000 ... up to U+10FFFF), the ends of the UTF-8 lengths, the C1
// range, the no-break space, lone surrogates and pairs, the noncharacters,
// the controls. Each goes in alone through writeWideChars into a sink
// without room (one write at a time), and repeated (between a letter or a
// stretch of ASCII longer than a block), as the formatter hands
// it over (runs, pairs, lone units; as UTF-8 for the writers that take it),
// into the output sink, whose staging buffer the writers fill directly.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "io/CWriterToString_Deprecated.h"
#include "io/CWriterToTemp.h"
#include "support/ReaderBytes.h"
#include "support/TextBytes.h"
#include "text/Surrogates.h"
#include "text/Utf8Encoder.h"
#include "writers/CFpmlTextWriter.h"
#include "writers/CHtmlTextWriter.h"
#include "writers/CInternalRtfTextWriter.h"
#include "writers/CRtfTextWriter.h"
#include "writers/CUnformattedHtmlWriter.h"
#include "writers/CUtf8FTextWriter.h"
#include "writers/CUtf8TextWriter.h"
#include "writers/CXmlTextWriter.h"
#include "writers/IUtf8RunWriter.h"
#include "WriterTesting.h"

namespace {

using namespace std::string_literals;

struct EdgeCase {
    const char* name;
    WideText units;
    std::string html;
    std::string fpml;
    std::string unformattedHtml;
    std::string xml;
    std::string rtf;
    std::string utf8;
};

// Expected bytes: the writers' rules applied by hand (lone surrogates and
// noncharacters give U+FFFD in HTML, characters XML does not allow &#63;,
// a pair two \u words in RTF). Columns: the units, then HTML, the HTML
// variant, HTML-escaped text, XML, RTF, UTF-8.
const EdgeCase edgeCases[] = {
    {"Nul", {0x0000}, " ", " ", " ", " ", " ", "\x00"s},
    {"Tab", {0x0009}, "&nbsp;&nbsp;&nbsp;&nbsp;", " ", " ", " ", " ", "\t"},
    {"CarriageReturn", {0x000D}, "\r", "\r", "\r", "\r", " \r", "\r"},
    {"UnitSeparator", {0x001F}, " ", " ", " ", " ", " ", "\x1f"},
    {"Delete", {0x007F}, " ", " ", " ", "\x7f", "\x7f", "\x7f"},
    {"Markup",
     {0x0022, 0x0026, 0x003C, 0x003E, 0x0027},
     "&quot;&amp;&lt;&gt;'",
     "&quot;&amp;&lt;&gt;'",
     "&quot;&amp;&lt;&gt;'",
     "&quot;&amp;&lt;&gt;'",
     "\"&<>'",
     "\"&<>'"},
    {"RtfSpecials", {0x005C, 0x007B, 0x007D}, "\\{}", "\\{}", "\\{}", "\\{}", "\\\\\\{\\}", "\\{}"},
    {"FirstAboveAscii", {0x0080}, "&#128;", "&#128;", "&#128;", "&#63;", "\\u128\\'3f", "\xc2\x80"},
    {"NextLine", {0x0085}, "&#133;", "&#133;", "&#133;", "&#133;", "\\u133\\'3f", "\xc2\x85"},
    {"LastC1", {0x009F}, "&#159;", "&#159;", "&#159;", "&#63;", "\\u159\\'3f", "\xc2\x9f"},
    {"NoBreakSpace", {0x00A0}, "&nbsp;", "&#160;", " ", " ", " ", " "},
    {"ThreeDigitsFirst", {0x00A1}, "&#161;", "&#161;", "&#161;", "&#161;", "\\u161\\'3f", "\xc2\xa1"},
    {"ThreeDigitsLast", {0x03E7}, "&#999;", "&#999;", "&#999;", "&#999;", "\\u999\\'3f", "\xcf\xa7"},
    {"FourDigitsFirst", {0x03E8}, "&#1000;", "&#1000;", "&#1000;", "&#1000;", "\\u1000\\'3f", "\xcf\xa8"},
    {"LastOfTwoBytes", {0x07FF}, "&#2047;", "&#2047;", "&#2047;", "&#2047;", "\\u2047\\'3f", "\xdf\xbf"},
    {"FirstOfThreeBytes",
     {0x0800},
     "&#2048;",
     "&#2048;",
     "&#2048;",
     "&#2048;",
     "\\u2048\\'3f",
     "\xe0\xa0\x80"},
    {"FourDigitsLast", {0x270F}, "&#9999;", "&#9999;", "&#9999;", "&#9999;", "\\u9999\\'3f", "\xe2\x9c\x8f"},
    {"FiveDigitsFirst",
     {0x2710},
     "&#10000;",
     "&#10000;",
     "&#10000;",
     "&#10000;",
     "\\u10000\\'3f",
     "\xe2\x9c\x90"},
    {"LastBelowSurrogates",
     {0xD7FF},
     "&#55295;",
     "&#55295;",
     "&#55295;",
     "&#55295;",
     "\\u55295\\'3f",
     "\xed\x9f\xbf"},
    {"LoneHighFirst", {0xD800}, "&#65533;", "&#65533;", "&#65533;", "&#63;", "\\u65533\\'3f", "\xef\xbf\xbd"},
    {"LoneHighLast", {0xDBFF}, "&#65533;", "&#65533;", "&#65533;", "&#63;", "\\u65533\\'3f", "\xef\xbf\xbd"},
    {"LoneLowFirst", {0xDC00}, "&#65533;", "&#65533;", "&#65533;", "&#63;", "\\u65533\\'3f", "\xef\xbf\xbd"},
    {"LoneLowLast", {0xDFFF}, "&#65533;", "&#65533;", "&#65533;", "&#63;", "\\u65533\\'3f", "\xef\xbf\xbd"},
    {"LowBeforeHigh",
     {0xDC00, 0xD800},
     "&#65533;&#65533;",
     "&#65533;&#65533;",
     "&#65533;&#65533;",
     "&#63;&#63;",
     "\\u65533\\'3f\\u65533\\'3f",
     "\xef\xbf\xbd\xef\xbf\xbd"},
    {"HighBeforePair",
     {0xD83D, 0xD83D, 0xDE00},
     "&#65533;&#128512;",
     "&#65533;&#128512;",
     "&#65533;&#128512;",
     "&#63;&#128512;",
     "\\u65533\\'3f\\u55357\\'3f\\u56832\\'3f",
     "\xef\xbf\xbd\xf0\x9f\x98\x80"},
    {"PrivateUseFirst",
     {0xE000},
     "&#57344;",
     "&#57344;",
     "&#57344;",
     "&#57344;",
     "\\u57344\\'3f",
     "\xee\x80\x80"},
    {"BelowNoncharacters",
     {0xFDCF},
     "&#64975;",
     "&#64975;",
     "&#64975;",
     "&#64975;",
     "\\u64975\\'3f",
     "\xef\xb7\x8f"},
    {"FirstNoncharacter",
     {0xFDD0},
     "&#65533;",
     "&#65533;",
     "&#65533;",
     "&#64976;",
     "\\u64976\\'3f",
     "\xef\xb7\x90"},
    {"LastNoncharacterOfBlock",
     {0xFDEF},
     "&#65533;",
     "&#65533;",
     "&#65533;",
     "&#65007;",
     "\\u65007\\'3f",
     "\xef\xb7\xaf"},
    {"AboveNoncharacters",
     {0xFDF0},
     "&#65008;",
     "&#65008;",
     "&#65008;",
     "&#65008;",
     "\\u65008\\'3f",
     "\xef\xb7\xb0"},
    {"ReplacementCharacter",
     {0xFFFD},
     "&#65533;",
     "&#65533;",
     "&#65533;",
     "&#65533;",
     "\\u65533\\'3f",
     "\xef\xbf\xbd"},
    {"Fffe", {0xFFFE}, "&#65533;", "&#65533;", "&#65533;", "&#63;", "\\u65534\\'3f", "\xef\xbf\xbe"},
    {"Ffff", {0xFFFF}, "&#65533;", "&#65533;", "&#65533;", "&#63;", "\\u65535\\'3f", "\xef\xbf\xbf"},
    {"FirstAboveBmp",
     {0xD800, 0xDC00},
     "&#65536;",
     "&#65536;",
     "&#65536;",
     "&#65536;",
     "\\u55296\\'3f\\u56320\\'3f",
     "\xf0\x90\x80\x80"},
    {"FiveDigitsLastPair",
     {0xD821, 0xDE9F},
     "&#99999;",
     "&#99999;",
     "&#99999;",
     "&#99999;",
     "\\u55329\\'3f\\u56991\\'3f",
     "\xf0\x98\x9a\x9f"},
    {"SixDigitsFirst",
     {0xD821, 0xDEA0},
     "&#100000;",
     "&#100000;",
     "&#100000;",
     "&#100000;",
     "\\u55329\\'3f\\u56992\\'3f",
     "\xf0\x98\x9a\xa0"},
    {"SixDigitsLast",
     {0xDB90, 0xDE3F},
     "&#999999;",
     "&#999999;",
     "&#999999;",
     "&#999999;",
     "\\u56208\\'3f\\u56895\\'3f",
     "\xf3\xb4\x88\xbf"},
    {"SevenDigitsFirst",
     {0xDB90, 0xDE40},
     "&#1000000;",
     "&#1000000;",
     "&#1000000;",
     "&#1000000;",
     "\\u56208\\'3f\\u56896\\'3f",
     "\xf3\xb4\x89\x80"},
    {"SupplementaryNoncharacter",
     {0xD83F, 0xDFFE},
     "&#65533;",
     "&#65533;",
     "&#65533;",
     "&#131070;",
     "\\u55359\\'3f\\u57342\\'3f",
     "\xf0\x9f\xbf\xbe"},
    {"LastBelowTop",
     {0xDBFF, 0xDFFD},
     "&#1114109;",
     "&#1114109;",
     "&#1114109;",
     "&#1114109;",
     "\\u56319\\'3f\\u57341\\'3f",
     "\xf4\x8f\xbf\xbd"},
    {"Top",
     {0xDBFF, 0xDFFF},
     "&#65533;",
     "&#65533;",
     "&#65533;",
     "&#1114111;",
     "\\u56319\\'3f\\u57343\\'3f",
     "\xf4\x8f\xbf\xbf"},
};

struct EdgeWriter {
    const char* name;
    std::function<std::unique_ptr<ITextWriter>()> make;
    std::string EdgeCase::*expected;
};

void PrintTo(const EdgeCase& edge, std::ostream* os)
{
    *os << edge.name;
}

void PrintTo(const EdgeWriter& kind, std::ostream* os)
{
    *os << kind.name;
}

template <class Writer>
std::unique_ptr<ITextWriter> make()
{
    return std::make_unique<Writer>();
}

const EdgeWriter edgeWriters[] = {
    {"Html", make<CHtmlTextWriter>, &EdgeCase::html},
    {"Fpml", make<CFpmlTextWriter>, &EdgeCase::fpml},
    {"UnformattedHtml", make<CUnformattedHtmlWriter>, &EdgeCase::unformattedHtml},
    {"Xml", make<CXmlTextWriter>, &EdgeCase::xml},
    {"Rtf", make<CRtfTextWriter>, &EdgeCase::rtf},
    {"InternalRtf", make<CInternalRtfTextWriter>, &EdgeCase::rtf},
    {"Utf8", make<CUtf8TextWriter>, &EdgeCase::utf8},
    {"Utf8Fields", make<CUtf8FTextWriter>, &EdgeCase::utf8},
};

// What the formatter passes in a run: no LF, no C1 unit, no surrogate.
bool passesInRun(WCHAR c)
{
    return c != '\n' && !(c >= 0x80 && c <= 0x9F) && !isSurrogate(c);
}

// The units as the formatter hands them over: runs, pairs, lone units.
void writeAsFormatter(ITextWriter& writer, const WideText& units)
{
    const std::int64_t count = static_cast<std::int64_t>(units.size());
    for (std::int64_t i = 0; i < count;) {
        std::int64_t run = 0;
        while (i + run < count && passesInRun(units[i + run])) ++run;
        if (run > 0) {
            writer.writeRun(units.data() + i, run);
            i += run;
        } else if (startsSurrogatePair(units.data(), i, count)) {
            writer.writeSurrogatePair(units[i], units[i + 1]);
            i += 2;
        } else {
            writer.writeChar(units[i++]);
        }
    }
}

// The UTF-8 of units that pass in a UTF-8 run (well-formed, no LF, no C1),
// or false.
bool utf8Run(const WideText& units, std::string* out)
{
    const std::int64_t count = static_cast<std::int64_t>(units.size());
    for (std::int64_t i = 0; i < count; ++i) {
        std::uint32_t c = units[i];
        if (startsSurrogatePair(units.data(), i, count)) {
            c = combineSurrogates(units[i], units[i + 1]);
            ++i;
        } else if (!passesInRun(units[i])) {
            return false;
        }
        char encoded[4];
        out->append(encoded, static_cast<std::size_t>(encodeUtf8(c, encoded)));
    }
    return true;
}

// The text times over, with one letter or a stretch of ASCII longer than a
// block between, by turns.
template <class Text>
Text repeated(const Text& text, int times)
{
    static const char* const between[] = {"a", "abcdefghijklmnopqrstu"};
    Text out;
    for (int k = 0; k < times; ++k) {
        out += text;
        for (const char* c = between[k % 2]; *c != 0; ++c) out += static_cast<typename Text::value_type>(*c);
    }
    return out + text;
}

const int repeats = 40;

std::string throughOutputSink(const EdgeWriter& kind, const std::function<void(ITextWriter&)>& events)
{
    CWriterToTemp sink;
    std::unique_ptr<ITextWriter> writer = kind.make();
    writer->setSink(&sink);
    events(*writer);
    CReader* reader = sink.finishAndGetReader();
    return reader != nullptr ? readAll(reader) : std::string("(no reader)");
}

class CharacterEdges : public testing::TestWithParam<std::tuple<EdgeWriter, EdgeCase>> {
protected:
    const EdgeWriter& kind() const { return std::get<0>(GetParam()); }
    const EdgeCase& edge() const { return std::get<1>(GetParam()); }
    const std::string& expected() const { return edge().*(kind().expected); }
};

TEST_P(CharacterEdges, GiveTheirBytesAlone)
{
    CWriterToString_Deprecated sink;
    std::unique_ptr<ITextWriter> writer = kind().make();
    writer->setSink(&sink);
    writer->writeWideChars(edge().units.data(), static_cast<std::int64_t>(edge().units.size()));
    EXPECT_BYTES(bytesOf(sink.collected()), expected());
}

TEST_P(CharacterEdges, GiveTheSameBytesInRuns)
{
    const WideText units = repeated(edge().units, repeats);
    const std::string want = repeated(expected(), repeats);
    EXPECT_BYTES(throughOutputSink(kind(), [&](ITextWriter& w) { writeAsFormatter(w, units); }), want);
}

std::string edgeName(const testing::TestParamInfo<CharacterEdges::ParamType>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, CharacterEdges,
                         testing::Combine(testing::ValuesIn(edgeWriters), testing::ValuesIn(edgeCases)),
                         edgeName);

// The writers that take UTF-8, with the cases that can come as UTF-8 runs.
class Utf8CharacterEdges : public CharacterEdges {};

TEST_P(Utf8CharacterEdges, GiveTheSameBytesAsUtf8)
{
    std::string text;
    ASSERT_TRUE(utf8Run(edge().units, &text));
    const std::string run = repeated(text, repeats);
    const std::string want = repeated(expected(), repeats);
    EXPECT_BYTES(throughOutputSink(kind(),
                                   [&](ITextWriter& w) {
                                       ASSERT_NE(w.utf8RunWriter(), nullptr);
                                       w.utf8RunWriter()->writeUtf8Run(run.data(),
                                                                       static_cast<std::int64_t>(run.size()));
                                   }),
                 want);
}

std::vector<EdgeWriter> utf8Writers()
{
    std::vector<EdgeWriter> writers;
    for (const EdgeWriter& kind : edgeWriters) {
        if (kind.make()->utf8RunWriter() != nullptr) writers.push_back(kind);
    }
    return writers;
}

std::vector<EdgeCase> utf8Cases()
{
    std::vector<EdgeCase> cases;
    for (const EdgeCase& edge : edgeCases) {
        std::string text;
        if (utf8Run(edge.units, &text)) cases.push_back(edge);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Utf8Writers, Utf8CharacterEdges,
                         testing::Combine(testing::ValuesIn(utf8Writers()), testing::ValuesIn(utf8Cases())),
                         edgeName);

}  // namespace
