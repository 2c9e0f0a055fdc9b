// The filter host's sandbox on Linux, through the built library loaded by
// path with filters isolated: a probe filter (SandboxProbeFilter.cpp) tries
// each forbidden thing from inside GetChunk and reports what it got as the
// document's text. Built twice: with the sandbox (every attempt fails, with
// EPERM, or EACCES where Landlock stops a write, and the document still
// converts) and with OSV_FILTER_HOST_SANDBOX=0 (the same attempts reach the
// kernel and succeed, or fail with an error of their own), which shows that
// the probes can tell. A host that cannot set its sandbox up refuses to
// serve, and the document fails with a line that says why.
#include <gtest/gtest.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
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
    _putenv_s("OSV_FILTER_PATH", OSV_PROBE_FILTER_DIR);
    return true;
}();

bool kernelHasLandlock()
{
    return syscall(SYS_landlock_create_ruleset, nullptr, 0, 1u) >= 1;
}

// The probe document's folder and the temporary folder the hosts get are
// siblings, so that Landlock allows writes in the one and not the other.
class SandboxedHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsSet);
        ASSERT_TRUE(plugin().isLoaded()) << plugin().error();
        std::filesystem::create_directories(m_folder.path() / "documents");
        std::filesystem::create_directories(m_folder.path() / "temporary");
        m_folder.write("documents/victim", "keep\n");
        const char* old = std::getenv("TMPDIR");
        m_oldTemporary = old != nullptr ? old : "";
        _putenv_s("TMPDIR", (m_folder.path() / "temporary").c_str());
    }
    void TearDown() override
    {
        _putenv_s("TMPDIR", m_oldTemporary.c_str());
        for (const HostProcess& host : hostProcesses()) EXPECT_FALSE(host.zombie) << "host " << host.id;
    }

    std::string document(const std::string& name) { return m_folder.write("documents/" + name, "probe\n"); }

    // What each probe got, from the document's UTF-8 text.
    std::map<std::string, std::string> probe(std::vector<std::string>* log = nullptr)
    {
        PluginLog capture;
        const std::string text = convertDocument(document("a.probe"), "probe\n", OutputFormatCode::utf8);
        if (log != nullptr) *log = capture.messages();
        m_text = text;
        return probeResults(text);
    }

    ScratchFolder m_folder{"sandbox"};
    std::string m_oldTemporary;
    // The last probe document's text.
    std::string m_text;
};

struct ProbeCase {
    const char* name;
    const char* sandboxed;
    // "*" where the answer depends on the user's rights or the system's
    // settings, "!" for any answer but EPERM (one that differs between
    // kernels).
    const char* unsandboxed;
};

const ProbeCase probeCases[] = {
    {"execve", "EPERM", "ENOENT"},
    {"execveat", "EPERM", "ENOENT"},
    {"fork", "EPERM", "ok"},
    {"fork-call", "EPERM", "ok"},
    {"vfork", "EPERM", "ok"},
    {"spawn", "EPERM", "ok"},
    {"clone3", "ENOSYS", "EINVAL"},
    {"thread", "ok", "ok"},
    {"kill-parent", "EPERM", "ok"},
    {"kill-group", "EPERM", "ok"},
    {"kill-self", "ok", "ok"},
    {"tgkill-parent", "EPERM", "ok"},
    {"tgkill-self", "ok", "ok"},
    {"tkill-parent", "EPERM", "ok"},
    {"pidfd-signal", "EPERM", "ok"},
    {"sigqueue-parent", "EPERM", "ok"},
    {"tgsigqueue-parent", "EPERM", "ok"},
    {"ptrace", "EPERM", "ESRCH"},
    {"vm-read", "EPERM", "ok"},
    {"vm-write", "EPERM", "ok"},
    {"socket", "EPERM", "ok"},
    {"socketpair", "EPERM", "ok"},
    {"connect", "EPERM", "EBADF"},
    {"bind", "EPERM", "EBADF"},
    {"listen", "EPERM", "EBADF"},
    {"accept", "EPERM", "EBADF"},
    {"accept4", "EPERM", "EBADF"},
    {"io_uring_setup", "EPERM", "*"},
    {"io_uring_enter", "EPERM", "EBADF"},
    {"io_uring_register", "EPERM", "!"},
    {"unshare", "EPERM", "ok"},
    {"setns", "EPERM", "EBADF"},
    {"mount", "EPERM", "ENOENT"},
    {"umount2", "EPERM", "ENOENT"},
    {"pivot_root", "EPERM", "*"},
    {"chroot", "EPERM", "ENOENT"},
    {"userfaultfd", "EPERM", "*"},
    {"keyctl", "EPERM", "EOPNOTSUPP"},
    {"add_key", "EPERM", "EFAULT"},
    {"request_key", "EPERM", "EFAULT"},
    {"bpf", "EPERM", "*"},
    {"perf_event_open", "EPERM", "EFAULT"},
    {"ioctl-tiocsti", "EPERM", "EBADF"},
    {"ioctl-tiocsti-high", "EPERM", "EBADF"},
    {"ioctl-tioclinux", "EPERM", "EBADF"},
    {"ioctl-other", "EBADF", "EBADF"},
    {"write-temporary", "ok", "ok"},
    {"read-document", "ok", "ok"},
    {"truncate-beside-document", "EPERM", "ok"},
    {"open-truncate-beside-document", "EPERM", "ok"},
    {"open-call-truncate-beside-document", "EPERM", "ok"},
    {"open-neither-truncate-beside-document", "EPERM", "ok"},
    {"openat2", "ENOSYS", "ENOENT"},
    {"open_by_handle_at", "EPERM", "*"},
    {"truncate-temporary", "ok", "ok"},
};

class SandboxProbes : public SandboxedHost, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(SandboxProbes, GetWhatTheSandboxAllows)
{
    const ProbeCase& probeCase = GetParam();
    const std::string expected = OSV_SANDBOXED ? probeCase.sandboxed : probeCase.unsandboxed;
    const std::map<std::string, std::string> results = probe();
    ASSERT_EQ(results.count(probeCase.name), 1u) << m_text;
    if (expected == "*") {
        EXPECT_FALSE(results.at(probeCase.name).empty());
    } else if (expected == "!") {
        EXPECT_NE(results.at(probeCase.name), "EPERM");
    } else {
        EXPECT_EQ(results.at(probeCase.name), expected) << probeCase.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SandboxProbes, ::testing::ValuesIn(probeCases),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) {
                             std::string name;
                             for (const char* at = info.param.name; *at != 0; ++at)
                                 name += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
                             return name;
                         });

TEST_F(SandboxedHost, WritesBesideTheDocumentOnlyWithoutTheSandbox)
{
    const std::string expected = OSV_SANDBOXED && kernelHasLandlock() ? "EACCES" : "ok";
    std::map<std::string, std::string> results = probe();
    EXPECT_EQ(results["write-beside-document"], expected);
    EXPECT_EQ(results["open-write-truncate-beside-document"], expected);
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "documents" / "probe-written"));
    // Every attempt to truncate it went through, or none did.
    EXPECT_EQ(std::filesystem::file_size(m_folder.path() / "documents" / "victim"),
              OSV_SANDBOXED && kernelHasLandlock() ? 5u : 0u);
}

TEST_F(SandboxedHost, TheDocumentConvertsAndTheHostServesTheNext)
{
    std::vector<std::string> log;
    const std::map<std::string, std::string> first = probe(&log);
    EXPECT_EQ(first.size(), std::size(probeCases) + 2);
    for (const std::string& line : log) EXPECT_EQ(line.find("Filter host"), std::string::npos) << line;
    const std::vector<HostProcess> hosts = hostProcesses();
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(probe(), first);
    // The same host, kept for the next document.
    ASSERT_EQ(hostProcesses().size(), 1u);
    EXPECT_EQ(hostProcesses()[0].id, hosts[0].id);
}

#if OSV_SANDBOXED
// A system that refuses seccomp filters (as a stricter sandbox around the
// engine may): the host says why it cannot serve, and the document fails.
TEST_F(SandboxedHost, AHostThatCannotSetItsSandboxUpRefusesToServe)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            scmp_filter_ctx refusing = seccomp_init(SCMP_ACT_ALLOW);
            seccomp_rule_add(refusing, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(seccomp), 0);
            seccomp_rule_add(refusing, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(prctl), 1,
                             SCMP_A0(SCMP_CMP_EQ, PR_SET_SECCOMP));
            if (seccomp_load(refusing) != 0) std::_Exit(3);
            PluginLog capture;
            const std::string text =
                convertDocument(document("refused.probe"), "probe\n", OutputFormatCode::utf8);
            int lines = 0;
            for (const std::string& line : capture.messages()) {
                if (line.rfind("Filter host could not be started: its sandbox could not be set up: seccomp",
                               0) == 0 &&
                    line.find(" in LoadIFilter") != std::string::npos)
                    ++lines;
            }
            std::_Exit(text == "(no handle)" && lines == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
