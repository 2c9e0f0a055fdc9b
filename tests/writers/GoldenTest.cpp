// The same document written by every writer, compared byte for byte with a
// reviewed file in golden/. A mismatch leaves the actual bytes beside the
// test binary's build folder for review; the test never rewrites a golden.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/GoldenFile.h"
#include "writers/CAnsiTextWriter.h"
#include "writers/CFpmlTextWriter.h"
#include "writers/CHtmlTextWriter.h"
#include "writers/CInternalRtfTextWriter.h"
#include "writers/CRtfTextWriter.h"
#include "writers/CUnformattedHtmlWriter.h"
#include "writers/CUtf8FTextWriter.h"
#include "writers/CUtf8TextWriter.h"
#include "writers/CXmlTextWriter.h"
#include "WriterTesting.h"

namespace {

// Document start, a formatted paragraph, a table, a field, a page break, a
// marker, non-ASCII text, the end.
void writeSampleDocument(ITextWriter& w)
{
    w.beginDocument();

    ParagraphFormat heading{};
    heading.alignCenter = 1;
    heading.leftIndent2 = 1440;
    heading.spaceBefore = 288;
    heading.spaceAfter = 144;
    w.beginParagraph(&heading);
    CharFormat bold{};
    bold.bold = 1;
    bold.fontSize = 120;
    std::strcpy(bold.fontName, "Arial");
    bold.blue = 200;
    bold.hasColor = 1;
    w.beginCharFormat(&bold);
    w.writeWideChars(OSV_WIDE("Hello <World> & \"friends\""), -1);
    w.endCharFormat();
    w.writeWideChars(OSV_WIDE(" plain\ttext"), -1);
    w.endParagraph();

    TableFormat table{};
    table.border = 1;
    table.cellPadding = 2;
    w.beginTable(&table);
    w.beginRow();
    CellFormat left{};
    w.beginCell(&left);
    w.writeWideChars(OSV_WIDE("A1"), -1);
    w.endCell();
    CellFormat right{};
    right.alignRight = 1;
    right.widthPercent = 30;
    w.beginCell(&right);
    w.writeWideChars(OSV_WIDE("B1"), -1);
    w.endCell();
    w.endRow();
    w.endTable();

    w.beginField(OSV_WIDE("Title"), true);
    w.writeWideChars(OSV_WIDE("Report"), -1);
    w.endField();
    w.pageBreak();
    w.writeMarker("[[ Fields", "");

    ParagraphFormat body{};
    w.beginParagraph(&body);
    w.writeWideChars(OSV_WIDE("caf\u00e9 \u20ac \u2014\u00a0\u65e5 \U0001F600"), -1);
    w.lineBreak();
    w.writeWideChars(OSV_WIDE("end"), -1);
    w.endParagraph();

    w.endDocument();
    w.flushOutput();
}

template <class Writer>
std::string sampleDocument()
{
    return render<Writer>([](Writer& w) { writeSampleDocument(w); });
}

struct GoldenCase {
    const char* name;
    std::string (*write)();
};

void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.name;
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, MatchesTheReviewedFile)
{
    EXPECT_TRUE(matchesGolden(OSV_GOLDEN_DIR, OSV_GOLDEN_ACTUAL_DIR, std::string(GetParam().name) + ".golden",
                              GetParam().write()));
}

INSTANTIATE_TEST_SUITE_P(Writers, Golden,
                         testing::Values(GoldenCase{"html", sampleDocument<CHtmlTextWriter>},
                                         GoldenCase{"fpml", sampleDocument<CFpmlTextWriter>},
                                         GoldenCase{"rtf", sampleDocument<CRtfTextWriter>},
                                         GoldenCase{"internal_rtf", sampleDocument<CInternalRtfTextWriter>},
                                         GoldenCase{"xml", sampleDocument<CXmlTextWriter>},
                                         GoldenCase{"utf8", sampleDocument<CUtf8TextWriter>},
                                         GoldenCase{"utf8f", sampleDocument<CUtf8FTextWriter>},
                                         GoldenCase{"ansi", sampleDocument<CAnsiTextWriter>},
                                         GoldenCase{"unformatted_html",
                                                    sampleDocument<CUnformattedHtmlWriter>}),
                         CaseName());

}  // namespace
