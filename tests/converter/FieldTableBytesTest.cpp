#include <string>

#include <gtest/gtest.h>

#include "converter/CConversionFormatter.h"
#include "io/CWriterToString_Deprecated.h"
#include "support/TextBytes.h"
#include "text/DStringList.h"
#include "writers/WriterTesting.h"

namespace {

std::string fieldBlockBytes(std::int32_t code)
{
    DStringList list;
    list.add("Title");
    list.add("Q3 & Q4\nplan");
    list.add("Author");
    list.add(
        "Zo\xC3\xAB \xC2\x93"
        "B\xC2\x94");
    CWriterToString_Deprecated sink;
    CConversionFormatter f;
    f.setSink(&sink);
    f.leaveStringMode();
    f.setOutputFormat(code);
    f.addFieldBlock(list);
    return bytesOf(sink.collected());
}

TEST(FieldTableBytes, Html)
{
    const std::string expected =
        "\n<!-- [[ Fields-->\n"
        "\n<TABLE border=1 cellspacing=0 cellpadding=2 bgcolor=\"#ffffcc\" bordercolor=\"#eeeecc\" "
        "style=\"{margin-top: 2.53mm; margin-bottom: 2.53mm; }\">"
        "\n    <TR>"
        "\n        <TD align=\"right\" valign=\"top\" width=\"20%\">"
        "<span style=\"font-size: 8pt; font-family: Tahoma; font-weight: bold; \">Title: </span></TD>"
        "\n        <TD><!-- field: Title --><span style=\"font-size: 8pt; font-family: Tahoma; \">"
        "Q3 &amp; Q4<BR>plan<!-- field: --></span></TD>"
        "\n    </TR>\n"
        "\n    <TR>"
        "\n        <TD align=\"right\" valign=\"top\" width=\"20%\">"
        "<span style=\"font-size: 8pt; font-family: Tahoma; font-weight: bold; \">Author: </span></TD>"
        "\n        <TD><!-- field: Author --><span style=\"font-size: 8pt; font-family: Tahoma; \">"
        "Zo&#235; &#8220;B&#8221;<!-- field: --></span></TD>"
        "\n    </TR>\n"
        "\n</TABLE>\n"
        "\n<!-- ]] Fields-->\n";
    EXPECT_BYTES(fieldBlockBytes(0), expected);
}

TEST(FieldTableBytes, Utf8Text)
{
    // Cells end in a TAB, rows in CR LF, the markers are one blank each.
    EXPECT_BYTES(fieldBlockBytes(107),
                 " Title: \tQ3 & Q4\r\nplan\t\r\n"
                 "Author: \tZo\xC3\xAB \xE2\x80\x9C"
                 "B\xE2\x80\x9D\t\r\n ");
}

}  // namespace
