// The engine's input record over a document file and its callbacks.
#include <gtest/gtest.h>

#include <string>

#include "host/EngineFileStream.h"
#include "host/TextOutput.h"
#include "support/ScratchFolder.h"

namespace {

class EngineFile : public ::testing::Test {
protected:
    EngineFile() : m_folder("engine-file") {}

    // name and the path returned: UTF-8, as the engine's records hold them.
    std::string write(const std::string& name, const std::string& content) const
    {
        const std::string path = m_folder.text() + "/" + name;
        TextOutput file;
        EXPECT_TRUE(file.create(path) && file.write(content)) << file.error();
        return path;
    }

    // Whether the file system takes the name at all: Wine without a UTF-8
    // locale cannot spell non-ASCII names on the disk.
    bool canCreate(const std::string& name) const
    {
        TextOutput file;
        return file.create(m_folder.text() + "/" + name);
    }

    ScratchFolder m_folder;
};

FileDateTime modificationTime(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION information;
    EXPECT_TRUE(GetFileInformationByHandle(file, &information));
    CloseHandle(file);
    FileDateTime time{};
    EXPECT_TRUE(time.setFromFileTime(information.ftLastWriteTime));
    return time;
}

bool sameTime(const FileDateTime& a, const FileDateTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

TEST_F(EngineFile, FillsTheRecordForTheFile)
{
    const std::string path = write("report.txt", "0123456789");
    EngineFileStream stream;
    ASSERT_TRUE(stream.open(path)) << stream.error();
    const InputStreamRecord& record = stream.record();
    EXPECT_EQ(std::string(record.fileName), path);
    EXPECT_EQ(record.temporaryName, nullptr);
    EXPECT_EQ(record.secondName, nullptr);
    EXPECT_EQ(record.size32, 10);
    EXPECT_EQ(record.size64, 10);
    EXPECT_EQ(stream.size(), 10);
    EXPECT_EQ(record.sizeField, 216);
    EXPECT_EQ(record.flags, 0u);
    EXPECT_EQ(record.close, nullptr);
    const FileDateTime expected = modificationTime(path);
    EXPECT_GE(expected.year, 2020);
    EXPECT_TRUE(sameTime(record.firstTime, expected));
    EXPECT_TRUE(sameTime(record.secondTime, expected));
}

TEST_F(EngineFile, ReadsFromWhereTheSeeksPointAndReportsProgress)
{
    EngineFileStream stream;
    ASSERT_TRUE(stream.open(write("doc.txt", "abcdefghij")));
    const InputStreamRecord& record = stream.record();
    char buffer[16] = {};
    EXPECT_EQ(record.progress(record.userData, 1000), 0);
    EXPECT_EQ(record.read(record.userData, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(record.progress(record.userData, 1000), 400);
    record.seek64(record.userData, 7);
    EXPECT_EQ(record.read(record.userData, buffer, 16), 3);
    EXPECT_EQ(std::string(buffer, 3), "hij");
    EXPECT_EQ(record.progress(record.userData, 100), 100);
    EXPECT_EQ(record.read(record.userData, buffer, 16), 0);
    record.seek(record.userData, 2);
    EXPECT_EQ(record.read(record.userData, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "cd");
    EXPECT_EQ(record.read(record.userData, buffer, 0), 0);
}

TEST_F(EngineFile, AnEmptyFileHasNoProgressToReport)
{
    EngineFileStream stream;
    ASSERT_TRUE(stream.open(write("empty.txt", "")));
    char buffer[4];
    EXPECT_EQ(stream.record().size64, 0);
    EXPECT_EQ(stream.record().read(stream.record().userData, buffer, 4), 0);
    EXPECT_EQ(stream.record().progress(stream.record().userData, 1000), 0);
}

TEST_F(EngineFile, NonAsciiNamesOpen)
{
    if (!canCreate("d\xC3\xA9j\xC3\xA0 vu.txt")) GTEST_SKIP() << "no non-ASCII file names here";
    const std::string path = write("d\xC3\xA9j\xC3\xA0 vu.txt", "x");
    EngineFileStream stream;
    ASSERT_TRUE(stream.open(path)) << stream.error();
    EXPECT_EQ(std::string(stream.record().fileName), path);
}

TEST_F(EngineFile, SaysWhyAFileCannotBeRead)
{
    EngineFileStream stream;
    const std::string missing = (m_folder.path() / "missing.txt").string();
    EXPECT_FALSE(stream.open(missing));
    EXPECT_EQ(stream.error(), "cannot read " + missing + ": no such file");
    EXPECT_FALSE(stream.open(m_folder.text()));
    EXPECT_EQ(stream.error(), "cannot read " + m_folder.text() + ": access denied (or a folder)");
}

}  // namespace
