// The IFilter client under Wine with filters that LoadIFilter cannot make,
// a class registered Apartment, which the client makes on an apartment
// thread of its own: the converting thread keeps its apartment (the
// multithreaded one, or an engine's single-threaded one, where LoadIFilter
// makes the class itself); a call that passes the document's deadline
// abandons the filter as a fault does, keeps the text before it, stops the
// document at its time bound and leaves the thread to itself.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "BrokenCalls.h"
#include "diag/DocumentOutcome.h"
#include "ifilter/AbandonedFilters.h"
#include "isolation/DocumentBound.h"
#include "support/CollectingClient.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

const char apartmentExtension[] = ".cksapt";

// What the client collected from the file at path, opened, parsed and
// released; "(not opened)" when it does not open.
std::string collect(const std::string& path)
{
    CollectingClient client;
    if (!client.open(path.c_str())) return "(not opened)";
    client.parse();
    client.releaseFilter();
    return client.collectedText().text();
}

class ApartmentClient : public ::testing::Test {
protected:
    // As the converter does for the engine's thread.
    void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
    void TearDown() override { CoUninitialize(); }

    ScratchFolder m_folder{"apartment-client"};
};

const char twoParagraphs[] = "chunk text none\ntext one\nchunk text eop\ntext two\n";

TEST_F(ApartmentClient, TheFilterConvertsAndTheCallingThreadKeepsItsApartment)
{
    EXPECT_EQ(collect(m_folder.write(std::string("doc") + apartmentExtension, twoParagraphs)), "one\n\ntwo");
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    CoUninitialize();
}

TEST_F(ApartmentClient, AnEngineThreadInASingleThreadedApartmentKeepsItToo)
{
    const std::string path = m_folder.write(std::string("doc") + apartmentExtension, twoParagraphs);
    std::string collected;
    HRESULT after = E_FAIL;
    std::thread engine([&] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
        collected = collect(path);
        after = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        CoUninitialize();
        CoUninitialize();
    });
    engine.join();
    EXPECT_EQ(collected, "one\n\ntwo");
    EXPECT_EQ(after, S_FALSE);
}

class ApartmentHangs : public ApartmentClient, public ::testing::WithParamInterface<BrokenCall> {};

// The load and the conversion's calls wait until the document's deadline;
// the release, after it, for a bound of its own.
TEST_P(ApartmentHangs, PastTheDeadlineTheFilterIsAbandonedWithTheTextBefore)
{
    const BrokenCall& call = GetParam();
    const std::string label = call.label;
    const std::string path = m_folder.write(std::string("hang") + apartmentExtension,
                                            withLine(call.script, std::string("hang ") + call.call));
    // Converted before the bound's scope, which stops every conversion in it.
    const std::string endsThere =
        call.endsThere != nullptr ? collect(m_folder.write("ends-there.cks", call.endsThere)) : "";
    const int abandoned = abandonedFilterCount();
    const bool inRelease = label == "Release";
    const ULONGLONG limitMs = 1000;
    DDocumentOutcome outcome;
    DocumentOutcomeScope outcomeScope(&outcome);
    DDocumentBound bound;
    const ULONGLONG started = GetTickCount64();
    bound.start(started, inRelease ? 0 : static_cast<std::uint32_t>(limitMs), 0);
    DocumentBoundScope boundScope(&bound);
    LogCapture capture;
    CollectingClient client;
    if (inRelease) client.setReleaseBound(std::chrono::milliseconds(500));
    const bool opened = client.open(path.c_str());
    if (label != "Load" && label != "Init") {
        ASSERT_TRUE(opened);
        client.parse();
        client.releaseFilter();
    }
    const std::vector<std::string> lines = capture.messages();
    EXPECT_EQ(countLines(lines, call.name + std::string(" timed out")), 1) << call.name;
    EXPECT_STREQ(outcome.call(), call.name);
    if (inRelease) {
        EXPECT_EQ(outcome.status(), OutcomeStatus::timedOut) << outcomeStatusName(outcome.status());
        EXPECT_STREQ(outcome.reason(), "Release timed out");
    } else {
        // Not before the deadline, and the document stops there as between calls.
        EXPECT_GE(GetTickCount64() - started, limitMs);
        EXPECT_EQ(outcome.status(), OutcomeStatus::stopped) << outcomeStatusName(outcome.status());
        EXPECT_TRUE(std::regex_match(outcome.reason(),
                                     std::regex("Document stopped after [0-9]+ ms: its time limit")))
            << outcome.reason();
        EXPECT_EQ(countLines(lines, outcome.reason()), 1) << outcome.reason();
    }
    if (call.endsThere == nullptr) {
        EXPECT_FALSE(opened);
    } else {
        EXPECT_EQ(client.collectedText().text(), endsThere);
    }
    // Kept for the process, a load's half-made filter too: its thread may
    // still write into it.
    EXPECT_EQ(abandonedFilterCount(), abandoned + 1);
    EXPECT_EQ(client.filter(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, ApartmentHangs, ::testing::ValuesIn(brokenCalls),
                         [](const ::testing::TestParamInfo<BrokenCall>& info) { return info.param.label; });

}  // namespace
