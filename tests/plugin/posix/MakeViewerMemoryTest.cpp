// Every allocation of a document's whole cycle through the exported entry
// point (open, read to the end, destroy) refused in turn: each refusal ends
// in a null handle with a log line that says why, or in the complete output.
// Nothing is left behind: no spill file, and no block for the leak checker.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "converter/ScriptFilterInstalled.h"
#include "plugin/PluginEntry.h"
#include "ifilter/posix/OlePropertyProvider.h"
#include "support/FailingHeap.h"
#include "support/FakeEngineStream.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/SpillFiles.h"
#include "support/SpillThresholdSetting.h"
#include "support/TemporaryFolderSetting.h"
#include "ViewerText.h"

namespace {

// The log says why no handle came back: an exception, or lost output after
// the line that names the loss.
bool hasReason(const std::vector<std::string>& messages)
{
    bool lost = false;
    for (const std::string& message : messages) {
        if (message == "Unknown exception accessing IFilter, returning 0 from makeViewer") return true;
        if (message.find("CWriterToTemp -- the output is") != std::string::npos) lost = true;
        if (message == "Conversion output incomplete, returning 0 from makeViewer") return lost;
    }
    return false;
}

struct Cycle {
    bool opened = false;
    // The process held a spill file while the handle was open.
    bool spilled = false;
    std::string text;
    int refusals = 0;
    std::vector<std::string> messages;
};

// Where actual and expected part, for a short message about long texts.
std::string difference(const std::string& actual, const std::string& expected)
{
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return std::to_string(actual.size()) + " bytes instead of " + std::to_string(expected.size()) +
           ", the first difference at " + std::to_string(at);
}

class EveryAllocationRefused : public ::testing::Test {
protected:
    EveryAllocationRefused() : m_temporary(m_folder.text() + "/tmp") { oslMakeViewerInfo(0, &m_viewer); }

    void SetUp() override { std::filesystem::create_directory(m_folder.path() / "tmp"); }

    // The engine's records for a document file with these bytes.
    void prepare(const std::string& name, const std::string& bytes, std::int32_t code)
    {
        m_path = m_folder.write(name, bytes);
        m_stream = std::make_unique<FakeEngineStream>(bytes);
        m_stream->record().fileName = m_path.c_str();
        std::memset(&m_request, 0, sizeof m_request);
        m_request.input = &m_stream->record();
        m_request.outputFormat = code;
    }

    // Open, read in blocks of 4000 bytes, destroy, with the allocations from
    // the granted-th on refused once (never, for granted < 0).
    Cycle run(int granted)
    {
        Cycle cycle;
        m_capture.clear();
        {
            HeapFailure failure(granted < 0 ? 0 : granted, granted < 0 ? 0 : 1);
            void* handle = m_viewer.makeViewerFn(&m_request);
            cycle.opened = handle != nullptr;
            cycle.spilled = !heldSpillFiles((m_folder.path() / "tmp").string()).empty();
            if (handle != nullptr) {
                cycle.text = readViewerText(m_viewer, handle);
                m_viewer.destroyFn(handle);
            }
            cycle.refusals = failure.refusals();
        }
        cycle.messages = m_capture.messages();
        return cycle;
    }

    // Refuses every allocation of the cycle in turn; how many there were
    // goes into the test's record.
    void refuseEach(const std::string& expected)
    {
        int nulls = 0;
        int granted = 0;
        for (;; ++granted) {
            const Cycle cycle = run(granted);
            EXPECT_TRUE(std::filesystem::is_empty(m_folder.path() / "tmp")) << granted;
            if (!cycle.opened) {
                ++nulls;
                EXPECT_TRUE(hasReason(cycle.messages)) << "allocation " << granted << " refused";
            } else {
                EXPECT_TRUE(cycle.text == expected)
                    << "allocation " << granted << " refused: " << difference(cycle.text, expected);
            }
            if (cycle.refusals == 0) break;
        }
        EXPECT_GT(nulls, 0);
        RecordProperty("allocations", granted);
        RecordProperty("nullHandles", nulls);
    }

    ScratchFolder m_folder{"plugin-memory"};
    TemporaryFolderSetting m_temporary;
    ScriptFilterInstalled m_filters;
    OlePropertyProvider m_properties;
    LogCapture m_capture;
    ViewerInfo m_viewer{};
    std::string m_path;
    std::unique_ptr<FakeEngineStream> m_stream;
    ViewerRequest m_request;
};

TEST_F(EveryAllocationRefused, PlainText)
{
    prepare("doc.txt", "first\nsecond\n", 107);
    const Cycle reference = run(-1);
    ASSERT_TRUE(reference.opened);
    EXPECT_FALSE(reference.spilled);
    EXPECT_EQ(reference.text, "first\r\nsecond\r\n");
    refuseEach(reference.text);
}

TEST_F(EveryAllocationRefused, ChunkScriptWithPropertiesAndValueChunks)
{
    prepare("doc.cks",
            "init-flags ole\n"
            "chunk value none propid=2\nvalue LPWSTR Q3 <draft> & review\n"
            "chunk value none propid=12\nvalue FILETIME 2024-03-05T14:07:09Z\n"
            "chunk value none name=Pages\nvalue I4 12\n"
            "chunk text none\ntext First sentence.\n"
            "chunk text eop\ntext Caf\\u00e9 \\U0001F600 end.\n",
            108);
    TestProperty author;
    author.id = 4;
    author.text = u"Zo\u00eb M\u00fcller";
    TestStorage storage;
    storage.sets.push_back(TestPropertySet{summarySet, {author}, true, S_OK});
    m_properties.add(m_path, storage);

    const Cycle reference = run(-1);
    ASSERT_TRUE(reference.opened);
    for (const char* part : {"<Author>\nZo&#235; M&#252;ller\n</Author>", "Q3 &lt;draft&gt; &amp; review",
                             "<Pages>\n12\n</Pages>", "First sentence.\r\nCaf&#233; &#128512; end."})
        EXPECT_NE(reference.text.find(part), std::string::npos) << part << " in " << reference.text;
    refuseEach(reference.text);
}

TEST_F(EveryAllocationRefused, SpillingDocument)
{
    SpillThresholdSetting spill(10000);
    std::string bytes;
    for (int line = 0; line < 30; ++line)
        bytes += "Line " + std::to_string(line) + std::string(500, '.') + "\n";
    prepare("long.txt", bytes, 0);
    const Cycle reference = run(-1);
    ASSERT_TRUE(reference.opened);
    EXPECT_TRUE(reference.spilled);
    EXPECT_GT(reference.text.size(), 15000u);
    EXPECT_NE(reference.text.find("Line 29" + std::string(500, '.')), std::string::npos);
    refuseEach(reference.text);
}

}  // namespace
