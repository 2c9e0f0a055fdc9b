// The filter host's sandbox on Windows, through the built library loaded
// by path with filters isolated: the probe that the tests' query.dll gives
// ".probe" files (tests/wine/SandboxProbeFilter.cpp) reads back, from
// inside the host, its token's integrity level, its job's limits and its
// temporary folder, and tries what Wine enforces. Built twice: with the
// sandbox and with OSV_FILTER_HOST_SANDBOX=0. What Wine does not enforce
// (a low token opening the engine's process or writing where the engine's
// user can, a child process past the job's limit, the UI restrictions) is
// printed but not judged, nor the read-backs that Wine does not show.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "PluginHarness.h"
#include "SandboxProbeResults.h"
#include "engine/OutputFormatCodes.h"
#include "platform/Platform.h"
#include "support/HostProcesses.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

// Before the library loads, at its first use in a test.
const bool settingsSet = [] {
    _putenv_s("OSV_ISOLATE_FILTERS", "1");
    _putenv_s("OSV_FILTER_HOST_SANDBOX", OSV_SANDBOXED ? "1" : "0");
    return true;
}();

class SandboxedHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsSet);
        ASSERT_TRUE(plugin().isLoaded()) << plugin().error();
    }

    // What each probe got, from the document's UTF-8 text.
    std::map<std::string, std::string> probe(std::vector<std::string>* log = nullptr)
    {
        const std::string engine = std::to_string(GetCurrentProcessId());
        PluginLog capture;
        m_text = convertDocument(m_folder.write("a.probe", engine), engine, OutputFormatCode::utf8);
        if (log != nullptr) *log = capture.messages();
        return probeResults(m_text);
    }

    ScratchFolder m_folder{"sandbox"};
    std::string m_text;
};

// Wine's ntdll says what it is.
bool underWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

struct ReadBackCase {
    const char* name;
    const char* sandboxed;
    const char* unsandboxed;
    // Wine 8 runs the host with a high-integrity token whatever token it is
    // given, and answers a query of the process's own job with no limits
    // (and ERROR_INVALID_FUNCTION for its UI restrictions).
    bool wineShows;
};

// Low integrity is RID 4096; outside the sandbox the host has the engine's
// level, whatever that is ("*").
// clang-format off
const ReadBackCase readBackCases[] = {
    {"integrity", "4096", "*", false},
    {"job-active-processes", "1", "none", false},
    {"job-kill-on-close", "on", "on", false},
    {"job-ui-restrictions", "0xff", "0x0", false},
    {"temporary-own", "yes", "no", true},
    {"write-temporary", "ok", "ok", true},
};
// clang-format on

class SandboxReadBack : public SandboxedHost, public ::testing::WithParamInterface<ReadBackCase> {};

TEST_P(SandboxReadBack, ShowsTheSandbox)
{
    const ReadBackCase& readBack = GetParam();
    const std::string expected = OSV_SANDBOXED ? readBack.sandboxed : readBack.unsandboxed;
    const std::map<std::string, std::string> results = probe();
    ASSERT_EQ(results.count(readBack.name), 1u) << m_text;
    if (!readBack.wineShows && underWine()) GTEST_SKIP() << "Wine reads " << results.at(readBack.name);
    if (expected == "*") {
        EXPECT_NE(results.at(readBack.name), OSV_SANDBOXED ? "" : "4096");
    } else {
        EXPECT_EQ(results.at(readBack.name), expected) << readBack.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SandboxReadBack, ::testing::ValuesIn(readBackCases),
                         [](const ::testing::TestParamInfo<ReadBackCase>& info) {
                             std::string name;
                             for (const char* at = info.param.name; *at != 0; ++at)
                                 name += (*at >= 'a' && *at <= 'z') ? *at : '_';
                             return name;
                         });

TEST_F(SandboxedHost, TheDocumentConvertsAndItsFolderGoesWithTheHost)
{
    std::vector<std::string> log;
    const std::map<std::string, std::string> results = probe(&log);
    EXPECT_EQ(results.size(), 11u) << m_text;
    for (const std::string& line : log) EXPECT_EQ(line.find("Filter host"), std::string::npos) << line;
    // What Wine enforces and what not, for the record.
    for (const char* name : {"child-process", "open-engine", "write-beside-document", "read-clipboard"})
        std::printf("%s=%s\n", name, results.count(name) ? results.at(name).c_str() : "(none)");
    const std::vector<HostProcess> hosts = hostProcesses();
    ASSERT_EQ(hosts.size(), 1u);
    if (!OSV_SANDBOXED) return;
    // The host's own folder while it runs, gone once the library has seen it end.
    const std::filesystem::path folder = results.at("temporary-folder");
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    killProcess(hosts[0].id);
    ASSERT_TRUE(waitForProcessEnd(hosts[0].id, 10000));
    probe();
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

}  // namespace
