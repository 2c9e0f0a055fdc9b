// The document information as osvconvert --info prints it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/DocInfoText.h"

namespace {

// Fills a DocInfoRecord by hand and compares the text that describeDocInfo makes of it. The first
// test fixes the whole layout, including how empty and zero fields look, and the second covers
// names that fill their arrays to the last byte.
TEST(DocInfoText, OneFieldALine)
{
    DocInfoRecord info;
    // Leaves the second name and second time unset, so they print as an empty value and as all
    // zeros.
    std::memset(&info, 0, sizeof info);
    std::strcpy(info.fileName, "/docs/report.txt");
    info.size32 = 0;
    // Too large for a signed 32-bit number, so the 64-bit size must be printed in full beside the
    // 32-bit one.
    info.size64 = 3000000000LL;
    info.firstTime = FileDateTime{2024, 2, 29, 13, 5, 9};
    info.typeNumber = 265;
    std::strcpy(info.typeName, "IFilter");
    info.flags = 0x60;
    info.sizeField = 1632;
    EXPECT_EQ(describeDocInfo(info),
              "file name:   /docs/report.txt\n"
              "second name: \n"
              "size:        3000000000 (32-bit: 0)\n"
              "first time:  2024-02-29 13:05:09Z\n"
              "second time: 0000-00-00 00:00:00Z\n"
              "type:        265 IFilter\n"
              "flags:       0x00000060\n"
              "record size: 1632\n");
}

TEST(DocInfoText, AFullNameFieldEndsAtTheField)
{
    DocInfoRecord info;
    std::memset(&info, 0, sizeof info);
    // No terminating zero is left in either array, so the text has to stop at the array's size.
    std::memset(info.typeName, 'T', sizeof info.typeName);
    std::memset(info.secondName, 'n', sizeof info.secondName);
    const std::string text = describeDocInfo(info);
    // The line end directly after the 512th character shows that nothing from a neighbouring field
    // was read.
    EXPECT_NE(text.find("second name: " + std::string(512, 'n') + "\n"), std::string::npos);
    EXPECT_NE(text.find("type:        0 " + std::string(40, 'T') + "\n"), std::string::npos);
}

}  // namespace
