// The file functions as the library uses them; the same cases run against
// Windows (under Wine) and against our POSIX layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Platform.h"
#include "support/ScratchFolder.h"
#include "support/TextBytes.h"

namespace {

// Googletest builds a new fixture for each test, so files written by one test belong to that
// test's own m_folder.
class Files : public ::testing::Test {
protected:
    Files() : m_folder("files") {}

    std::string pathOf(const std::string& name) const { return (m_folder.path() / name).string(); }

    // The temporary stream closes the file at the end of the statement, before a test opens it
    // with a share mode of its own. Binary mode keeps the byte counts exact on Windows too.
    void write(const std::string& name, const std::string& content) const
    {
        std::ofstream(pathOf(name), std::ios::binary) << content;
    }

    // The test owns the handle returned and has to close it; several tests depend on that to
    // release the file's share mode.
    HANDLE open(const std::string& name, DWORD access, DWORD share, DWORD disposition) const
    {
        return CreateFileA(pathOf(name).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    }

    ScratchFolder m_folder;
};

// Gives the low 32 bits of the size, enough for these small files. The record is zeroed first, so
// a failed query yields 0 and not stack contents.
DWORD sizeOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information;
    std::memset(&information, 0, sizeof information);
    EXPECT_TRUE(GetFileInformationByHandle(handle, &information));
    return information.nFileSizeLow;
}

// One way of opening target.txt. With exists set, the file holds five bytes beforehand; error is
// the last error expected on success as well as on failure, and size is compared only when the
// open succeeds.
struct DispositionCase {
    const char* name;
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;
    DWORD size;
};

class FileDisposition : public Files, public ::testing::WithParamInterface<DispositionCase> {};

TEST_P(FileDisposition, OpensCreatesOrTruncates)
{
    const DispositionCase& c = GetParam();
    if (c.exists) write("target.txt", "hello");
    // A value no case expects, so an open that succeeds without setting the last error is noticed.
    SetLastError(12345);
    HANDLE handle = open("target.txt", GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    // Checked before the handle is used, since later calls may change the last error, and also on
    // success: CREATE_ALWAYS and OPEN_ALWAYS report an existing file that way.
    EXPECT_EQ(GetLastError(), c.error);
    ASSERT_EQ(handle != INVALID_HANDLE_VALUE, c.opens);
    if (!c.opens) return;
    EXPECT_EQ(sizeOf(handle), c.size);
    EXPECT_TRUE(CloseHandle(handle));
}

// The size tells emptying from keeping: over the five bytes of "hello", CREATE_ALWAYS and
// OPEN_ALWAYS both succeed with ERROR_ALREADY_EXISTS, but the first leaves 0 bytes and the second
// 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileDisposition,
    ::testing::Values(
        DispositionCase{"CreateNewMissing", CREATE_NEW, false, true, ERROR_SUCCESS, 0},
        DispositionCase{"CreateNewExisting", CREATE_NEW, true, false, ERROR_FILE_EXISTS, 0},
        DispositionCase{"CreateAlwaysMissing", CREATE_ALWAYS, false, true, ERROR_SUCCESS, 0},
        DispositionCase{"CreateAlwaysExisting", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
        DispositionCase{"OpenExistingMissing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
        DispositionCase{"OpenExisting", OPEN_EXISTING, true, true, ERROR_SUCCESS, 5},
        DispositionCase{"OpenAlwaysMissing", OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},
        DispositionCase{"OpenAlwaysExisting", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 5},
        DispositionCase{"TruncateMissing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
        DispositionCase{"TruncateExisting", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0}),
    [](const ::testing::TestParamInfo<DispositionCase>& info) { return info.param.name; });

TEST_F(Files, NamesThatCannotOpen)
{
    SetLastError(ERROR_SUCCESS);
    // The folder is what is missing here, hence a path error and not ERROR_FILE_NOT_FOUND. On
    // POSIX this also needs the backslash to be taken as a separator.
    EXPECT_EQ(open("missing\\file.txt", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A folder exists but cannot be opened as a file without the backup flag, so the answer is
    // access denied and not a missing name.
    EXPECT_EQ(CreateFileA(m_folder.text().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CreateFileW(OSV_WIDE(""), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Files, TransfersNeedTheAccessAsked)
{
    write("data.txt", "hello");
    // Both handles share reads and writes, so the two opens fit each other and the refusals below
    // come from the access of each handle alone.
    HANDLE reader = open("data.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    HANDLE writer = open("data.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    char buffer[8];
    // Starts at 99 to show that a failed transfer sets the count to 0.
    DWORD moved = 99;
    EXPECT_FALSE(ReadFile(writer, buffer, 5, &moved, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(moved, 0u);
    EXPECT_FALSE(WriteFile(reader, "x", 1, &moved, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SetEndOfFile(reader));

    // Asking for 8 bytes of a five-byte file is a short read, not a failure. The next read, at the
    // end, succeeds too and moves 0 bytes, which is how callers recognise the end of the file.
    EXPECT_TRUE(ReadFile(reader, buffer, 8, &moved, nullptr));
    EXPECT_EQ(std::string(buffer, moved), "hello");
    EXPECT_TRUE(ReadFile(reader, buffer, 8, &moved, nullptr));
    EXPECT_EQ(moved, 0u);
    EXPECT_TRUE(CloseHandle(reader));
    EXPECT_TRUE(CloseHandle(writer));
    EXPECT_FALSE(CloseHandle(writer));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Two opens of the same file, the first still held during the second; opens tells whether the
// second is let in.
struct ShareCase {
    const char* name;
    DWORD firstAccess;
    DWORD firstShare;
    DWORD secondAccess;
    DWORD secondShare;
    bool opens;
};

class FileSharing : public Files, public ::testing::WithParamInterface<ShareCase> {};

// The check runs both ways: the second access must be within what the first handle shares, and the
// first access within what the second shares. A writer sharing reads followed by a reader sharing
// only reads fails on the second half, because the reader does not admit the writer already there.
TEST_P(FileSharing, SecondOpenMustFitTheFirst)
{
    const ShareCase& c = GetParam();
    write("shared.txt", "hello");
    HANDLE first = open("shared.txt", c.firstAccess, c.firstShare, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    SetLastError(ERROR_SUCCESS);
    HANDLE second = open("shared.txt", c.secondAccess, c.secondShare, OPEN_EXISTING);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens);
    if (second != INVALID_HANDLE_VALUE) {
        CloseHandle(second);
    } else {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // Closing has to drop the first handle's claim, or the next open, which shares nothing, would
    // still clash with a first reader or writer.
    CloseHandle(first);
    // Once the first is closed, anything goes.
    second = open("shared.txt", c.secondAccess, 0, OPEN_EXISTING);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);
}

constexpr DWORD R = GENERIC_READ;
constexpr DWORD W = GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ;
constexpr DWORD SW = FILE_SHARE_WRITE;

// Access 0 asks for neither reading nor writing and so takes no part in the check: the last two
// cases open although neither side shares anything.
INSTANTIATE_TEST_SUITE_P(Cases, FileSharing,
                         ::testing::Values(ShareCase{"ReadersSharingReads", R, SR, R, SR, true},
                                           ShareCase{"WriterAfterReaderSharingReads", R, SR, W, SR, false},
                                           ShareCase{"WriterAfterReaderSharingWrites", R, SR | SW, W, SR,
                                                     true},
                                           ShareCase{"ReaderNotSharingWithWriter", W, SR, R, SR, false},
                                           ShareCase{"ReaderSharingWithWriter", W, SR, R, SR | SW, true},
                                           ShareCase{"ReaderAfterExclusiveReader", R, 0, R, SR, false},
                                           ShareCase{"ReaderAfterAttributeHandle", 0, 0, R, 0, true},
                                           ShareCase{"AttributeHandleAfterReader", R, 0, 0, 0, true}),
                         [](const ::testing::TestParamInfo<ShareCase>& info) { return info.param.name; });

TEST_F(Files, DeletionOfOpenMissingAndFolders)
{
    write("open.txt", "hello");
    HANDLE handle = open("open.txt", R, SR | SW, OPEN_EXISTING);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // The handle shares reads and writes but not deletion, so the file stays. A bare POSIX unlink
    // would remove it, so the layer has to refuse by itself.
    EXPECT_FALSE(DeleteFileA(pathOf("open.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(handle);
    EXPECT_TRUE(DeleteFileA(pathOf("open.txt").c_str()));
    // Deleting again shows that the file was gone as soon as the call before returned.
    EXPECT_FALSE(DeleteFileA(pathOf("open.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileA(m_folder.text().c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(Files, FilePointerMovesIn64Bits)
{
    write("pointer.txt", "hello");
    HANDLE handle = open("pointer.txt", R, 0, OPEN_EXISTING);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // The high word is both input and output: 1 and 5 together mean offset 4294967301, far past
    // the end of the file, and the upper half of the new position comes back in it.
    LONG high = 1;
    // Not zero, so the ERROR_SUCCESS expected further down must have been set by a call.
    SetLastError(77);
    EXPECT_EQ(SetFilePointer(handle, 5, &high, FILE_BEGIN), 5u);
    EXPECT_EQ(high, 1);
    char buffer[8];
    DWORD moved = 99;
    // Moving past the end is allowed; reading there succeeds with 0 bytes.
    EXPECT_TRUE(ReadFile(handle, buffer, 8, &moved, nullptr));
    EXPECT_EQ(moved, 0u);

    // A low word that looks like the failure value clears the last error.
    high = 0;
    // The offset 4294967295 is valid, yet its low word equals INVALID_SET_FILE_POINTER. Only the
    // last error tells this success from a failure.
    EXPECT_EQ(SetFilePointer(handle, static_cast<LONG>(0xFFFFFFFFu), &high, FILE_BEGIN),
              INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    // High -1 with low -5 is the 64-bit value -5, which lies before the start of the file.
    high = -1;
    EXPECT_EQ(SetFilePointer(handle, -5, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));

    high = 0;
    // The pointer still works after the refused move: from offset 2 of "hello" the rest is "llo".
    EXPECT_EQ(SetFilePointer(handle, 2, &high, FILE_BEGIN), 2u);
    EXPECT_TRUE(ReadFile(handle, buffer, 8, &moved, nullptr));
    EXPECT_EQ(std::string(buffer, moved), "llo");
    CloseHandle(handle);
}

TEST_F(Files, EndOfFileIsThePointer)
{
    write("end.txt", "hello world");
    HANDLE handle = open("end.txt", R | W, 0, OPEN_EXISTING);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    LONG high = 0;
    // SetEndOfFile takes no size; it cuts at the current pointer, here from 11 bytes down to 5.
    SetFilePointer(handle, 5, &high, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(handle));
    EXPECT_EQ(sizeOf(handle), 5u);
    CloseHandle(handle);
}

// Converts seconds since 1970 to ticks since 1601: 11644473600 seconds lie between the two, with
// 10000000 ticks to a second. The added 1234500 ticks are 123450 whole microseconds, so the value
// survives being stored at that precision.
FILETIME fileTimeOf(std::uint64_t unixSeconds)
{
    const std::uint64_t ticks = (unixSeconds + 11644473600ULL) * 10000000ULL + 1234500;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// FILETIME has no comparison of its own. Tests use this inside EXPECT_TRUE, because the templates
// behind EXPECT_EQ would not find an operator declared in this unnamed namespace.
bool operator==(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

TEST_F(Files, TimesAreSetAndReadBack)
{
    write("times.txt", "hello");
    HANDLE handle = open("times.txt", R | W, 0, OPEN_EXISTING);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // The two times differ, so swapping access and write time would be noticed.
    const FILETIME accessed = fileTimeOf(1299240309);
    const FILETIME written = fileTimeOf(1330000000);
    // The null stands for the creation time, which is left alone.
    ASSERT_TRUE(SetFileTime(handle, nullptr, &accessed, &written));
    BY_HANDLE_FILE_INFORMATION information;
    ASSERT_TRUE(GetFileInformationByHandle(handle, &information));
    EXPECT_TRUE(information.ftLastAccessTime == accessed);
    EXPECT_TRUE(information.ftLastWriteTime == written);

    // Only the time given changes.
    const FILETIME later = fileTimeOf(1400000000);
    ASSERT_TRUE(SetFileTime(handle, nullptr, &later, nullptr));
    ASSERT_TRUE(GetFileInformationByHandle(handle, &information));
    EXPECT_TRUE(information.ftLastAccessTime == later);
    EXPECT_TRUE(information.ftLastWriteTime == written);
    CloseHandle(handle);
}

TEST_F(Files, ReadOnlyAttributeComesAndGoes)
{
    write("attributes.txt", "hello");
    const std::string path = pathOf("attributes.txt");
    // Masked, because other attribute bits may be set and may differ between the platforms.
    EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_NE(GetFileAttributesA(m_folder.text().c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);

    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetFileAttributesA(pathOf("missing.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(SetFileAttributesA(pathOf("missing.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(TempPath, EndsInASeparatorAndReportsTheSizeNeeded)
{
    char folder[260];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    ASSERT_GT(length, 0u);
    // The length leaves out the terminating null, while the answer to a buffer that is too small
    // counts it: "/tmp/" would give 5 here and 6 below.
    EXPECT_EQ(length, std::strlen(folder));
    EXPECT_TRUE(folder[length - 1] == '\\' || folder[length - 1] == '/');
    char tiny[1] = {'x'};
    EXPECT_EQ(GetTempPathA(1, tiny), length + 1);
}

TEST(Version, FillsARecordOfItsOwnSizeAndRefusesAnyOther)
{
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof version);
    // One byte short of the record. The size field must be set before the call, as it tells the
    // function which record it was given; a refused record keeps its zeroed platform.
    version.dwOSVersionInfoSize = sizeof version - 1;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetVersionExA(&version));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(version.dwPlatformId, 0u);

    // The platform check accepts the NT family from version 5.
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExA(&version));
    EXPECT_EQ(version.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_GE(version.dwMajorVersion, 5u);
}

}  // namespace
