// OLE property sets read before the chunks, through the test provider.
#include <gtest/gtest.h>

#include "posix/OlePropertyProvider.h"
#include "posix/ScriptedDocument.h"
#include "support/LogCapture.h"

namespace {

// Fills in what most properties need. The read result, the name result and the type keep their
// defaults, and a test that wants a failure or another type changes them on the returned object.
TestProperty text(PROPID id, const std::u16string& value, const std::u16string& storedName = u"")
{
    TestProperty property;
    property.id = id;
    property.text = value;
    property.storedName = storedName;
    return property;
}

// With enumerated set to false the set is not listed by the storage and is found only when it is
// opened by its id, as the user-defined set is.
TestPropertySet set(const FMTID& id, std::vector<TestProperty> properties, bool enumerated = true)
{
    TestPropertySet result;
    result.formatId = id;
    result.properties = std::move(properties);
    result.enumerated = enumerated;
    return result;
}

class OleProperties : public ::testing::Test {
protected:
    // A document whose filter asks for OLE properties, then has one text chunk.
    void SetUp() override
    {
        // The text chunk stands behind the properties in every test, so "text:body" shows that the
        // chunks are still read whatever happened to the properties.
        m_path = writeScript(m_folder, "doc.cks", "init-flags ole\nchunk text none\ntext body\n");
    }

    // The filter is released as well, so that a test can then check that no provider object is
    // left alive.
    void run()
    {
        ASSERT_TRUE(m_client.open(m_path.c_str()));
        m_client.parse();
        m_client.releaseFilter();
    }

    // The provider is declared before the client, so it is still there while the client is
    // destroyed.
    ScratchFolder m_folder{"oleproperties"};
    ScriptedFilters m_filters;
    OlePropertyProvider m_provider;
    RecordingClient m_client;
    std::string m_path;
};

TEST_F(OleProperties, SummaryIdsAreNamedInTheirOrder)
{
    TestStorage storage;
    // Author has the higher id but comes first in the set. The events keep that order and are not
    // sorted by id.
    storage.sets.push_back(set(summarySet, {text(4, u"Ann Author"), text(2, u"The Title")}));
    m_provider.add(m_path, storage);
    LogCapture capture;
    run();
    EXPECT_EQ(m_client.m_events, (std::vector<std::string>{"begin", "property:Author=Ann Author",
                                                           "property:Title=The Title", "text:body"}));
    const std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(countLines(lines, "\t\tGetPropName 4 (0x4)\r\n"), 1);
    // S_FALSE means the set has no name of its own for the id, so the names Author and Title come
    // from the ids.
    EXPECT_EQ(countLines(lines, "\t\t  GetPropName returned S_FALSE\r\n"), 2);
    EXPECT_EQ(countLines(lines, "\t\tTitle The Title\r\n"), 1);
    // The whole sequence is compared, releases included, so a change in the order of opening or
    // releasing fails here. The user-defined set is tried even though this storage has none, and
    // only after the listed sets are done.
    EXPECT_EQ(OlePropertyProvider::calls(),
              (std::vector<std::string>{"StgOpenStorageEx 0x20 IStorage", "Open summary 0x10",
                                        "ReadPropertyNames 4", "ReadPropertyNames 2",
                                        "Release property enumerator", "Release property storage",
                                        "Open user-defined 0x10", "Release property-set storage",
                                        "Release storage", "Release set enumerator"}));
    // Every object the provider handed out must have been released, whichever way the reading
    // ended.
    EXPECT_EQ(OlePropertyProvider::liveObjects(), 0);
}

TEST_F(OleProperties, UserDefinedPropertiesKeepTheirNames)
{
    TestStorage storage;
    storage.sets.push_back(set(summarySet, {text(2, u"T")}));
    // This property gets its name from the set's dictionary, while the other one carries a stored
    // name. Both are used in place of the name the id would give: 2 is Project here and not Title.
    TestProperty fromDictionary = text(3, u"12");
    fromDictionary.nameResult = S_OK;
    fromDictionary.dictionaryName = u"Budget";
    // The user-defined set is not enumerated, so its properties arrive only through the separate
    // open, after those of the summary set.
    storage.sets.push_back(set(userDefinedSet, {text(2, u"Apollo", u"Project"), fromDictionary}, false));
    m_provider.add(m_path, storage);
    LogCapture capture;
    run();
    EXPECT_EQ(m_client.m_events,
              (std::vector<std::string>{"begin", "property:Title=T", "property:Project=Apollo",
                                        "property:Budget=12", "text:body"}));
    EXPECT_EQ(countLines(capture.lines(), "\t\tName:  Budget\r\n"), 1);
    EXPECT_EQ(OlePropertyProvider::liveObjects(), 0);
}

TEST_F(OleProperties, DocumentSummaryNamesAndDroppedValues)
{
    TestStorage storage;
    // A number of type R8 is not rendered, so this property makes no event.
    TestProperty real = text(14, u"");
    real.type = VT_R8;
    real.real = 2.5;
    // One property that cannot be read is skipped and does not end the set.
    TestProperty unreadable = text(15, u"Lost Inc");
    unreadable.readResult = STG_E_ACCESSDENIED;
    // A failed name lookup is logged but does not lose the value; the name for id 2, Category, is
    // used instead.
    TestProperty nameFails = text(2, u"Reports");
    nameFails.nameResult = E_FAIL;
    // Of six properties two are passed on. "Screen" under id 3, the real number, the unreadable
    // one and the blank value are dropped. The accented text shows that UTF-16 values arrive as
    // UTF-8.
    storage.sets.push_back(set(documentSummarySet, {text(3, u"Screen"), real, unreadable, nameFails,
                                                    text(15, u" ", u"  "), text(6, u"\u00E9t\u00E9")}));
    m_provider.add(m_path, storage);
    LogCapture capture;
    run();
    EXPECT_EQ(m_client.m_events,
              (std::vector<std::string>{"begin", "property:Category=Reports",
                                        "property:Paragraph Count=\xC3\xA9t\xC3\xA9", "text:body"}));
    EXPECT_EQ(countLines(capture.lines(), "\t\t  GetPropName failed returned E_FAIL(0x80004005)\r\n"), 1);
    EXPECT_EQ(OlePropertyProvider::liveObjects(), 0);
}

TEST_F(OleProperties, ASetThatCannotBeOpenedPassesNothingOn)
{
    // The first set is readable and the second is not. "Read first" must still be missing from the
    // events, so properties may be passed on only once all sets have been read.
    TestStorage storage;
    storage.sets.push_back(set(summarySet, {text(2, u"Read first")}));
    TestPropertySet broken = set(documentSummarySet, {text(2, u"Never")});
    broken.openResult = STG_E_ACCESSDENIED;
    storage.sets.push_back(broken);
    m_provider.add(m_path, storage);
    LogCapture capture;
    run();
    EXPECT_EQ(m_client.m_events, (std::vector<std::string>{"begin", "text:body"}));
    // The failure of one set is logged as a failure of the whole file, once.
    EXPECT_EQ(countLines(capture.lines(), "\t\tUnable to open " + m_path + "\r\n"), 1);
    EXPECT_EQ(OlePropertyProvider::liveObjects(), 0);
}

TEST_F(OleProperties, AStorageWithoutPropertySetsIsUnableToOpen)
{
    // The storage opens but does not offer property sets. The result is the same as for a file
    // that does not open, and the storage itself still has to be released.
    TestStorage storage;
    storage.queryResult = E_NOINTERFACE;
    m_provider.add(m_path, storage);
    LogCapture capture;
    run();
    EXPECT_EQ(m_client.m_events, (std::vector<std::string>{"begin", "text:body"}));
    EXPECT_EQ(countLines(capture.lines(), "\t\tUnable to open " + m_path + "\r\n"), 1);
    EXPECT_EQ(OlePropertyProvider::liveObjects(), 0);
}

TEST_F(OleProperties, FilesThatAreNoStorageHaveNoProperties)
{
    // Nothing is added to the provider, so opening the storage fails. That must be the only call,
    // with no set opened and nothing to release.
    LogCapture capture;
    run();
    EXPECT_EQ(m_client.m_events, (std::vector<std::string>{"begin", "text:body"}));
    EXPECT_EQ(countLines(capture.lines(), "\t\tUnable to open " + m_path + "\r\n"), 1);
    EXPECT_EQ(OlePropertyProvider::calls(), (std::vector<std::string>{"StgOpenStorageEx 0x20 IStorage"}));
}

TEST_F(OleProperties, NotAskedForWithoutTheFlag)
{
    // Without the flag from init not even the attempt to open the file as a storage is made.
    const std::string path = writeScript(m_folder, "plain.cks", "chunk text none\ntext body\n");
    ASSERT_TRUE(m_client.open(path.c_str()));
    m_client.parse();
    EXPECT_TRUE(OlePropertyProvider::calls().empty());
}

}  // namespace
