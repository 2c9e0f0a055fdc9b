// osvDocumentOutcome through the built library, as an engine calls it: the
// record of a handle, and for a null handle the calling thread's last
// decline, filled to the size the caller offers and no further; handles
// that are not live and threads without a decline get -1 and an untouched
// record.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <thread>

#include "PluginHarness.h"
#include "converter/ScriptFilterInstalled.h"
#include "engine/DocumentOutcomeRecord.h"
#include "support/ExpectedFaults.h"
#include "support/ScratchFolder.h"

namespace {

constexpr unsigned char untouched = 0xA5;

std::string nullWriteName()
{
    for (const ExpectedFault& fault : expectedFaults()) {
        if (fault.directive == "null-write") return fault.name;
    }
    return "";
}

// A record longer than the library's, every byte marked.
struct MarkedRecord {
    MarkedRecord() { std::memset(bytes, untouched, sizeof bytes); }
    DocumentOutcomeRecord* record() { return reinterpret_cast<DocumentOutcomeRecord*>(bytes); }
    // The first byte from offset on that is not marked, or sizeof bytes.
    std::size_t firstTouched(std::size_t offset) const
    {
        while (offset < sizeof bytes && bytes[offset] == untouched) ++offset;
        return offset;
    }
    bool allUntouched() const { return firstTouched(0) == sizeof bytes; }
    alignas(8) unsigned char bytes[512];
};

class OutcomeExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plugin().isLoaded()) << plugin().error();
        ASSERT_NE(plugin().outcomeFunction(), nullptr);
    }

    static std::int32_t ask(void* handle, MarkedRecord& marked, std::uint32_t size = 512)
    {
        return plugin().outcomeFunction()(handle, marked.record(), size);
    }

    // makeViewer for a script document; the handle, or null.
    void* open(const std::string& name, const std::string& script)
    {
        m_paths.push_back(m_folder.write(name, script));
        m_documents.emplace_back(m_paths.back(), script, 107);
        return m_documents.back().open();
    }

    ScratchFolder m_folder{"outcome-export"};
    ScriptFilterInstalled m_filter;
    std::list<std::string> m_paths;
    std::list<EngineDocument> m_documents;
};

struct ExportCase {
    const char* label;
    const char* script;
    bool opens;
    DocumentOutcomeStatus status;
    const char* call;
    std::uint32_t result;
    bool faults;
    const char* reason;  // {fault} for the fault's name on this platform
};

void PrintTo(const ExportCase& c, std::ostream* out)
{
    *out << c.label;
}

class OutcomeExportCases : public OutcomeExport, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(OutcomeExportCases, FillTheRecordWithTheLogOff)
{
    const ExportCase& c = GetParam();
    void* handle = open("doc.cks", c.script);
    Handle owned(handle);
    EXPECT_EQ(handle != nullptr, c.opens);
    MarkedRecord marked;
    ASSERT_EQ(ask(handle, marked), 0);
    const DocumentOutcomeRecord& record = *marked.record();
    EXPECT_EQ(record.size, DocumentOutcomeRecord::completeSize);
    EXPECT_EQ(record.status, static_cast<std::uint32_t>(c.status));
    EXPECT_EQ(static_cast<std::uint32_t>(record.result), c.result);
    EXPECT_STREQ(record.call, c.call);
    const std::string fault = c.faults ? nullWriteName() : "";
    EXPECT_EQ(std::string(record.fault), fault);
    std::string reason = c.reason;
    const std::size_t at = reason.find("{fault}");
    if (at != std::string::npos) reason.replace(at, 7, fault);
    EXPECT_EQ(std::string(record.reason), reason);
    // Nothing past the library's layout.
    EXPECT_EQ(marked.firstTouched(DocumentOutcomeRecord::completeSize), sizeof marked.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, OutcomeExportCases,
    ::testing::Values(
        ExportCase{"Converted", "chunk text none\ntext Hello\n", true, DocumentOutcomeStatus::converted, "",
                   0, false, ""},
        ExportCase{"Refused", "load-result FILTER_E_ACCESS\n", false, DocumentOutcomeStatus::failed,
                   "LoadIFilter", 0x80041703, false, "Open returned FILTER_E_ACCESS(0x80041703)"},
        ExportCase{"InitFails", "init-result FILTER_E_PASSWORD\nchunk text none\ntext x\n", false,
                   DocumentOutcomeStatus::failed, "Init", 0x8004170B, false,
                   "IFilter::Init returned FILTER_E_PASSWORD(0x8004170b)"},
        ExportCase{"GetChunkCrashes", "chunk text none\ntext a\ncrash get-chunk null-write\n", true,
                   DocumentOutcomeStatus::crashed, "GetChunk", 0, true, "GetChunk crashed: {fault}"},
        ExportCase{"LoadCrashes", "crash load null-write\n", false, DocumentOutcomeStatus::crashed,
                   "LoadIFilter", 0, true, "LoadIFilter crashed: {fault}"}),
    [](const ::testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.label); });

TEST_F(OutcomeExport, FillsNoMoreThanTheCallerOffers)
{
    void* handle = open("crash.cks", "chunk text none\ntext a\ncrash get-chunk null-write\n");
    Handle owned(handle);
    ASSERT_NE(handle, nullptr);
    for (const std::uint32_t size : {12u, 16u, 47u, 112u, 200u, 368u, 400u}) {
        MarkedRecord marked;
        ASSERT_EQ(ask(handle, marked, size), 0) << size;
        const std::size_t filled =
            size < DocumentOutcomeRecord::completeSize ? size : DocumentOutcomeRecord::completeSize;
        EXPECT_EQ(marked.firstTouched(filled), sizeof marked.bytes) << size;
        EXPECT_EQ(marked.record()->size, DocumentOutcomeRecord::completeSize) << size;
        EXPECT_EQ(marked.record()->status, static_cast<std::uint32_t>(DocumentOutcomeStatus::crashed))
            << size;
    }
    for (const std::uint32_t size : {0u, 11u}) {
        MarkedRecord marked;
        EXPECT_EQ(ask(handle, marked, size), -1) << size;
        EXPECT_TRUE(marked.allUntouched()) << size;
    }
    EXPECT_EQ(plugin().outcomeFunction()(handle, nullptr, 368), -1);
}

TEST_F(OutcomeExport, AnswersNothingForHandlesThatAreNotLiveOrAThreadWithoutADecline)
{
    MarkedRecord marked;
    std::int32_t answer = 0;
    // A thread that has opened nothing.
    std::thread([&] { answer = ask(nullptr, marked); }).join();
    EXPECT_EQ(answer, -1);
    EXPECT_TRUE(marked.allUntouched());

    void* destroyed = open("a.cks", "chunk text none\ntext Hello\n");
    ASSERT_NE(destroyed, nullptr);
    viewer().destroyFn(destroyed);
    EXPECT_EQ(ask(destroyed, marked), -1);
    int foreign = 0;
    EXPECT_EQ(ask(&foreign, marked), -1);
    EXPECT_TRUE(marked.allUntouched());
}

TEST_F(OutcomeExport, DocumentsInterleavedOnOneThreadKeepTheirOwn)
{
    void* crashed = open("crash.cks", "chunk text none\ntext a\ncrash get-chunk null-write\n");
    Handle ownedCrashed(crashed);
    EXPECT_EQ(open("refused.cks", "load-result FILTER_E_ACCESS\n"), nullptr);
    void* good = open("good.cks", "chunk text none\ntext Hello\n");
    Handle ownedGood(good);
    MarkedRecord declined;
    MarkedRecord ofCrashed;
    MarkedRecord ofGood;
    ASSERT_EQ(ask(nullptr, declined), 0);
    ASSERT_EQ(ask(crashed, ofCrashed), 0);
    ASSERT_EQ(ask(good, ofGood), 0);
    EXPECT_STREQ(declined.record()->reason, "Open returned FILTER_E_ACCESS(0x80041703)");
    EXPECT_EQ(ofCrashed.record()->status, static_cast<std::uint32_t>(DocumentOutcomeStatus::crashed));
    EXPECT_EQ(ofGood.record()->status, static_cast<std::uint32_t>(DocumentOutcomeStatus::converted));
    EXPECT_STREQ(ofGood.record()->reason, "");
    // The next decline replaces the thread's.
    EXPECT_EQ(open("init.cks", "init-result FILTER_E_PASSWORD\nchunk text none\ntext x\n"), nullptr);
    ASSERT_EQ(ask(nullptr, declined), 0);
    EXPECT_STREQ(declined.record()->call, "Init");
}

}  // namespace
