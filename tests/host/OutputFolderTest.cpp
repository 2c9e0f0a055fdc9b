// The output folder's operations on each system: folders made and entered
// below the root, files under fresh temporary names put in place or
// removed, the stamp of a final name, and the temporary names themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "host/OutputFolder.h"
#include "host/OutputPlace.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().u8string());
    return names;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// With every new file named, and with nameless ones where the system has them.
class OutputFolderOperations : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        OutputFolder::nameEveryFile(GetParam());
        std::string reason;
        ASSERT_TRUE(m_root.openRoot(m_folder.path().u8string(), reason)) << reason;
    }
    void TearDown() override { OutputFolder::nameEveryFile(false); }

    // The temporary names in the folder now.
    std::set<std::string> temporaryNames() const
    {
        std::set<std::string> names;
        for (const std::string& name : namesIn(m_folder.path())) {
            const std::string ending = ".osvconvert-part";
            if (name.size() > ending.size() &&
                name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                names.insert(name);
        }
        return names;
    }

    ScratchFolder m_folder{"output-folder"};
    OutputFolder m_root;
};

TEST_P(OutputFolderOperations, AFileIsInPlaceOnlyOnceCommitted)
{
    std::string reason;
    std::ofstream(m_folder.path() / "a.html", std::ios::binary) << "an earlier output, longer than the new";
    {
        OutputFile file;
        ASSERT_TRUE(m_root.create("a.html", file, reason)) << reason;
        ASSERT_TRUE(file.write("new text", 8, reason)) << reason;
        // Beside the final name, under a hidden name of its own, or none.
        const std::set<std::string> temporary = temporaryNames();
        EXPECT_EQ(namesIn(m_folder.path()).size(), 1 + temporary.size());
        if (GetParam()) {
            ASSERT_EQ(temporary.size(), 1u);
            const std::string name = *temporary.begin();
            EXPECT_EQ(name.rfind(".a.html.", 0), 0u) << name;
            EXPECT_EQ(name.size(),
                      std::string(".a.html.").size() + 16 + std::string(".osvconvert-part").size());
        }
        EXPECT_EQ(readFile(m_folder.path() / "a.html"), "an earlier output, longer than the new");
        ASSERT_TRUE(file.commit("a.html", reason)) << reason;
    }
    EXPECT_EQ(namesIn(m_folder.path()), std::set<std::string>{"a.html"});
    EXPECT_EQ(readFile(m_folder.path() / "a.html"), "new text");

    {
        OutputFile abandoned;
        ASSERT_TRUE(m_root.create("b.html", abandoned, reason)) << reason;
        ASSERT_TRUE(abandoned.write("lost", 4, reason));
    }
    EXPECT_EQ(namesIn(m_folder.path()), std::set<std::string>{"a.html"});
}

TEST_P(OutputFolderOperations, FoldersAreMadeOnlyWhenAsked)
{
    std::string reason;
    OutputPlace place(m_root);
    EXPECT_EQ(place.enter("x/y", false, reason), nullptr);
    EXPECT_FALSE(fs::exists(m_folder.path() / "x"));
    const OutputFolder* folder = place.enter("x/y", true, reason);
    ASSERT_NE(folder, nullptr) << reason;
    EXPECT_TRUE(fs::is_directory(m_folder.path() / "x" / "y"));
    EXPECT_EQ(folder->path(), (m_folder.path() / "x" / "y").u8string());
    EXPECT_EQ(place.enter("", false, reason), &m_root);

    std::ofstream(m_folder.path() / "file", std::ios::binary) << "not a folder";
    EXPECT_EQ(place.enter("file/z", true, reason), nullptr);
    EXPECT_EQ(reason, "cannot create the folder " + (m_folder.path() / "file").u8string() + ": not a folder");
}

TEST_P(OutputFolderOperations, StampsAndRemovalsTakeFilesOnly)
{
    std::string reason;
    std::ofstream(m_folder.path() / "out.txt", std::ios::binary) << "12345";
    fs::create_directory(m_folder.path() / "folder.txt");
    std::int64_t written = 0;
    std::uint64_t size = 0;
    EXPECT_TRUE(m_root.fileStamp("out.txt", written, size));
    EXPECT_EQ(size, 5u);
    EXPECT_GT(written, 0);
    EXPECT_FALSE(m_root.fileStamp("folder.txt", written, size));
    EXPECT_FALSE(m_root.fileStamp("missing.txt", written, size));
    EXPECT_TRUE(m_root.remove("out.txt"));
    EXPECT_TRUE(m_root.remove("missing.txt"));
    EXPECT_FALSE(m_root.remove("folder.txt"));
    EXPECT_EQ(namesIn(m_folder.path()), std::set<std::string>{"folder.txt"});
}

INSTANTIATE_TEST_SUITE_P(Files, OutputFolderOperations, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Named" : "NamelessWhereTheSystemCan");
                         });

TEST(NamedOutputFiles, TemporaryNamesDoNotRepeat)
{
    ScratchFolder folder("output-folder-names");
    OutputFolder::nameEveryFile(true);
    OutputFolder root;
    std::string reason;
    ASSERT_TRUE(root.openRoot(folder.path().u8string(), reason)) << reason;
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        OutputFile file;
        ASSERT_TRUE(root.create("same.txt", file, reason)) << reason;
        for (const std::string& name : namesIn(folder.path()))
            if (name != "same.txt") seen.insert(name);
        ASSERT_TRUE(file.commit("same.txt", reason)) << reason;
    }
    OutputFolder::nameEveryFile(false);
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"same.txt"});
}

TEST(TemporaryOutputName, KeepsAFormOfTheNameThatFitsEverySystem)
{
    EXPECT_EQ(temporaryOutputName("a.cks.html", 0x0123456789abcdefu),
              ".a.cks.html.0123456789abcdef.osvconvert-part");
    // Cut before a UTF-8 character that would not fit whole.
    const std::string longName = std::string(199, 'x') + "\xC3\xA9" + std::string(100, 'y');
    EXPECT_EQ(temporaryOutputName(longName, 1),
              "." + std::string(199, 'x') + ".0000000000000001.osvconvert-part");
    EXPECT_EQ(temporaryOutputName(std::string(300, 'z'), 2).size(), 1 + 200 + 1 + 16 + 16u);
}

}  // namespace
