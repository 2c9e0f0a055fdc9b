#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "FileHelpers.h"
#include "io/DFile.h"
#include "io/Paths.h"
#include "support/ScratchFolder.h"
#include "support/SpillFiles.h"
#include "support/TemporaryFolderSetting.h"

namespace {

constexpr std::int64_t pinnedStamp = 0x2540BE3FF;  // 99999 * 100000 + 99999

std::string tempFolder()
{
    char folder[260] = {0};
    GetTempPathA(sizeof folder, folder);
    return folder;
}

// The name the file gets at a given attempt, built from its parts.
std::string expectedName(const DFile& file, const char* tag, std::int64_t stamp)
{
    return tempFolder() + "~~OstrelTemp_" + tag + hexText(GetCurrentProcessId()) + "_" +
           hexText(reinterpret_cast<std::uintptr_t>(&file)) + hexText(static_cast<std::uint64_t>(stamp)) +
           ".tmp";
}

class TempFile : public ::testing::Test {
protected:
    TempFile()
    {
        setTempNameStampSource([] { return pinnedStamp; });
    }
    // The source outlives the test object, so it is reset here; otherwise the pinned stamp would
    // reach the clock test below.
    ~TempFile() override { setTempNameStampSource(nullptr); }

    // A folder of the test's own: the held files there are this test's.
    ScratchFolder m_folder{"tempfile"};
    TemporaryFolderSetting m_setting{m_folder.text()};
};

TEST_F(TempFile, IsNamedFromPrefixTagProcessObjectAndStamp)
{
    DFile file;
    ASSERT_EQ(file.createTempFile("CTOSCVT", true), 0);
    const std::string name = expectedName(file, "CTOSCVT", pinnedStamp);
    EXPECT_EQ(file.getName(), name);
    EXPECT_EQ(file.openFlags(), 0x0A7);
    EXPECT_EQ(file.mode(), 0x0F8u);
    EXPECT_EQ(file.shareMode(), static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_DELETE));
    EXPECT_TRUE(file.deleteOnClose());
}

// Read back through the handle it was written with; the system removes it
// with that handle.
TEST_F(TempFile, IsReadBackThroughItsHandleAndGoesWithIt)
{
    DFile file;
    ASSERT_EQ(file.createTempFile("CTOSCVT", true), 0);
    EXPECT_EQ(file.write("spill", 5), 5);
    char back[5] = {};
    ASSERT_EQ(file.seek(0), 0);
    EXPECT_EQ(file.read(back, 5), 5);
    EXPECT_EQ(std::string(back, 5), "spill");
    const std::vector<HeldSpillFile> held = heldSpillFiles(tempFolder());
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].name, file.getName());
    EXPECT_EQ(heldSpillFileBytes(held[0]), "spill");
    file.close();
    EXPECT_TRUE(heldSpillFiles(tempFolder()).empty());
    EXPECT_TRUE(spillFilesOnDisk(tempFolder()).empty());
}

TEST_F(TempFile, StaysWhenNotDeletedOnClose)
{
    std::string name;
    {
        DFile file;
        ASSERT_EQ(file.createTempFile(nullptr, false), 0);
        name = expectedName(file, "", pinnedStamp);
        EXPECT_EQ(file.getName(), name);
    }
    EXPECT_TRUE(fileExists(name));
    EXPECT_TRUE(deleteFileLong(name.c_str()));
}

TEST_F(TempFile, TakenNameIsLeftAloneAndTheNextOneUsed)
{
    DFile file;
    const std::string taken = expectedName(file, "CTOSCVT", pinnedStamp);
    writeFile(taken, "someone else's");
    ASSERT_EQ(file.createTempFile("CTOSCVT", true), 0);
    EXPECT_EQ(file.getName(), expectedName(file, "CTOSCVT", pinnedStamp + 1));
    file.close();
    EXPECT_EQ(readFile(taken), "someone else's");
    EXPECT_TRUE(deleteFileLong(taken.c_str()));
}

TEST_F(TempFile, FailsWhenEveryNameIsTakenAndDeletesNothing)
{
    std::vector<std::string> taken;
    {
        DFile file;
        // Takes the stamps from pinnedStamp to pinnedStamp + 7. Each taken name moves the stamp on
        // by one, and with these eight gone createTempFile gives up.
        for (int attempt = 0; attempt < 8; ++attempt) {
            taken.push_back(expectedName(file, "T", pinnedStamp + attempt));
            writeFile(taken.back(), "kept");
        }
        EXPECT_EQ(file.createTempFile("T", true), -1);
        EXPECT_EQ(file.lastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
        EXPECT_FALSE(file.isOpen());
    }
    // Checked after the DFile is destroyed: although deletion on close was asked for, it must not
    // touch files the object didn't create.
    for (const std::string& name : taken) {
        EXPECT_EQ(readFile(name), "kept") << name;
        deleteFileLong(name.c_str());
    }
}

TEST(TempFileClock, StampComesFromTimeAndClock)
{
    DFile file;
    ASSERT_EQ(file.createTempFile("CTOSCVT", true), 0);
    // The stamp 0 adds the single digit "0", so cutting five characters leaves all that comes
    // before the real stamp.
    const std::string prefix = expectedName(file, "CTOSCVT", 0);
    const std::string name = file.getName();
    const std::string head = prefix.substr(0, prefix.size() - 5);  // without "0.tmp"
    ASSERT_EQ(name.compare(0, head.size(), head), 0) << name;
    const std::string stamp = name.substr(head.size(), name.size() - head.size() - 4);
    EXPECT_TRUE(std::regex_match(stamp, std::regex("[0-9a-f]+"))) << stamp;
    // The pinned stamp, 9999999999, is also the largest the clock source may give.
    EXPECT_LE(std::stoull(stamp, nullptr, 16), static_cast<unsigned long long>(pinnedStamp));
}

}  // namespace
