#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "io/DFile.h"
#include "io/Paths.h"
#include "FileHelpers.h"
#include "support/ScratchFolder.h"

namespace {

class DFileTest : public ::testing::Test {
protected:
    DFileTest() : m_folder("dfile") {}

    // Only builds the path and creates nothing, so a test can also ask for a file that does not
    // exist.
    std::string pathOf(const std::string& name) const { return (m_folder.path() / name).string(); }

    ScratchFolder m_folder;
};

TEST_F(DFileTest, ReadsPastTheEndAsZeros)
{
    const std::string path = pathOf("hundred.bin");
    writeFile(path, hundredBytes());
    DFile file;
    ASSERT_EQ(file.open(path.c_str(), 0x001), 0);
    EXPECT_EQ(file.getLength(), 100);
    ASSERT_EQ(file.seek(90), 0);

    unsigned char buffer[100];
    // Filled with something other than zero, so that any zeros found later must come from the
    // read.
    std::memset(buffer, 0xAA, sizeof buffer);
    // Each byte of the file equals its offset, so the ten bytes from 90 on are 90 to 99. The other
    // 90 asked for lie past the end: they come as zeros and are not counted.
    EXPECT_EQ(file.read(buffer, 100), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(buffer[i], 90 + i) << i;
    for (int i = 10; i < 100; ++i) EXPECT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(file.getPosition(), 100);

    std::memset(buffer, 0xAA, sizeof buffer);
    // Starting at the end there is nothing to count, so the result is -1, but the whole buffer is
    // still zeroed.
    EXPECT_EQ(file.read(buffer, 100), -1);
    for (unsigned char byte : buffer) EXPECT_EQ(byte, 0);
}

TEST_F(DFileTest, NotReadableGivesZerosAndNotWritableRefuses)
{
    const std::string path = pathOf("modes.bin");
    writeFile(path, hundredBytes());
    DFile file;
    ASSERT_EQ(file.open(path.c_str(), 0x002), 0);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(file.read(buffer, 8), -1);
    EXPECT_EQ(std::string(buffer, 8), std::string(8, '\0'));

    ASSERT_EQ(file.open(path.c_str(), 0x001), 0);
    // The file is open for reading only, so both calls return -1 and the content stays as it was.
    EXPECT_EQ(file.write("abc", 3), -1);
    EXPECT_EQ(file.setLength(0), -1);
    file.close();
    EXPECT_EQ(readFile(path), hundredBytes());
}

TEST_F(DFileTest, SizeFollowsWritesBeyondTheEnd)
{
    const std::string path = pathOf("grow.bin");
    writeFile(path, hundredBytes());
    DFile file;
    ASSERT_EQ(file.open(path.c_str(), 0x003), 0);
    // This write lies inside the file, so the position moves and the length stays 100. The one at
    // 100 lengthens the file to 110.
    EXPECT_EQ(file.write("0123456789", 10), 10);
    EXPECT_EQ(file.getLength(), 100);
    EXPECT_EQ(file.getPosition(), 10);
    ASSERT_EQ(file.seek(100), 0);
    EXPECT_EQ(file.write("abcdefghij", 10), 10);
    EXPECT_EQ(file.getLength(), 110);
    file.close();
    EXPECT_EQ(readFile(path), "0123456789" + hundredBytes().substr(10) + "abcdefghij");
}

TEST_F(DFileTest, SetLengthCutsTheFileAndABadLengthLeavesIt)
{
    const std::string path = pathOf("cut.bin");
    writeFile(path, hundredBytes());
    DFile file;
    ASSERT_EQ(file.open(path.c_str(), 0x003), 0);
    EXPECT_EQ(file.setLength(40), 0);
    EXPECT_EQ(file.getLength(), 40);
    ASSERT_EQ(file.seek(10), 0);
    // The pointer cannot go to a negative length: nothing is cut at 10.
    EXPECT_EQ(file.setLength(-1), -1);
    EXPECT_EQ(file.lastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(file.getLength(), 40);
    file.close();
    EXPECT_EQ(readFile(path), hundredBytes().substr(0, 40));
}

struct DispositionCase {
    const char* name;
    std::int32_t flags;
    bool exists;
    std::int32_t result;
    // Compared only where result is not 0; rows that succeed just carry a 0 here.
    DWORD error;
    // Content afterwards; null: no file.
    const char* content;
};

// DFileTest already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class DFileDisposition : public DFileTest, public ::testing::WithParamInterface<DispositionCase> {};

TEST_P(DFileDisposition, FollowsTheCreateAndTruncateFlags)
{
    const DispositionCase& c = GetParam();
    const std::string path = pathOf("target.txt");
    if (c.exists) writeFile(path, "hello");
    DFile file;
    EXPECT_EQ(file.open(path.c_str(), c.flags), c.result);
    EXPECT_EQ(file.isOpen(), c.result == 0);
    if (c.result != 0) {
        EXPECT_EQ(file.lastError(), c.error);
    }
    // Closed before the content is read, since a file opened with 0x006 lets no one else read it.
    file.close();
    EXPECT_EQ(fileExists(path), c.content != nullptr);
    if (c.content != nullptr) {
        EXPECT_EQ(readFile(path), c.content);
    }
}

// The rows show the flags at work: 0x004 creates a missing file but only together with 0x002, so
// 0x005 still reports it as not found. 0x020 empties an existing file and creates nothing by
// itself, so 0x022 fails on a missing one. Without 0x020 an existing file keeps its "hello".
INSTANTIATE_TEST_SUITE_P(
    Cases, DFileDisposition,
    ::testing::Values(DispositionCase{"ReadMissing", 0x001, false, -1, ERROR_FILE_NOT_FOUND, nullptr},
                      DispositionCase{"ReadExisting", 0x001, true, 0, 0, "hello"},
                      DispositionCase{"WriteMissing", 0x002, false, -1, ERROR_FILE_NOT_FOUND, nullptr},
                      DispositionCase{"CreateMissing", 0x006, false, 0, 0, ""},
                      DispositionCase{"CreateKeepsExisting", 0x006, true, 0, 0, "hello"},
                      DispositionCase{"TruncateWithoutCreateMissing", 0x022, false, -1, ERROR_FILE_NOT_FOUND,
                                      nullptr},
                      DispositionCase{"TruncateWithoutCreateExisting", 0x022, true, 0, 0, ""},
                      DispositionCase{"TruncateAndCreateMissing", 0x026, false, 0, 0, ""},
                      DispositionCase{"TruncateAndCreateExisting", 0x026, true, 0, 0, ""},
                      DispositionCase{"CreateNeedsWrite", 0x005, false, -1, ERROR_FILE_NOT_FOUND, nullptr}),
    [](const ::testing::TestParamInfo<DispositionCase>& info) { return info.param.name; });

TEST_F(DFileTest, MissingFolderIsPathNotFound)
{
    const std::string path = pathOf("missing") + "\\file.txt";
    DFile file;
    // The create flag makes the file but not the folder above it. The error therefore differs from
    // that of a missing file, and the name is kept although the open failed.
    EXPECT_EQ(file.open(path.c_str(), 0x026), -1);
    EXPECT_EQ(file.lastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_STREQ(file.getName(), path.c_str());
}

// For one flags value, the mode, access and share values that DFile must derive from it.
struct ModeCase {
    const char* name;
    std::int32_t flags;
    std::uint32_t mode;
    DWORD access;
    DWORD share;
};

class DFileMode : public DFileTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DFileMode, DerivesAccessAndSharing)
{
    const ModeCase& c = GetParam();
    const std::string path = pathOf("mode.txt");
    writeFile(path, "hello");
    DFile file;
    ASSERT_EQ(file.open(path.c_str(), c.flags), 0);
    EXPECT_EQ(file.mode(), c.mode);
    EXPECT_EQ(file.desiredAccess(), c.access);
    EXPECT_EQ(file.shareMode(), c.share);
    EXPECT_EQ(file.openFlags(), c.flags);
    file.close();
    // The flags go back to 0 with the close, while the name stays, as another test shows.
    EXPECT_EQ(file.openFlags(), 0);

    DFile attached;
    // The mode comes from the flags alone, so even an invalid handle gives the same values as a
    // real open.
    attached.attach(INVALID_HANDLE_VALUE, c.flags, false);
    EXPECT_EQ(attached.mode(), c.mode);
    EXPECT_EQ(attached.openFlags(), c.flags);
}

// A plain reader lets others read, while 0x003 shares nothing unless bits are added: 0x080 lets
// others read, 0x040 lets them write. 0x400 depends on the access: with 0x001 it shares reading
// and writing, with 0x406 or 0x426 only reading.
INSTANTIATE_TEST_SUITE_P(
    Cases, DFileMode,
    ::testing::Values(ModeCase{"ReadOnlySharesReading", 0x001, 0x088, GENERIC_READ, FILE_SHARE_READ},
                      ModeCase{"ReadWriteSharesNothing", 0x003, 0x018, GENERIC_READ | GENERIC_WRITE, 0},
                      ModeCase{"TemporaryFile", 0x0A7, 0x0F8, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ},
                      ModeCase{"LogAppend", 0x406, 0x0B0, GENERIC_WRITE, FILE_SHARE_READ},
                      ModeCase{"LogTruncate", 0x426, 0x0F0, GENERIC_WRITE, FILE_SHARE_READ},
                      ModeCase{"SharedReader", 0x401, 0x188, GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE},
                      ModeCase{"WriterSharingWrites", 0x042, 0x110, GENERIC_WRITE, FILE_SHARE_WRITE},
                      ModeCase{"KeepAccessTime", 0x101, 0x288, GENERIC_READ, FILE_SHARE_READ}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

TEST_F(DFileTest, ReadOnlyOpenLetsOthersReadButNotWrite)
{
    const std::string path = pathOf("shared.txt");
    writeFile(path, "hello");
    DFile file;
    ASSERT_EQ(file.open(path.c_str(), 0x001), 0);

    DFile reader;
    EXPECT_EQ(reader.open(path.c_str(), 0x001), 0);
    DFile writer;
    // The first file shares reading only, so a request that includes writing is refused while the
    // second reader gets in.
    EXPECT_EQ(writer.open(path.c_str(), 0x003), -1);
    EXPECT_EQ(writer.lastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    DFile exclusive;
    ASSERT_EQ(exclusive.open(pathOf("alone.txt").c_str(), 0x006), 0);
    // Opened with 0x006, the file shares nothing, so even a reader is kept out.
    EXPECT_EQ(reader.open(pathOf("alone.txt").c_str(), 0x001), -1);
    EXPECT_EQ(reader.lastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

TEST_F(DFileTest, OpeningAgainLetsTheOldFileGo)
{
    const std::string first = pathOf("first.txt");
    const std::string second = pathOf("second.txt");
    writeFile(first, "one");
    writeFile(second, "two");
    DFile file;
    ASSERT_EQ(file.open(first.c_str(), 0x003), 0);
    ASSERT_EQ(file.open(second.c_str(), 0x001), 0);
    EXPECT_STREQ(file.getName(), second.c_str());
    EXPECT_EQ(file.getLength(), 3);

    DFile other;
    // The first file was opened with 0x003, which shares nothing. This open can succeed only if
    // the second open really closed that handle.
    EXPECT_EQ(other.open(first.c_str(), 0x003), 0);
    file.close();
    EXPECT_STREQ(file.getName(), second.c_str());
}

TEST_F(DFileTest, AttachedHandleStaysOpenUnlessOwned)
{
    const std::string path = pathOf("attached.bin");
    writeFile(path, hundredBytes());
    HANDLE handle =
        createFileLong(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    {
        DFile file;
        file.attach(handle, 0x001, false);
        EXPECT_TRUE(file.isOpen());
        EXPECT_EQ(file.getLength(), 100);
        char buffer[4];
        EXPECT_EQ(file.read(buffer, 4), 4);
        EXPECT_EQ(std::string(buffer, 4), hundredBytes().substr(0, 4));
        // The handle is not owned, so close only lets go of it and the handle stays usable below.
        file.close();
        EXPECT_FALSE(file.isOpen());
    }
    char byte = 'x';
    DWORD read = 0;
    // The raw handle continues where DFile left it: four bytes are read, so the next one is at
    // offset 4 and has the value 4.
    EXPECT_TRUE(ReadFile(handle, &byte, 1, &read, nullptr));
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(byte, 4);

    DFile owner;
    owner.attach(handle, 0x001, true);
    owner.close();
    // The error code is cleared first, so that the code checked below must come from CloseHandle.
    // Its failure shows that the owner had already closed the handle.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CloseHandle(handle));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Closing deletes nothing by name: the name may be another file's by then,
// even one that looks like a temporary file of the library's.
TEST_F(DFileTest, CloseDeletesNoFileByName)
{
    const std::string path = pathOf("~~OstrelTemp_x.tmp");
    writeFile(path, "data");
    DFile file;
    ASSERT_EQ(file.open(path.c_str(), 0x003), 0);
    EXPECT_FALSE(file.deleteOnClose());
    file.close();
    EXPECT_EQ(readFile(path), "data");
}

// Last access as GetFileInformationByHandle sees it, through a handle that
// neither reads nor writes.
std::uint64_t lastAccessOf(const std::string& path)
{
    HANDLE handle = createFileLong(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION information;
    // Cleared so that a failed query gives a time of zero and not leftover stack contents.
    std::memset(&information, 0, sizeof information);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(GetFileInformationByHandle(handle, &information));
    CloseHandle(handle);
    return ticksOf(information.ftLastAccessTime);
}

// Stands in for a reader that touched the file: a new last-access time.
void touchAccessTime(const std::string& path, const FILETIME& time)
{
    const DWORD attributes = getAttributesLong(path.c_str());
    // A read-only file cannot be opened for writing, so the attribute is lifted for the moment and
    // put back at the end.
    setAttributesLong(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE handle = createFileLong(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // The null arguments leave creation and last-write time as they are; only the access time
    // changes.
    EXPECT_TRUE(SetFileTime(handle, nullptr, &time, nullptr));
    CloseHandle(handle);
    setAttributesLong(path.c_str(), attributes);
}

// The parameter tells whether the file carries the read-only attribute.
class DFileAccessTime : public DFileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DFileAccessTime, IsRestoredAtClose)
{
    const bool readOnly = GetParam();
    const std::string path = pathOf("kept.txt");
    writeFile(path, "hello");
    const FILETIME before = fileTimeOf(1299240309);  // 2011-03-04 12:05:09
    touchAccessTime(path, before);
    if (readOnly) {
        ASSERT_TRUE(setAttributesLong(path.c_str(), FILE_ATTRIBUTE_READONLY));
    }

    DFile file;
    // Others may read and write while it is open: the touch below needs that.
    ASSERT_EQ(file.open(path.c_str(), 0x1C1), 0);
    // The time is noted when the file is opened, before any read can change it; this is the value
    // that close puts back.
    EXPECT_EQ(ticksOf(file.lastAccess()), ticksOf(before));
    char buffer[5];
    EXPECT_EQ(file.read(buffer, 5), 5);
    touchAccessTime(path, fileTimeOf(1330000000));
    // Without a changed time the check after close would pass even if nothing had been restored.
    ASSERT_NE(lastAccessOf(path), ticksOf(before));
    file.close();

    EXPECT_EQ(lastAccessOf(path), ticksOf(before));
    const DWORD attributes = getAttributesLong(path.c_str());
    // Restoring the time must not cost the file its read-only attribute, nor give one to a file
    // that had none.
    EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) != 0, readOnly);
    // Windows refuses to delete a read-only file, so the attribute is removed before the folder is
    // cleared away.
    setAttributesLong(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(Cases, DFileAccessTime, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ReadOnly" : "Writable";
                         });

TEST_F(DFileTest, HandleInfoGivesTheTimes)
{
    const std::string path = pathOf("times.txt");
    writeFile(path, "hello");
    // Opened without sharing, so this handle has to be closed before DFile can open the file.
    HANDLE handle = createFileLong(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const FILETIME written = fileTimeOf(1299240309);
    ASSERT_TRUE(SetFileTime(handle, nullptr, nullptr, &written));
    CloseHandle(handle);

    DFile file;
    ASSERT_EQ(file.open(path.c_str(), 0x001), 0);
    // The record is packed: its fields are read by value.
    const FileDateTime& modified = file.modified();
    // 1299240309 seconds after the start of 1970 is 12:05:09 in UTC, and that hour is expected
    // here, with no shift to local time.
    EXPECT_EQ(int{modified.year}, 2011);
    EXPECT_EQ(int{modified.month}, 3);
    EXPECT_EQ(int{modified.day}, 4);
    EXPECT_EQ(int{modified.hour}, 12);
    EXPECT_EQ(int{modified.minute}, 5);
    EXPECT_EQ(int{modified.second}, 9);
    // The creation time is whatever the clock said when the test ran, so only a plausible year can
    // be checked.
    EXPECT_GE(int{file.created().year}, 1970);
}

}  // namespace
