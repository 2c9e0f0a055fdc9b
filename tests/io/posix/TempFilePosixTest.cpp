// Linux: a temporary file is private, never follows a link planted at its
// name, and has no name once created, so that nothing is left of it when
// the process ends and a file put at its name later is never taken for it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "FileHelpers.h"
#include "io/DFile.h"
#include "io/Paths.h"
#include "support/ScratchFolder.h"
#include "support/SpillFiles.h"
#include "support/TemporaryFolderSetting.h"

namespace {

constexpr std::int64_t pinnedStamp = 0x1234;

// The address of the file is part of the name, so the result holds only for the DFile object
// passed in, and only while the temporary folder stays the same.
std::string nameAt(const DFile& file, std::int64_t stamp)
{
    char folder[260] = {0};
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + "~~OstrelTemp_L" + hexText(GetCurrentProcessId()) + "_" +
           hexText(reinterpret_cast<std::uintptr_t>(&file)) + hexText(static_cast<std::uint64_t>(stamp)) +
           ".tmp";
}

class TempFilePosix : public ::testing::Test {
protected:
    TempFilePosix()
    {
        setTempNameStampSource([] { return pinnedStamp; });
    }
    // Puts back the default source, which would otherwise stay pinned for later tests.
    ~TempFilePosix() override { setTempNameStampSource(nullptr); }

    ScratchFolder m_temporary{"tempfile-posix"};
    TemporaryFolderSetting m_setting{m_temporary.text()};
};

TEST_F(TempFilePosix, IsPrivateToTheUser)
{
    DFile file;
    ASSERT_EQ(file.createTempFile("L", true), 0);
    const std::vector<HeldSpillFile> held = heldSpillFiles(m_temporary.text());
    ASSERT_EQ(held.size(), 1u);
    struct stat status;
    ASSERT_EQ(stat(held[0].reachableAt.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(TempFilePosix, HasNoNameOnceCreatedSoAFilePutThereLaterStays)
{
    DFile file;
    ASSERT_EQ(file.createTempFile("L", true), 0);
    const std::string name = file.getName();
    EXPECT_FALSE(fileExists(name));
    writeFile(name, "someone else's");
    EXPECT_EQ(file.write("spill", 5), 5);
    file.close();
    EXPECT_EQ(readFile(name), "someone else's");
    unlink(name.c_str());
}

TEST_F(TempFilePosix, PlantedLinkIsNeverFollowed)
{
    ScratchFolder folder("planted-link");
    const std::string target = (folder.path() / "victim.txt").string();
    writeFile(target, "precious");
    DFile file;
    const std::string planted = nameAt(file, pinnedStamp);
    ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0);
    const std::string dangling = nameAt(file, pinnedStamp + 1);
    const std::string missing = (folder.path() / "created-through-link.txt").string();
    // This link's target doesn't exist. A check that follows links would take the name for free,
    // and creating the file through it would make the target.
    ASSERT_EQ(symlink(missing.c_str(), dangling.c_str()), 0);

    ASSERT_EQ(file.createTempFile("L", true), 0);
    // Each link uses up one attempt, so the third stamp, 0x1236, is the first free one.
    EXPECT_EQ(file.getName(), nameAt(file, pinnedStamp + 2));
    EXPECT_EQ(file.write("spill", 5), 5);
    file.close();

    EXPECT_EQ(readFile(target), "precious");
    EXPECT_FALSE(fileExists(missing));
    struct stat status;
    // lstat looks at the link itself, where stat would report on the target.
    EXPECT_EQ(lstat(planted.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    // The links lie in the temporary folder, not in the scratch folder, so the test removes them
    // itself.
    unlink(planted.c_str());
    unlink(dangling.c_str());
}

}  // namespace
