// The IFilter client under Wine with filters that LoadIFilter cannot make,
// a class registered Apartment, which the client makes on an apartment
// thread of its own: the converting thread keeps its apartment (the
// multithreaded one, or an engine's single-threaded one, where LoadIFilter
// makes the class itself); a call that passes the deadline the client was
// given abandons the filter as a fault does, keeps the text before it and
// leaves the thread to itself.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "BrokenCalls.h"
#include "ifilter/AbandonedFilters.h"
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

CallDeadline soon()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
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

// The deadline is set just before the call that hangs, so that the calls
// before it never wait for it; the release has a bound of its own.
TEST_P(ApartmentHangs, PastTheDeadlineTheFilterIsAbandonedWithTheTextBefore)
{
    const BrokenCall& call = GetParam();
    const std::string label = call.label;
    const std::string path = m_folder.write(std::string("hang") + apartmentExtension,
                                            withLine(call.script, std::string("hang ") + call.call));
    const int abandoned = abandonedFilterCount();
    LogCapture capture;
    CollectingClient client;
    const bool inOpen = label == "Load" || label == "Init";
    if (inOpen) client.setCallDeadline(soon());
    const bool opened = client.open(path.c_str());
    if (!inOpen) {
        ASSERT_TRUE(opened);
        if (label == "Release") {
            client.setReleaseBound(std::chrono::milliseconds(500));
        } else {
            client.setCallDeadline(soon());
        }
        client.parse();
        client.releaseFilter();
    }
    const std::vector<std::string> lines = capture.messages();
    EXPECT_EQ(countLines(lines, call.name + std::string(" timed out")), 1) << call.name;
    if (call.endsThere == nullptr) {
        EXPECT_FALSE(opened);
    } else {
        EXPECT_EQ(client.collectedText().text(), collect(m_folder.write("ends-there.cks", call.endsThere)));
    }
    // Kept for the process, a load's half-made filter too: its thread may
    // still write into it.
    EXPECT_EQ(abandonedFilterCount(), abandoned + 1);
    EXPECT_EQ(client.filter(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, ApartmentHangs, ::testing::ValuesIn(brokenCalls),
                         [](const ::testing::TestParamInfo<BrokenCall>& info) { return info.param.label; });

}  // namespace
