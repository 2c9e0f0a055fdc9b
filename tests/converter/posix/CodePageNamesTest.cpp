// A summary set in a code page of its own, served by the test storage
// provider: its 8-bit title and author come out as their characters, the
// same bytes as under Wine from a compound file (support/CodePageNames.h).
#include <gtest/gtest.h>

#include "ConvertedDocument.h"
#include "ScriptFilterInstalled.h"
#include "posix/OlePropertyProvider.h"
#include "support/CodePageNames.h"
#include "support/ScratchFolder.h"

namespace {

TestProperty eightBit(PROPID id, const char* bytes)
{
    TestProperty property;
    property.id = id;
    property.type = VT_LPSTR;
    property.bytes = bytes;
    return property;
}

class CodePageNamesDocument : public ::testing::TestWithParam<CodePageNames> {
protected:
    ScratchFolder m_folder{"codepage-names"};
    ScriptFilterInstalled m_filter;
    OlePropertyProvider m_provider;
};

TEST_P(CodePageNamesDocument, EightBitTitleAndAuthorAreReadInTheSetsCodePage)
{
    const CodePageNames& names = GetParam();
    const std::string path =
        m_folder.write("names.cks", "init-flags ole\nchunk text none\ntext Body of the document.\n");
    TestStorage storage;
    TestPropertySet summary;
    summary.formatId = summarySet;
    summary.properties = {eightBit(4, names.author), eightBit(2, names.title)};
    summary.codePage = names.codePage;
    storage.sets.push_back(summary);
    m_provider.add(path, storage);
    EXPECT_EQ(convertFile(path, 107), names.utf8);
}

INSTANTIATE_TEST_SUITE_P(Table, CodePageNamesDocument, ::testing::ValuesIn(codePageNames),
                         [](const ::testing::TestParamInfo<CodePageNames>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
