/*
 * Checks the path functions: the wide and ANSI forms of a path, joining, reading and replacing
 * extensions, and building a path in the temporary folder. Four tables of cases each feed one
 * parameterized test, which calls its function for a row and compares the result with the row's
 * expected text. Single tests cover what a table row doesn't express, such as a null path, a
 * failing allocation or a file that is really opened. The tests share no state; each builds its
 * own strings.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "io/Paths.h"
#include "support/FailingHeap.h"
#include "support/ScratchFolder.h"
#include "support/TextBytes.h"
#include "text/DFilename.h"

namespace {

// Widens byte by byte without decoding UTF-8, so it gives the right units for ASCII only.
WideText widened(const std::string& ascii)
{
    return WideText(ascii.begin(), ascii.end());
}

// A path of exactly `units` units: head, then "a" to fill.
std::string filled(const std::string& head, std::size_t units)
{
    // The head must not be longer than units, or the unsigned count wraps. For "c:\dir\" and 254
    // it adds 247 letters to the head's 7.
    return head + std::string(units - head.size(), 'a');
}

// The name becomes part of the test's name, so it must be unique in its table and hold only
// letters and digits. This goes for the other case tables too.
struct WideFormCase {
    const char* name;
    std::string path;
    std::string form;
};

class WidePathForm : public ::testing::TestWithParam<WideFormCase> {};

TEST_P(WidePathForm, AddsTheLongFormFrom255Units)
{
    DWideString form;
    widePathForm(GetParam().path.c_str(), form);
    EXPECT_EQ(unitsOf(form), widened(GetParam().form));
}

// The limit lies between 254 units, left alone, and 255, which get the four-unit prefix and become
// 259. A UNC path swaps its two leading backslashes for an eight-unit prefix: 300 units become 298
// + 8 = 306. Three leading backslashes, or a server with no backslash after it, don't count as UNC
// and get the plain prefix. A path that already has the prefix doesn't get a second one, and a
// long relative path is prefixed as it stands, not made absolute.
INSTANTIATE_TEST_SUITE_P(
    Cases, WidePathForm,
    ::testing::Values(WideFormCase{"Local254", filled("c:\\dir\\", 254), filled("c:\\dir\\", 254)},
                      WideFormCase{"Local255", filled("c:\\dir\\", 255),
                                   "\\\\?\\" + filled("c:\\dir\\", 255)},
                      WideFormCase{"AlreadyLong255", filled("\\\\?\\c:\\", 255), filled("\\\\?\\c:\\", 255)},
                      WideFormCase{"Unc300", filled("\\\\server\\share\\", 300),
                                   "\\\\?\\UNC\\" + filled("server\\share\\", 298)},
                      WideFormCase{"ThreeBackslashes300", filled("\\\\\\server\\", 300),
                                   "\\\\?\\" + filled("\\\\\\server\\", 300)},
                      WideFormCase{"UncWithoutSecondBackslash300", filled("\\\\server", 300),
                                   "\\\\?\\" + filled("\\\\server", 300)},
                      WideFormCase{"ShortRelative", "dir\\file.txt", "dir\\file.txt"},
                      WideFormCase{"LongRelative", filled("dir\\", 260), "\\\\?\\" + filled("dir\\", 260)},
                      WideFormCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<WideFormCase>& info) { return info.param.name; });

TEST(WidePathForm, CountsUtf16UnitsNotBytes)
{
    // 127 two-byte characters: 254 bytes over 2 + 127 units.
    std::string path = "c:";
    // The path is 256 bytes long in all but only 129 units, so a count of bytes would pass the
    // limit of 255 and add the prefix.
    for (int i = 0; i < 127; ++i) path += "\xC3\xA9";
    DWideString form;
    widePathForm(path.c_str(), form);
    ASSERT_EQ(form.length(), 129);
    // The unit after "c:" is the first accented letter, decoded from two bytes into one unit; a
    // prefix would have put "?" here.
    EXPECT_EQ(form.text()[2], 0x00E9);
    // The form still holds 129 units from the call before, so this also shows that a null path
    // empties it.
    widePathForm(nullptr, form);
    EXPECT_EQ(form.length(), 0);
}

TEST(WidePathForm, PathCutShortForWantOfMemoryIsNeverUsed)
{
    DWideString form;
    HeapFailure failure(0, 1000);
    EXPECT_THROW(widePathForm("c:\\dir\\file.txt", form), std::bad_alloc);
    // The exception must leave the delete function as well. A path cut short could name another
    // file, and a plain false result would not tell whether the system had been asked to delete
    // it.
    EXPECT_THROW(deleteFileLong("c:\\dir\\file.txt"), std::bad_alloc);
}

TEST(AnsiPathForm, UsesTheAnsiCodePageWithDollarForTheRest)
{
    DString form(1023);
    // The accented letter has a place in the code page and becomes the byte E9. The three bytes of
    // the Chinese character become a single "$", one for the character and not one for each byte.
    ansiPathForm("c:\\caf\xC3\xA9\\\xE4\xB8\x80.txt", form);
    EXPECT_EQ(bytesOf(form), "c:\\caf\xE9\\$.txt");
    // Unlike the wide form, the ANSI form of a 300-unit path gets no prefix.
    ansiPathForm(filled("c:\\", 300).c_str(), form);
    EXPECT_EQ(bytesOf(form), filled("c:\\", 300));
}

// The NT family takes the wide file functions: a name outside the ANSI code
// page opens its own file, not the "$" file its ANSI form would name.
TEST(PlatformChoice, NameOutsideTheAnsiCodePageOpensItsOwnFile)
{
    ScratchFolder folder("platform-choice");
    folder.write("$.txt", "ansi form");
    const std::string path = folder.write("\xE4\xB8\x80.txt", "wide form");
    // Both files exist, so opening would succeed with either name; only the content read below
    // tells which one was opened.
    HANDLE file =
        createFileLong(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    char buffer[16] = {0};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    CloseHandle(file);
    EXPECT_EQ(std::string(buffer, read), "wide form");
}

struct JoinCase {
    const char* name;
    const char* path;
    const char* component;
    const char* joined;
};

class AddPathComponent : public ::testing::TestWithParam<JoinCase> {};

TEST_P(AddPathComponent, ChoosesTheSeparator)
{
    DFilename path;
    path.assign(GetParam().path);
    addPathComponent(path, GetParam().component);
    EXPECT_EQ(bytesOf(path), GetParam().joined);
}

// A separator is added only when the path is not empty, does not end in one and the component does
// not start with one. The path with "://" gets a forward slash; the others that need one get a
// backslash, even "c:/dir" and "/tmp/dir", which use forward slashes themselves.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddPathComponent,
    ::testing::Values(JoinCase{"Drive", "c:\\dir", "b.txt", "c:\\dir\\b.txt"},
                      JoinCase{"DriveWithSeparator", "c:\\dir\\", "b.txt", "c:\\dir\\b.txt"},
                      JoinCase{"DriveForwardSlash", "c:/dir", "b.txt", "c:/dir\\b.txt"},
                      JoinCase{"Url", "abc://srv/dir", "b.txt", "abc://srv/dir/b.txt"},
                      JoinCase{"Unc", "\\\\srv\\share", "b.txt", "\\\\srv\\share\\b.txt"},
                      JoinCase{"Empty", "", "b.txt", "b.txt"},
                      JoinCase{"ComponentWithSeparator", "c:\\dir", "\\b.txt", "c:\\dir\\b.txt"},
                      JoinCase{"PosixFolder", "/tmp/", "b.txt", "/tmp/b.txt"},
                      JoinCase{"PosixWithoutSeparator", "/tmp/dir", "b.txt", "/tmp/dir\\b.txt"},
                      JoinCase{"Relative", "dir", "b.txt", "dir\\b.txt"}),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return info.param.name; });

struct ExtensionCase {
    const char* name;
    const char* path;
    const char* extension;
};

class GetExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(GetExtension, ReadsAfterTheLastDotOfTheLastComponent)
{
    DFilename path;
    path.assign(GetParam().path);
    DFilename out;
    // Old content in the output makes the rows without an extension meaningful: they fail if the
    // function returns without clearing it.
    out.assign("stale");
    getExtension(path, out);
    EXPECT_EQ(bytesOf(out), GetParam().extension);
}

// A dot in a folder's name does not count, whichever slash follows it. The row with "?" expects
// nothing at all, neither "htm" nor "htm?x=1".
INSTANTIATE_TEST_SUITE_P(Cases, GetExtension,
                         ::testing::Values(ExtensionCase{"DotInFolder", "c:\\a.b\\file", ""},
                                           ExtensionCase{"DotInForwardFolder", "c:/a.b/file", ""},
                                           ExtensionCase{"Double", "file.tar.gz", "gz"},
                                           ExtensionCase{"Query", "page.htm?x=1", ""},
                                           ExtensionCase{"TrailingDot", "file.", ""},
                                           ExtensionCase{"None", "file", ""}),
                         [](const ::testing::TestParamInfo<ExtensionCase>& info) { return info.param.name; });

struct SetExtensionCase {
    const char* name;
    const char* path;
    const char* extension;
    const char* result;
};

class SetExtension : public ::testing::TestWithParam<SetExtensionCase> {};

TEST_P(SetExtension, ReplacesOrAdds)
{
    DFilename path;
    path.assign(GetParam().path);
    setExtension(path, GetParam().extension);
    EXPECT_EQ(bytesOf(path), GetParam().result);
}

// The extension may come with or without its dot, and only the part after the last dot is
// replaced. An empty extension still leaves a dot, so "a.txt" and "a" both end as "a."; an empty
// path stays empty rather than becoming ".tmp".
INSTANTIATE_TEST_SUITE_P(
    Cases, SetExtension,
    ::testing::Values(SetExtensionCase{"AddWithDot", "x", ".tmp", "x.tmp"},
                      SetExtensionCase{"AddWithoutDot", "x", "tmp", "x.tmp"},
                      SetExtensionCase{"ReplaceWithDot", "x.doc", ".tmp", "x.tmp"},
                      SetExtensionCase{"ReplaceWithoutDot", "x.doc", "tmp", "x.tmp"},
                      SetExtensionCase{"DotInFolder", "c:\\a.b\\file", ".tmp", "c:\\a.b\\file.tmp"},
                      SetExtensionCase{"LastDotOnly", "a.tar.gz", "zip", "a.tar.zip"},
                      SetExtensionCase{"EmptyReplacing", "a.txt", "", "a."},
                      SetExtensionCase{"EmptyAdding", "a", "", "a."},
                      SetExtensionCase{"EmptyPath", "", ".tmp", ""}),
    [](const ::testing::TestParamInfo<SetExtensionCase>& info) { return info.param.name; });

std::string tempFolder()
{
    // Zeroed so that a call that writes nothing yields an empty string, which the test below
    // checks for before it looks at the last character.
    char folder[260] = {0};
    GetTempPathA(sizeof folder, folder);
    return folder;
}

TEST(MakeTempPath, JoinsTheTemporaryFolderWithTheName)
{
    const std::string folder = tempFolder();
    ASSERT_FALSE(folder.empty());
    const char last = folder.back();
    EXPECT_TRUE(last == '\\' || last == '/');

    DFilename path;
    // The old content must be replaced, not joined to the folder.
    path.assign("old");
    makeTempPath(path, "name.txt");
    EXPECT_EQ(bytesOf(path), folder + "name.txt");
    // A name of blanks counts as no name, like null below: the result is the folder with its
    // closing separator.
    makeTempPath(path, "  ");
    EXPECT_EQ(bytesOf(path), folder);
    makeTempPath(path, nullptr);
    EXPECT_EQ(bytesOf(path), folder);
}

}  // namespace
