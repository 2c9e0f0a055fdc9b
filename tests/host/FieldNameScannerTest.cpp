// Field names read from a document's output, whichever way the output is cut
// into blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/FieldNameScanner.h"

namespace {

const std::string htmlFields =
    "<BODY>\n\n<!-- [[ Fields-->\n<TR><TD>Title: </TD><TD><!-- field: Title --><span>Annual report<!-- "
    "field: --></span></TD></TR>\n<TD><!-- field: Caf\xC3\xA9 au lait --><span>x &lt;!-- field: no "
    "--&gt;<!-- field: --></span>\n<!-- ]] Fields-->\n<BR>text <!-- fie<!-- field: Last --></BODY>";
const std::string fieldMarks =
    "Title: \t\x1F"
    "f\"Title\"Annual report\x1F"
    "f\"\"\t\r\n"
    "Author: \t\x1F"
    "f\"Author\"\x1F"
    "f\"\"\r\n\x1F"
    "f\x1F"
    "f\"Z\"";

struct ScanCase {
    const char* name;
    std::int32_t format;
    std::string output;
    bool marksNames;
    std::vector<std::string> names;
};

class FieldNames : public ::testing::TestWithParam<ScanCase> {};

TEST_P(FieldNames, AreFoundInBlocksOfEverySize)
{
    const ScanCase& c = GetParam();
    for (std::size_t block = 1; block <= c.output.size() + 1; ++block) {
        FieldNameScanner scanner(c.format);
        for (std::size_t at = 0; at < c.output.size(); at += block)
            scanner.scan(c.output.data() + at, std::min(block, c.output.size() - at));
        EXPECT_EQ(scanner.marksNames(), c.marksNames);
        EXPECT_EQ(scanner.names(), c.names) << "blocks of " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FieldNames,
    ::testing::Values(ScanCase{"Html", 0, htmlFields, true, {"Title", "Caf\xC3\xA9 au lait", "Last"}},
                      ScanCase{"Fpml", 106, htmlFields, true, {"Title", "Caf\xC3\xA9 au lait", "Last"}},
                      ScanCase{
                          "AnyOtherCode", 1000, htmlFields, true, {"Title", "Caf\xC3\xA9 au lait", "Last"}},
                      ScanCase{"Utf8Fields", 255, fieldMarks, true, {"Title", "Author", "Z"}},
                      ScanCase{"NoBlock", 0, "<BODY>text</BODY>", true, {}},
                      ScanCase{"Utf8", 107, fieldMarks, false, {}},
                      ScanCase{"Xml", 108, "<Title>\nx\n</Title>", false, {}},
                      ScanCase{"Rtf", 212, "|Title| x", false, {}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

TEST(FieldNamesOverlong, AreDroppedAndTheNextOneIsFound)
{
    FieldNameScanner scanner(0);
    const std::string output = "<!-- field: " + std::string(5000, 'n') + " --><!-- field: Next -->";
    scanner.scan(output.data(), output.size());
    EXPECT_EQ(scanner.names(), std::vector<std::string>{"Next"});
}

}  // namespace
