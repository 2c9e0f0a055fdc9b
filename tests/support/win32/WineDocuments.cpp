#include "support/win32/WineDocuments.h"

#include <gtest/gtest.h>

#include "support/CodePageNames.h"
#include "support/win32/CompoundDocument.h"
#include "support/win32/FolderTree.h"
#include "text/DWideString.h"

namespace {

// 2011-01-01 09:13:23 UTC.
constexpr std::int64_t reportDate = 129383468030000000;

}  // namespace

std::wstring wide(const std::string& utf8)
{
    DWideString converted(utf8.c_str());
    // The length is passed on, so the copy does not depend on finding a terminator.
    return std::wstring(converted.text(), static_cast<std::size_t>(converted.length()));
}

// The sentence in the second line ends every expected text below and is searched for by
// expectReportAndCustomFields().
const char bodyScript[] = "chunk text none\ntext Body of the document.\n";

std::string writeReport(const std::string& path)
{
    CompoundDocument document(wide(path));
    // The values of the single adds are not looked at: result() keeps the first failure, and the
    // check before the return sees it.
    document.addEncodedSet(
        FMTID_SummaryInformation,
        {wideProperty(PIDSI_TITLE, L"Quarterly report"), wideProperty(PIDSI_AUTHOR, L"Ann Smith"),
         wideProperty(PIDSI_KEYWORDS, L"sales, north"), fileTimeProperty(PIDSI_CREATE_DTM, reportDate),
         realProperty(PIDSI_WORDCOUNT, 7.25)});
    document.addSet(FMTID_DocSummaryInformation,
                    {wideProperty(PIDDSI_COMPANY, L"Northwind"), wideProperty(PIDDSI_CATEGORY, L"Finance"),
                     wideProperty(PIDDSI_PRESFORMAT, L"On-screen show")});
    document.addStream(L"ChunkScript", bodyScript);
    EXPECT_EQ(document.result(), S_OK);
    return path;
}

// A field is its name, a colon, a tab, the value, a tab and a line end. One space opens the block
// and a line holding one space separates it from the body. The date is printed in UTC to the
// second; the presentation format and the word count do not appear.
const char reportUtf8[] =
    " Create Date: \t2011-01-01 09:13:23Z\t\r\n"
    "Keywords: \tsales, north\t\r\n"
    "Author: \tAnn Smith\t\r\n"
    "Title: \tQuarterly report\t\r\n"
    "Company: \tNorthwind\t\r\n"
    "Category: \tFinance\t\r\n"
    "Company: \tNorthwind\t\r\n"
    "Category: \tFinance\t\r\n"
    " \r\n"
    "Body of the document.";

std::string writeCustom(const std::string& path)
{
    CompoundDocument document(wide(path));
    document.addSet(FMTID_SummaryInformation, {wideProperty(PIDSI_TITLE, L"Custom fields")});
    // Ids 0 and 1 of a set are reserved for its dictionary and code page, so named properties
    // start at 2. "Build number" has 12 characters; a new third name must keep an even length to
    // be readable under Wine.
    document.addSet(FMTID_UserDefinedProperties,
                    {wideProperty(2, L"Apollo", L"Codename"), wideProperty(3, L"Bob Jones", L"Reviewer"),
                     integerProperty(4, 42, L"Build number")});
    document.addStream(L"ChunkScript", bodyScript);
    EXPECT_EQ(document.result(), S_OK);
    return path;
}

// The title comes once, the three user-defined fields twice, because their stream is read for both
// sets that share it.
const char customUtf8[] =
    " Title: \tCustom fields\t\r\n"
    "Codename: \tApollo\t\r\nReviewer: \tBob Jones\t\r\nBuild number: \t42\t\r\n"
    "Codename: \tApollo\t\r\nReviewer: \tBob Jones\t\r\nBuild number: \t42\t\r\n"
    " \r\n"
    "Body of the document.";

// The output must hold the conversions of both documents. The searches are for plain ASCII bytes,
// so they suit output codes that write ASCII as single bytes.
void expectReportAndCustomFields(const std::string& output, std::int32_t code)
{
    EXPECT_NE(output.find("Body of the document."), std::string::npos) << output;
    // Code 234 writes no field block.
    const bool fieldsWritten = code != 234;
    // Comparing with fieldsWritten checks both ways: each text must be present in the other codes
    // and absent in 234. None of these words occurs in the body, so a hit can come only from a
    // field.
    for (const char* shown :
         {"Title", "Quarterly report", "Author", "Ann Smith", "Keywords", "Create Date", "Company",
          "Northwind", "Category", "Finance", "Codename", "Apollo", "Reviewer", "Bob Jones", "Build number"})
        EXPECT_EQ(output.find(shown) != std::string::npos, fieldsWritten) << shown << " in\n" << output;
    for (const char* dropped : {"On-screen show", "Word Count", "7.25"})
        EXPECT_EQ(output.find(dropped), std::string::npos) << dropped << " in\n" << output;
}

std::string writeNames(const std::string& path, bool ansi)
{
    CompoundDocument document(wide(path));
    if (ansi) {
        document.addSet(FMTID_SummaryInformation,
                        {ansiProperty(PIDSI_TITLE, "Caf\xe9 M\xfcller"),
                         ansiProperty(PIDSI_AUTHOR, "Ren\xe9\x65 Gro\xdf")},
                        true);
    } else {
        document.addSet(FMTID_SummaryInformation, {wideProperty(PIDSI_TITLE, L"Caf\u00e9 M\u00fcller"),
                                                   wideProperty(PIDSI_AUTHOR, L"Ren\u00e9e Gro\u00df")});
    }
    document.addStream(L"ChunkScript", bodyScript);
    EXPECT_EQ(document.result(), S_OK);
    return path;
}

// Both forms of writeNames() must convert to this: byte E9 and unit 00E9 each become C3 A9.
const char namesUtf8[] =
    " Title: \tCaf\xc3\xa9 M\xc3\xbcller\t\r\nAuthor: \tRen\xc3\xa9\x65 Gro\xc3\x9f\t\r\n \r\n"
    "Body of the document.";

std::string writeCodePageNames(const std::string& path, const CodePageNames& names)
{
    CompoundDocument document(wide(path));
    document.addEncodedSet(FMTID_SummaryInformation,
                           {ansiProperty(PIDSI_TITLE, names.title), ansiProperty(PIDSI_AUTHOR, names.author)},
                           names.codePage);
    document.addStream(L"ChunkScript", bodyScript);
    EXPECT_EQ(document.result(), S_OK);
    return path;
}

std::string writeTitled(const std::string& path)
{
    CompoundDocument document(FolderTree::longForm(path));
    document.addSet(FMTID_SummaryInformation, {wideProperty(PIDSI_TITLE, L"Found")});
    document.addStream(L"ChunkScript", bodyScript);
    EXPECT_EQ(document.result(), S_OK);
    return path;
}

const char titledUtf8[] = " Title: \tFound\t\r\n \r\nBody of the document.";

std::string writeBroken(const std::string& path)
{
    CompoundDocument document(wide(path));
    document.addSet(FMTID_SummaryInformation, {wideProperty(PIDSI_TITLE, L"Never shown")});
    const FMTID unreadable = {0x1C2B3A49, 0x5D6E, 0x4F70, {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8}};
    // Writing this set has to succeed, as the check below expects S_OK; the failure is left for
    // the reader that tries to open it.
    document.addUnreadableSet(unreadable);
    document.addStream(L"ChunkScript", bodyScript);
    EXPECT_EQ(document.result(), S_OK);
    return path;
}
