// What only our POSIX file layer does: path forms, private files, read-only
// as the owner's write bit, errno mapping and the temporary folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "FilesCommon.h"
#include "platform/Platform.h"
#include "support/ScratchFolder.h"

namespace {

// Copies each byte into one unit, which is right for ASCII only; names beyond it are appended as
// UTF-16 literals.
std::u16string widened(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::string backslashed(std::string path)
{
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

class PosixFiles : public ::testing::Test {
protected:
    PosixFiles() : m_folder("posix-files") {}

    std::string pathOf(const std::string& name) const { return (m_folder.path() / name).string(); }

    ScratchFolder m_folder;
};

// One spelling of a path. A plain function pointer is enough, as the lambdas in the table capture
// nothing.
struct FormCase {
    const char* name;
    std::string (*form)(const std::string& path);
};

class PosixPathForm : public PosixFiles, public ::testing::WithParamInterface<FormCase> {};

// The file is made under its plain path and then opened, queried and deleted under the other
// spelling, so all three calls must translate names alike.
TEST_P(PosixPathForm, NamesTheSameFile)
{
    const std::string path = pathOf("form.txt");
    std::ofstream(path) << "hello";
    const std::u16string name = widened(GetParam().form(path));
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
    char buffer[8];
    DWORD moved = 0;
    EXPECT_TRUE(ReadFile(handle, buffer, 8, &moved, nullptr));
    EXPECT_EQ(std::string(buffer, moved), "hello");
    CloseHandle(handle);
    EXPECT_NE(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(DeleteFileW(name.c_str()));
}

// The UNC forms drop the path's leading slash because the prefix itself turns into two: /tmp/a
// becomes \\?\UNC\tmp\a and then //tmp/a, which Linux resolves like /tmp/a. In the last case the
// prefix is in lower case and the remaining slashes are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, PosixPathForm,
    ::testing::Values(
        FormCase{"Plain", [](const std::string& path) { return path; }},
        FormCase{"Backslashes", [](const std::string& path) { return backslashed(path); }},
        FormCase{"LongForm", [](const std::string& path) { return "\\\\?\\" + path; }},
        FormCase{"LongUncForm",
                 [](const std::string& path) { return "\\\\?\\UNC\\" + backslashed(path.substr(1)); }},
        FormCase{"LowerCaseUnc", [](const std::string& path) { return "\\\\?\\unc\\" + path.substr(1); }}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; });

// The UTF-8 form of a name: units as UTF-8, pairs as one character, a lone
// surrogate as its own value, backslashes as slashes, the long forms' prefix
// dropped.
TEST(PosixPathText, NamesBecomeUtf8WithSlashes)
{
    // The surrogate cases differ in length: the pair for U+1F600 becomes the four bytes F0 9F 98
    // 80, while a lone D800 becomes the three bytes ED A0 80, so that no unit is lost.
    const struct {
        const char16_t* name;
        std::string expected;
    } cases[] = {
        {u"", ""},
        {u"a\\b/c", "a/b/c"},
        {u"\\\\?\\C\\d", "C/d"},
        {u"\\\\?\\UNC\\srv\\share", "//srv/share"},
        {u"caf\u00e9\\x", "caf\xC3\xA9/x"},
        {u"\U0001F600y\\", "\xF0\x9F\x98\x80y/"},
        {u"\xD800z\xDC00", "\xED\xA0\x80z\xED\xB0\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(posix_files::posixPath(c.name), c.expected);
    // A null name is treated like an empty one.
    EXPECT_EQ(posix_files::posixPath(nullptr), "");
}

TEST_F(PosixFiles, NonAsciiNamesAreUtf8)
{
    // Joining an empty name leaves a separator at the end of the folder's path, so the file name
    // can be appended directly.
    const std::u16string name = widened(pathOf("")) + u"caf\u00e9\U0001F600.txt";
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    struct stat status;
    // Asks the system itself with the raw UTF-8 bytes, so a matching mistake in the layer's own
    // calls could not hide.
    EXPECT_EQ(stat(pathOf("caf\xC3\xA9\xF0\x9F\x98\x80.txt").c_str(), &status), 0);
}

TEST_F(PosixFiles, CreatedFilesArePrivate)
{
    HANDLE handle = CreateFileA(pathOf("private.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    // CREATE_NEW with the read-only attribute gives mode 0400. The mode restricts later opens, not
    // the handle that made the file.
    handle = CreateFileA(pathOf("readonly.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_READONLY, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // The handle that created a read-only file may still write it.
    DWORD moved = 0;
    EXPECT_TRUE(WriteFile(handle, "x", 1, &moved, nullptr));
    CloseHandle(handle);
    struct stat status;
    ASSERT_EQ(stat(pathOf("private.txt").c_str(), &status), 0);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    ASSERT_EQ(stat(pathOf("readonly.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0400u);
}

TEST_F(PosixFiles, ReadOnlyIsTheOwnersWriteBit)
{
    const std::string path = pathOf("locked.txt");
    std::ofstream(path) << "hello";
    // Set explicitly, so the starting mode does not depend on the umask. Taking the owner's write
    // bit from 0644 leaves 0444.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0444u);

    // Refused even where the process could write (as root can).
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Only reading is asked for, but CREATE_ALWAYS would empty the file, so it counts as a change
    // and is refused.
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // POSIX decides deletion by the folder's permissions, not the file's, so the layer has to look
    // at the write bit itself.
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);

    // FILE_ATTRIBUTE_NORMAL gives the owner's write bit back and leaves the other permissions as
    // they were; after that the file can be deleted.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

// A device is opened as it is, also where a file would be emptied.
class PosixFullDisk : public PosixFiles, public ::testing::WithParamInterface<DWORD> {};

TEST_P(PosixFullDisk, IsDiskFull)
{
    // On Linux each write to /dev/full fails with ENOSPC, which makes a full disk testable without
    // filling one. The open has to succeed under all three dispositions.
    HANDLE handle = CreateFileA("/dev/full", GENERIC_WRITE, 0, nullptr, GetParam(), 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD moved = 99;
    EXPECT_FALSE(WriteFile(handle, "x", 1, &moved, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(moved, 0u);
    CloseHandle(handle);
}

INSTANTIATE_TEST_SUITE_P(Dispositions, PosixFullDisk,
                         ::testing::Values(DWORD(OPEN_EXISTING), DWORD(CREATE_ALWAYS),
                                           DWORD(TRUNCATE_EXISTING)),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                             // The parameter is a bare number, so its name is chosen here;
                             // googletest allows only letters, digits and underscores in it.
                             return info.param == OPEN_EXISTING   ? std::string("OpenExisting")
                                    : info.param == CREATE_ALWAYS ? std::string("CreateAlways")
                                                                  : std::string("TruncateExisting");
                         });

TEST_F(PosixFiles, CreateNewNeverFollowsALink)
{
    const std::string target = pathOf("target.txt");
    std::ofstream(target) << "precious";
    const std::string link = pathOf("link.txt");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // A link to nothing is the harder case: a create that followed it would find no file and make
    // nowhere.txt.
    ASSERT_EQ(symlink(pathOf("nowhere.txt").c_str(), pathOf("dangling.txt").c_str()), 0);
    EXPECT_EQ(CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // The link itself counts as the existing name, whether or not its target exists.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(CreateFileA(pathOf("dangling.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    struct stat status;
    EXPECT_NE(stat(pathOf("nowhere.txt").c_str(), &status), 0);
    // The target must still hold the 8 bytes of "precious".
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 8);
}

TEST_F(PosixFiles, TimesAreTheFileTimes)
{
    const std::string path = pathOf("times.txt");
    std::ofstream(path) << "hello";
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // 2011-03-04 12:05:09.1234567 UTC.
    const std::uint64_t ticks = (1299240309ULL + 11644473600ULL) * 10000000ULL + 1234567;
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // One tick is 100 ns, so the 1234567 ticks of the fraction must arrive as 123456700 ns, with
    // nothing rounded to microseconds.
    ASSERT_TRUE(SetFileTime(handle, nullptr, &time, &time));
    CloseHandle(handle);
    // Read after the handle is closed, so closing must not disturb the times either.
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_atim.tv_sec, 1299240309);
    EXPECT_EQ(status.st_atim.tv_nsec, 123456700);
    EXPECT_EQ(status.st_mtim.tv_sec, 1299240309);
}

// As Windows has it (Wine is laxer): changing the end or the times of a file
// needs write access.
TEST_F(PosixFiles, EndAndTimesNeedWriteAccess)
{
    const std::string path = pathOf("reader.txt");
    std::ofstream(path) << "hello";
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // A valid time, so the refusal can only come from the missing write access.
    const FILETIME time{0x12345678, 0x01CC0000};
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SetFileTime(reader, nullptr, &time, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Reset, so the second refusal has to report its own error and cannot pass on the first one's.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SetEndOfFile(reader));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(reader);
}

TEST(PosixHandles, UnknownHandlesAreInvalid)
{
    // A value that no open returned. The layer must recognise it as unknown, not use it as an
    // address.
    HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x7777));
    char byte;
    DWORD moved = 0;
    EXPECT_FALSE(ReadFile(bogus, &byte, 1, &moved, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Saves TMPDIR and puts it back, since the environment belongs to the whole process and later
// tests may need the temporary folder. An unset variable is remembered apart from an empty one, so
// it is unset again and not left as "".
class TempFolderVariable : public ::testing::Test {
protected:
    TempFolderVariable()
    {
        const char* old = std::getenv("TMPDIR");
        m_had = old != nullptr;
        // Copied, because the pointer from getenv may not survive the setenv calls in the test.
        if (m_had) m_old = old;
    }
    ~TempFolderVariable() override
    {
        if (m_had) {
            setenv("TMPDIR", m_old.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

    std::string tempPath() const
    {
        // Zeroed, so a call that writes nothing gives an empty string.
        char folder[260] = {0};
        GetTempPathA(sizeof folder, folder);
        return folder;
    }

    bool m_had = false;
    std::string m_old;
};

TEST_F(TempFolderVariable, IsTmpdirOrTmpWithASeparator)
{
    setenv("TMPDIR", "/var/spool", 1);
    EXPECT_EQ(tempPath(), "/var/spool/");
    // A separator already there is not doubled.
    setenv("TMPDIR", "/var/spool/", 1);
    EXPECT_EQ(tempPath(), "/var/spool/");
    // An empty TMPDIR counts as unset; used as it is, it would give "/", the root folder.
    setenv("TMPDIR", "", 1);
    EXPECT_EQ(tempPath(), "/tmp/");
    unsetenv("TMPDIR");
    EXPECT_EQ(tempPath(), "/tmp/");
}

}  // namespace
