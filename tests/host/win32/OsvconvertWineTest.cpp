// osvconvert.exe under Wine as a user runs it: a compound document's OLE
// properties in the output; a script whose filter class LoadIFilter cannot
// make, in process and isolated alike; the exit status for a document that
// no filter takes, with our query.dll and with Wine's own; and reparse
// points in the batch's folders as far as Wine makes them.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, whose types it uses.
#include <winioctl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>
#include <nlohmann/json.hpp>
#include <string>

#include "BatchTree.h"
#include "ProgramRun.h"
#include "host/OutputFolder.h"
#include "converter/ScriptFilterInstalled.h"
#include "support/GoldenFile.h"
#include "support/ScratchFolder.h"
#include "support/win32/ScriptClasses.h"
#include "support/win32/WineDocuments.h"

namespace {

constexpr int exitNoFilter = 5;

struct CompoundCase {
    const char* name;
    std::string (*write)(const std::string& path);
    const char* expected;
};

std::string writeAnsiNames(const std::string& path)
{
    return writeNames(path, true);
}

class OsvconvertCompound : public ::testing::TestWithParam<CompoundCase> {
protected:
    ScratchFolder m_folder{"osvconvert-wine"};
    ScriptFilterInstalled m_filter;
};

TEST_P(OsvconvertCompound, WritesThePropertiesAndTheBody)
{
    const std::string path = GetParam().write(m_folder.path().u8string() + "\\doc.cks");
    const ProgramResult result = runProgram(OSV_OSVCONVERT, {"--format", "utf8", path});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, OsvconvertCompound,
                         ::testing::Values(CompoundCase{"Report", &writeReport, reportUtf8},
                                           CompoundCase{"UserDefined", &writeCustom, customUtf8},
                                           CompoundCase{"AnsiNames", &writeAnsiNames, namesUtf8}),
                         [](const ::testing::TestParamInfo<CompoundCase>& info) {
                             return std::string(info.param.name);
                         });

class OsvconvertClasses : public ::testing::TestWithParam<ScriptClass> {
protected:
    ScratchFolder m_folder{"osvconvert-classes"};
    ScriptFilterInstalled m_filter;
};

// The golden document under the class's extension, with the debug log.
TEST_P(OsvconvertClasses, ConvertInProcessAndIsolatedWithTheSameBytesAndLog)
{
    bool found = false;
    const std::string script = readWholeFile(std::string(OSV_CONVERTER_SCRIPTS_DIR) + "/document.cks", found);
    const std::string golden = readWholeFile(std::string(OSV_GOLDEN_DIR) + "/document.107.golden", found);
    ASSERT_TRUE(found);
    const std::string path = m_folder.write(std::string("document") + GetParam().extension, script);
    const ProgramResult inProcess = runProgram(OSV_OSVCONVERT, {"--log", "--format", "107", path});
    const ProgramResult isolated =
        runProgram(OSV_OSVCONVERT, {"--isolate", "--log", "--format", "107", path});
    EXPECT_EQ(inProcess.status, 0);
    EXPECT_EQ(isolated.status, 0);
    EXPECT_EQ(inProcess.out, golden);
    EXPECT_EQ(isolated.out, golden);
    EXPECT_EQ(isolated.err, inProcess.err);
    EXPECT_NE(inProcess.err.find("LoadIFilter returned  returned S_OK(0x0)"), std::string::npos)
        << inProcess.err;
    EXPECT_NE(inProcess.err.find("Releasing IFilter...Done"), std::string::npos) << inProcess.err;
}

INSTANTIATE_TEST_SUITE_P(Table, OsvconvertClasses, ::testing::ValuesIn(scriptClasses),
                         [](const ::testing::TestParamInfo<ScriptClass>& info) { return info.param.label; });

// The document, and the message osvconvert gives when no filter takes it.
ProgramResult convertUnfiltered(const std::string& path)
{
    const ProgramResult result = runProgram(OSV_OSVCONVERT, {path});
    EXPECT_EQ(result.err, "osvconvert: no filter converts " + path + " (the plug-in declined it)\n");
    EXPECT_EQ(result.out, "");
    return result;
}

TEST(OsvconvertNoFilter, ExitsWithTheNoFilterStatus)
{
    ScratchFolder folder("osvconvert-wine-nofilter");
    EXPECT_EQ(convertUnfiltered(folder.write("doc.nofilter", bodyScript)).status, exitNoFilter);
}

// Runs with Wine's own query.dll, whose LoadIFilter answers E_NOTIMPL: the
// library makes the script filter's registered class itself, and finds
// none for a plain-text file in the test prefix.
TEST(WineOwnQueryLibrary, OsvconvertConvertsAChunkScriptAndFindsNoFilterForText)
{
    ScratchFolder folder("osvconvert-wine-query");
    const ProgramResult script =
        runProgram(OSV_OSVCONVERT, {"--format", "utf8", folder.write("doc.cks", bodyScript)});
    EXPECT_EQ(script.status, 0);
    EXPECT_EQ(script.out, "Body of the document.");
    EXPECT_EQ(convertUnfiltered(folder.write("doc.txt", "plain text\n")).status, exitNoFilter);
}

constexpr int exitSomeFailed = 7;
const char oneParagraph[] = "chunk text eop\ntext Here.\n";

// The Unix path Wine gives a Windows path, or empty off Wine.
std::wstring unixPath(const fs::path& path)
{
    typedef char*(CDECL * UnixName)(LPCWSTR);
    const UnixName unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixName != nullptr ? unixName(path.wstring().c_str()) : nullptr;
    std::wstring wide;
    for (const char* c = name; c != nullptr && *c != 0; ++c)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    HeapFree(GetProcessHeap(), 0, name);
    return wide;
}

// Starts a Unix program, as Wine does for a command line that names one; it
// gives no handle to wait on, so the caller waits (up to 10 s) for done.
bool runUnix(std::wstring command, bool (*done)(const fs::path&), const fs::path& path)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    for (int wait = 0; wait < 1000 && !done(path); ++wait) Sleep(10);
    return done(path);
}

bool isThere(const fs::path& path)
{
    return GetFileAttributesW(path.wstring().c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isGone(const fs::path& path)
{
    return !isThere(path);
}

// Wine's symbolic links are the Unix ones on its drives, which its listings
// show as reparse points: made with /bin/ln, and removed again before the
// scratch folder goes (whose removal would follow them).
class UnixLinks {
public:
    ~UnixLinks()
    {
        for (const fs::path& link : m_links)
            runUnix(L"/bin/rm -f \"" + unixPath(link) + L"\"", &isGone, link);
    }

    // A link at link to the existing target; false where links cannot be made.
    bool make(const fs::path& target, const fs::path& link)
    {
        const std::wstring from = unixPath(target);
        const std::wstring at = unixPath(link);
        if (from.empty() || at.empty()) return false;
        m_links.push_back(link);
        return runUnix(L"/bin/ln -s \"" + from + L"\" \"" + at + L"\"", &isThere, link);
    }

private:
    std::vector<fs::path> m_links;
};

// A junction at the empty folder link to target, as Windows makes them;
// false where the system cannot (Wine 8 has no reparse points of its own).
bool makeJunction(const fs::path& target, const fs::path& link)
{
    fs::create_directory(link);
    const HANDLE folder = CreateFileW(link.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    struct {
        DWORD tag;
        WORD dataLength;
        WORD reserved;
        WORD substituteOffset;
        WORD substituteLength;
        WORD printOffset;
        WORD printLength;
        WCHAR paths[1024];
    } buffer = {};
    const std::wstring substitute = L"\\??\\" + target.wstring();
    const WORD bytes = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
    buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
    buffer.substituteLength = bytes;
    buffer.printOffset = static_cast<WORD>(bytes + sizeof(WCHAR));
    std::copy(substitute.begin(), substitute.end(), buffer.paths);
    buffer.dataLength = static_cast<WORD>(8 + bytes + 2 * sizeof(WCHAR));
    DWORD returned = 0;
    const bool made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, &buffer, 8 + buffer.dataLength,
                                      nullptr, 0, &returned, nullptr) != FALSE;
    CloseHandle(folder);
    if (!made) fs::remove(link);
    return made;
}

void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class OsvconvertWineBatch : public ::testing::Test {
protected:
    ProgramResult batch() const
    {
        return runProgram(OSV_OSVCONVERT, {"--batch", m_in.u8string(), "-o", m_out.u8string(), "--report",
                                           m_report.u8string()});
    }

    ScratchFolder m_folder{"osvconvert-wine-links"};
    UnixLinks m_links;
    ScriptFilterInstalled m_filter;
    fs::path m_in = m_folder.path() / "in";
    fs::path m_out = m_folder.path() / "out";
    fs::path m_report = m_folder.path() / "report.jsonl";
};

TEST_F(OsvconvertWineBatch, ReparsePointsInTheInputAreNeitherFollowedNorConverted)
{
    writeText(m_in / "real" / "doc.cks", oneParagraph);
    const bool linked = m_links.make(m_in / "real", m_in / "linked");
    const bool junction = makeJunction(m_in / "real", m_in / "junction");
    if (!linked && !junction) GTEST_SKIP() << "this system makes neither symbolic links nor junctions";
    const ProgramResult result = batch();
    EXPECT_EQ(result.status, 0) << result.err;
    const auto lines = batchtree::reportLines(m_report);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.count("real/doc.cks"), 1u);
}

TEST_F(OsvconvertWineBatch, ReparsePointsInTheOutputAreNeverFollowed)
{
    writeText(m_in / "a.cks", oneParagraph);
    writeText(m_in / "sub" / "b.cks", oneParagraph);
    writeText(m_in / "jun" / "c.cks", oneParagraph);
    const fs::path elsewhere = m_folder.path() / "elsewhere";
    const fs::path victim = m_folder.path() / "victim.txt";
    fs::create_directories(elsewhere);
    fs::create_directories(m_out);
    writeText(victim, "the victim's own bytes");
    const bool linked = m_links.make(elsewhere, m_out / "sub") && m_links.make(victim, m_out / "a.cks.html");
    const bool junction = makeJunction(elsewhere, m_out / "jun");
    if (!linked && !junction) GTEST_SKIP() << "this system makes neither symbolic links nor junctions";

    const ProgramResult result = batch();
    EXPECT_EQ(result.status, exitSomeFailed) << result.err;
    const auto lines = batchtree::reportLines(m_report);
    struct LinkedFolder {
        const char* folder;
        const char* document;
        bool made;
    };
    for (const LinkedFolder& linkedFolder :
         {LinkedFolder{"sub", "sub/b.cks", linked}, LinkedFolder{"jun", "jun/c.cks", junction}}) {
        if (!linkedFolder.made) continue;
        const nlohmann::json& line = lines.at(linkedFolder.document);
        EXPECT_EQ(line["status"], "failed") << line.dump();
        EXPECT_EQ(line["error"], "cannot create the folder " + (m_out / linkedFolder.folder).u8string() +
                                     ": a symbolic link or junction");
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(batchtree::readFile(victim), "the victim's own bytes");
    if (linked) {
        EXPECT_NE(batchtree::readFile(m_out / "a.cks.html").find("Here."), std::string::npos);
    }
}

TEST_F(OsvconvertWineBatch, ADocumentThatCannotBeReadFailsWithItsReason)
{
    writeText(m_in / "held.cks", oneParagraph);
    writeText(m_in / "free.cks", oneParagraph);
    // Held without sharing: nobody else opens it meanwhile.
    const HANDLE held = CreateFileW((m_in / "held.cks").wstring().c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const ProgramResult result = batch();
    CloseHandle(held);
    EXPECT_EQ(result.status, exitSomeFailed) << result.err;
    const auto lines = batchtree::reportLines(m_report);
    EXPECT_EQ(lines.at("free.cks")["status"], "converted");
    const nlohmann::json& line = lines.at("held.cks");
    EXPECT_EQ(line["status"], "failed");
    EXPECT_TRUE(line["log"].is_null()) << line.dump();
    EXPECT_EQ(line["error"], "cannot read " + (m_in / "held.cks").u8string() + ": in use by another program");
}

TEST(OutputFolderOnWindows, AFolderHeldForOutputsCannotBeRenamedOrRemoved)
{
    ScratchFolder scratch("output-folder-held");
    OutputFolder root;
    std::string reason;
    ASSERT_TRUE(root.openRoot(scratch.path().u8string(), reason)) << reason;
    const std::wstring sub = (scratch.path() / "sub").wstring();
    const std::wstring moved = (scratch.path() / "moved").wstring();
    {
        OutputFolder held;
        ASSERT_TRUE(held.openChild(root, "sub", true, reason)) << reason;
        EXPECT_FALSE(MoveFileExW(sub.c_str(), moved.c_str(), 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(RemoveDirectoryW(sub.c_str()));
        // Another worker holds it as well.
        OutputFolder again;
        EXPECT_TRUE(again.openChild(root, "sub", true, reason)) << reason;
    }
    EXPECT_TRUE(MoveFileExW(sub.c_str(), moved.c_str(), 0)) << GetLastError();
}

}  // namespace
