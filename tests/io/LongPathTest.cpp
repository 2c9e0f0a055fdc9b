/*
 * Takes one file with a 300-unit path through its life: created and written through DFile,
 * reopened and read, then looked up and deleted with the functions of Paths. Each step relies on
 * the file left by the one before.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/DFile.h"
#include "io/Paths.h"
#include "support/ScratchFolder.h"

namespace {

constexpr std::size_t longUnits = 300;

// A file whose path is 300 UTF-16 units long (all ASCII), in folders short
// enough to be made without the long form.
TEST(LongPath, FileOf300UnitsOpensWritesReadsAndDeletes)
{
    ScratchFolder folder("long-path");
    std::string directory = folder.text();
    const std::size_t folderUnits = 200;
    // Keeps the unsigned subtraction below from wrapping when the scratch folder's own path is
    // already long.
    ASSERT_LT(directory.size() + 2, folderUnits);
    // The 1 is the separator: a scratch path of 40 units gets 159 "d", and 40 + 1 + 159 = 200.
    directory = (folder.path() / std::string(folderUnits - directory.size() - 1, 'd')).string();
    ASSERT_EQ(directory.size(), folderUnits);
    std::filesystem::create_directories(directory);

    const std::string path =
        (std::filesystem::path(directory) / std::string(longUnits - folderUnits - 1, 'f')).string();
    ASSERT_EQ(path.size(), longUnits);

    DFile file;
    ASSERT_EQ(file.open(path.c_str(), 0x026), 0) << file.lastError();
    EXPECT_EQ(file.write("far away", 8), 8);
    file.close();

    ASSERT_EQ(file.open(path.c_str(), 0x001), 0) << file.lastError();
    EXPECT_EQ(file.getLength(), 8);
    char buffer[8];
    EXPECT_EQ(file.read(buffer, 8), 8);
    EXPECT_EQ(std::string(buffer, 8), "far away");
    file.close();

    EXPECT_NE(getAttributesLong(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(deleteFileLong(path.c_str()));
    // Clears the error left by earlier calls, so that the code checked below must come from the
    // failed lookup.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(getAttributesLong(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
