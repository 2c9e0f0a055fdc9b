/*
 * Checks, byte for byte, what four plain-text writers put out for single units, surrogate pairs,
 * runs of units and events such as paragraphs and fields. A table row carries its input and the
 * expected bytes; render plays the input on a new writer with a new string sink, and EXPECT_BYTES
 * compares the result and shows both sides in hex if they differ. No state passes from one case to
 * the next, so rows can be added in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writers/CAnsiTextWriter.h"
#include "writers/CUnformattedHtmlWriter.h"
#include "writers/CUtf8FTextWriter.h"
#include "writers/CUtf8TextWriter.h"
#include "WriterTesting.h"

namespace {

using namespace std::string_literals;

// One code unit and the bytes each one-character writer gives it.
struct CharCase {
    // CaseName makes this the last part of the test's name, so it has to be unique within its
    // table and hold just letters, digits and underscores.
    const char* name;
    WCHAR unit;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const CharCase& c, std::ostream* os)
{
    *os << c.name;
}

template <class Writer>
std::string charBytes(WCHAR unit)
{
    // Writer is named outright because a lambda is not a std::function yet, so render could not
    // deduce the type from it.
    return render<Writer>([unit](Writer& w) { w.writeChar(unit); });
}

class Utf8WriteChar : public testing::TestWithParam<CharCase> {};

TEST_P(Utf8WriteChar, EncodesEachUnitAlone)
{
    EXPECT_BYTES(charBytes<CUtf8TextWriter>(GetParam().unit), GetParam().expected);
    // The field-marking writer encodes text the same way.
    EXPECT_BYTES(charBytes<CUtf8FTextWriter>(GetParam().unit), GetParam().expected);
}

// The s suffix on the Nul row keeps its one zero byte; a plain literal would convert to an empty
// string. The rows sit on both sides of the points where the encoding gets longer: 0x7F takes one
// byte, 0x80 and 0x7FF two, 0x800 three. Half a surrogate pair becomes U+FFFD, while the
// noncharacter 0xFFFF is encoded as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8WriteChar,
    testing::Values(CharCase{"Nul", 0x0000, "\0"s}, CharCase{"Control01", 0x0001, "\x01"},
                    CharCase{"Tab", 0x0009, "\t"}, CharCase{"FormFeed", 0x000C, "\f"},
                    CharCase{"Less", '<', "<"}, CharCase{"Delete", 0x007F, "\x7f"},
                    CharCase{"FirstTwoByte", 0x0080, "\xc2\x80"}, CharCase{"NoBreakSpace", 0x00A0, " "},
                    CharCase{"EAcute", 0x00E9, "\xc3\xa9"}, CharCase{"LastTwoByte", 0x07FF, "\xdf\xbf"},
                    CharCase{"FirstThreeByte", 0x0800, "\xe0\xa0\x80"},
                    CharCase{"Euro", 0x20AC, "\xe2\x82\xac"},
                    CharCase{"LoneHighSurrogateIsReplaced", 0xD83D, "\xef\xbf\xbd"},
                    CharCase{"LoneLowSurrogateIsReplaced", 0xDE00, "\xef\xbf\xbd"},
                    CharCase{"Ffff", 0xFFFF, "\xef\xbf\xbf"}),
    CaseName());

class AnsiWriteChar : public testing::TestWithParam<CharCase> {};

TEST_P(AnsiWriteChar, WritesExactlyOneByte)
{
    EXPECT_BYTES(charBytes<CAnsiTextWriter>(GetParam().unit), GetParam().expected);
}

// In these rows units up to 0xFF keep their value as the byte, except for the no-break space,
// which becomes a blank. Above that, some dashes and quotes fall back to ASCII look-alikes.
// 0x2016, 0x201A and 0x201E lie between mapped units but must give a blank, so one range check
// over them all would fail.
INSTANTIATE_TEST_SUITE_P(
    Table, AnsiWriteChar,
    testing::Values(CharCase{"Nul", 0x0000, "\0"s}, CharCase{"Tab", 0x0009, "\t"},
                    CharCase{"Ascii", 'z', "z"}, CharCase{"C1Control", 0x0085, "\x85"},
                    CharCase{"NoBreakSpace", 0x00A0, " "}, CharCase{"EAcute", 0x00E9, "\xe9"},
                    CharCase{"YDiaeresis", 0x00FF, "\xff"}, CharCase{"Hyphen2010", 0x2010, "-"},
                    CharCase{"EmDash", 0x2014, "-"}, CharCase{"HorizontalBar", 0x2015, "-"},
                    CharCase{"Dagger2016", 0x2016, " "}, CharCase{"LeftSingleQuote", 0x2018, "'"},
                    CharCase{"RightSingleQuote", 0x2019, "'"}, CharCase{"LowSingleQuote201A", 0x201A, " "},
                    CharCase{"ReversedSingleQuote", 0x201B, "'"}, CharCase{"LeftDoubleQuote", 0x201C, "\""},
                    CharCase{"RightDoubleQuote", 0x201D, "\""}, CharCase{"LowDoubleQuote201E", 0x201E, " "},
                    CharCase{"ReversedDoubleQuote", 0x201F, "\""},
                    CharCase{"ReversedDoublePrime", 0x2036, "\""}, CharCase{"Euro", 0x20AC, " "},
                    CharCase{"CyrillicZhe", 0x0416, " "}, CharCase{"LatinExtended100", 0x0100, " "}),
    CaseName());

class UnformattedHtmlWriteChar : public testing::TestWithParam<CharCase> {};

TEST_P(UnformattedHtmlWriteChar, EscapesForHtml)
{
    EXPECT_BYTES(charBytes<CUnformattedHtmlWriter>(GetParam().unit), GetParam().expected);
}

// Controls, 0x7F among them, become a blank, but line feed and carriage return pass through. From
// 0x80 on the output stays ASCII by decimal references: 0xE9 is written as 233. Unlike the UTF-8
// writers, this one also replaces the noncharacter 0xFFFF, with the reference for U+FFFD, which is
// 65533.
INSTANTIATE_TEST_SUITE_P(
    Table, UnformattedHtmlWriteChar,
    testing::Values(CharCase{"Nul", 0x0000, " "}, CharCase{"Tab", 0x0009, " "},
                    CharCase{"LineFeed", 0x000A, "\n"}, CharCase{"VerticalTab", 0x000B, " "},
                    CharCase{"CarriageReturn", 0x000D, "\r"}, CharCase{"UnitSeparator", 0x001F, " "},
                    CharCase{"Quote", '"', "&quot;"}, CharCase{"Ampersand", '&', "&amp;"},
                    CharCase{"Less", '<', "&lt;"}, CharCase{"Greater", '>', "&gt;"},
                    CharCase{"Apostrophe", '\'', "'"}, CharCase{"DeleteIsAControlToo", 0x007F, " "},
                    CharCase{"C1Control", 0x0080, "&#128;"}, CharCase{"NoBreakSpace", 0x00A0, " "},
                    CharCase{"EAcute", 0x00E9, "&#233;"}, CharCase{"FffeIsReplaced", 0xFFFE, "&#65533;"},
                    CharCase{"FfffIsReplaced", 0xFFFF, "&#65533;"},
                    CharCase{"LoneSurrogateIsReplaced", 0xDBFF, "&#65533;"}),
    CaseName());

// One character above U+FFFF, as its two units, and what each one-character
// writer makes of it.
struct PairCase {
    const char* name;
    WCHAR high;
    WCHAR low;
    std::string utf8;
    std::string unformattedHtml;
};

void PrintTo(const PairCase& c, std::ostream* os)
{
    *os << c.name;
}

// Sends both halves in one writeSurrogatePair call. Two writeChar calls would not do, since a half
// on its own is replaced, as the lone surrogate rows above show.
template <class Writer>
std::string pairBytes(const PairCase& c)
{
    return render<Writer>([&c](Writer& w) { w.writeSurrogatePair(c.high, c.low); });
}

class SurrogatePair : public testing::TestWithParam<PairCase> {};

TEST_P(SurrogatePair, IsOneCharacterInEveryPlainTextWriter)
{
    EXPECT_BYTES(pairBytes<CUtf8TextWriter>(GetParam()), GetParam().utf8);
    EXPECT_BYTES(pairBytes<CUtf8FTextWriter>(GetParam()), GetParam().utf8);
    EXPECT_BYTES(pairBytes<CUnformattedHtmlWriter>(GetParam()), GetParam().unformattedHtml);
    // One byte per character: one blank.
    EXPECT_BYTES(pairBytes<CAnsiTextWriter>(GetParam()), " ");
}

// A pair stands for 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00). For Emoji that is 0x10000
// + 0xF400 + 0x200 = 0x1F600, or 128512 in decimal. The last row is U+10FFFF, which the HTML
// writer replaces and the UTF-8 writers encode.
INSTANTIATE_TEST_SUITE_P(
    Table, SurrogatePair,
    testing::Values(PairCase{"First", 0xD800, 0xDC00, "\xf0\x90\x80\x80", "&#65536;"},
                    PairCase{"Emoji", 0xD83D, 0xDE00, "\xf0\x9f\x98\x80", "&#128512;"},
                    PairCase{"LastBeforeNoncharacter", 0xDBFF, 0xDFFD, "\xf4\x8f\xbf\xbd", "&#1114109;"},
                    PairCase{"Noncharacter", 0xDBFF, 0xDFFF, "\xf4\x8f\xbf\xbf", "&#65533;"}),
    CaseName());

TEST(WideChars, PairsTheUnitsAndReplacesLoneOnes)
{
    // From the left: a, the pair for U+1F341, a low half with no high half before it, a high half
    // followed by b, and a high half at the very end, where no unit is left to pair it with.
    const WideText text{'a', 0xD83C, 0xDF41, 0xDE00, 0xD83C, 'b', 0xD83C};
    const auto events = [&text](auto& w) {
        w.writeWideChars(text.c_str(), static_cast<std::int64_t>(text.size()));
    };
    // The literal is split before the b because a hex escape takes in all the hex digits that
    // follow it, and b is one.
    EXPECT_BYTES(render<CUtf8TextWriter>(events),
                 "a\xf0\x9f\x8d\x81\xef\xbf\xbd\xef\xbf\xbd"
                 "b\xef\xbf\xbd");
    EXPECT_BYTES(render<CAnsiTextWriter>(events), "a   b ");
}

// TEST_P pastes the fixture's name into the names it generates, which a template with its argument
// in angle brackets does not allow; hence an alias and a test for each writer.
template <class Writer>
class PlainTextEvents : public testing::TestWithParam<WriterCase<Writer>> {
};

using Utf8Events = PlainTextEvents<CUtf8TextWriter>;
using Utf8FEvents = PlainTextEvents<CUtf8FTextWriter>;
using AnsiEvents = PlainTextEvents<CAnsiTextWriter>;
using UnformattedHtmlEvents = PlainTextEvents<CUnformattedHtmlWriter>;

TEST_P(Utf8Events, WritesExactBytes)
{
    EXPECT_BYTES(render(GetParam().events), GetParam().expected);
}
TEST_P(Utf8FEvents, WritesExactBytes)
{
    EXPECT_BYTES(render(GetParam().events), GetParam().expected);
}
TEST_P(AnsiEvents, WritesExactBytes)
{
    EXPECT_BYTES(render(GetParam().events), GetParam().expected);
}
TEST_P(UnformattedHtmlEvents, WritesExactBytes)
{
    EXPECT_BYTES(render(GetParam().events), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8Events,
                         testing::Values(WriterCase<CUtf8TextWriter>{
                             "CentredParagraphWithSpaceBefore",
                             [](CUtf8TextWriter& w) {
                                 ParagraphFormat p{};
                                 p.spaceBefore = 288;
                                 p.alignCenter = 1;
                                 w.beginParagraph(&p);
                                 w.writeChar('a');
                                 w.endParagraph();
                             },
                             "\r\n\r\n" + std::string(20, ' ') + "a\r\n"}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8FEvents,
    testing::Values(WriterCase<CUtf8FTextWriter>{"FieldMarks",
                                                 [](CUtf8FTextWriter& w) {
                                                     // endField writes a mark of its own, with an empty
                                                     // name. The expected literals are split after the
                                                     // 0x1F byte because f is a hex digit and would
                                                     // otherwise join the escape.
                                                     w.beginField(OSV_WIDE("Title"), true);
                                                     w.writeChar('x');
                                                     w.endField();
                                                 },
                                                 "\x1f"
                                                 "f\"Title\"x\x1f"
                                                 "f\"\""},
                    WriterCase<CUtf8FTextWriter>{
                        "NonAsciiNameInUtf8",
                        [](CUtf8FTextWriter& w) { w.beginField(OSV_WIDE("Gr\u00fc\u00dfe \u20ac"), false); },
                        "\x1f"
                        "f\"Gr\xc3\xbc\xc3\x9f"
                        "e \xe2\x82\xac\""},
                    WriterCase<CUtf8FTextWriter>{"NullNameIsEmpty",
                                                 [](CUtf8FTextWriter& w) { w.beginField(nullptr, true); },
                                                 "\x1f"
                                                 "f\"\""},
                    WriterCase<CUtf8FTextWriter>{"PageBreakKeepsDefault",
                                                 [](CUtf8FTextWriter& w) { w.pageBreak(); }, "\r\n\f"}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(Table, AnsiEvents,
                         testing::Values(WriterCase<CAnsiTextWriter>{"DefaultsThroughOneByteChars",
                                                                     [](CAnsiTextWriter& w) {
                                                                         w.footnoteReference(2, "\xe9");
                                                                         w.lineBreak();
                                                                         w.endCell();
                                                                         // The field calls come last and the expected bytes
                                                                         // end with the cell's tab, so fields leave nothing
                                                                         // in this writer.
                                                                         w.beginField(OSV_WIDE("Title"),
                                                                                      true);
                                                                         w.endField();
                                                                     },
                                                                     " \xe9 \r\n\t"}),
                         CaseName());

// A count of -1 takes the text up to its NUL. A page break is CR LF and a form feed, but here the
// form feed falls under the rule for controls and comes out as a blank.
INSTANTIATE_TEST_SUITE_P(
    Table, UnformattedHtmlEvents,
    testing::Values(
        WriterCase<CUnformattedHtmlWriter>{
            "TagTextEscaped", [](CUnformattedHtmlWriter& w) { w.writeWideChars(OSV_WIDE("<b>"), -1); },
            "&lt;b&gt;"},
        WriterCase<CUnformattedHtmlWriter>{"PageBreakFormFeedBecomesSpace",
                                           [](CUnformattedHtmlWriter& w) { w.pageBreak(); }, "\r\n "},
        WriterCase<CUnformattedHtmlWriter>{"FootnoteHighByteAsReference",
                                           [](CUnformattedHtmlWriter& w) { w.footnoteMark(1, "\xe9"); },
                                           " &#233; "},
        WriterCase<CUnformattedHtmlWriter>{"NoTagsOfItsOwn",
                                           [](CUnformattedHtmlWriter& w) {
                                               ParagraphFormat p{};
                                               w.beginDocument();
                                               w.beginParagraph(&p);
                                               // Raw HTML must leave no trace: the whole document
                                               // comes to one CR LF.
                                               w.writeHtmlRaw("<b>");
                                               w.endParagraph();
                                               w.endDocument();
                                           },
                                           "\r\n"}),
    CaseName());

}  // namespace
