// How LoadIFilter finds a filter: in process, in modules on OSV_FILTER_PATH,
// the built-in plain-text filter, or none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "FilesCommon.h"
#include "FilterModule.h"
#include "FilterRegistry.h"
#include "filters/CChunkScriptFilter.h"
#include "platform/FilterClass.h"
#include "support/CollectingClient.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

// Runs the filter lookup against files in a scratch folder, either calling LoadIFilter directly
// for its result code or converting a file through a CollectingClient and comparing the text that
// comes out. That text tells which filter answered: the script filter gives only the text its
// script names, while the plain-text filter gives the script itself. Registrations and the search
// path belong to the whole process, so tests have to undo what they change. Where a factory and a
// module would give the same text, factoryCalls tells them apart.
std::u16string wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::string write(const ScratchFolder& folder, const std::string& name, const std::string& bytes)
{
    const std::string path = (folder.path() / name).string();
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Collects text and properties; the base events already do.
std::string convert(const std::string& path)
{
    CollectingClient client;
    // A marker of its own, so that a refused file is not mistaken for one that converts to no
    // text.
    if (!client.open(path.c_str())) return "<not opened>";
    client.parse();
    return std::string(client.collectedText().text(),
                       static_cast<std::size_t>(client.collectedText().length()));
}

// Nothing resets this between tests; a test that counts calls sets it to zero first.
int factoryCalls = 0;

HRESULT countingFactory(LPCWSTR path, IFilter** filter)
{
    ++factoryCalls;
    return CChunkScriptFilter::create(path, filter);
}

class FilterRegistry : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a module path or a .cks factory left by one test
    // cannot answer the lookups of the next. Other extensions are not covered.
    void TearDown() override
    {
        unsetenv("OSV_FILTER_PATH");
        registerInProcessFilter(".cks", nullptr);
    }

    ScratchFolder m_folder{"registry"};
};

TEST_F(FilterRegistry, NoFilterForTheExtension)
{
    const std::string path = write(m_folder, "doc.unknown", "x");
    // Starts as a non-null value, so that finding null afterwards proves the failed lookup cleared
    // it.
    void* filter = reinterpret_cast<void*>(1);
    EXPECT_EQ(LoadIFilter(wide(path).c_str(), nullptr, &filter), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(filter, nullptr);
    filter = reinterpret_cast<void*>(1);
    // This file is never written: the name alone decides the answer.
    EXPECT_EQ(LoadIFilter(wide((m_folder.path() / "noextension").string()).c_str(), nullptr, &filter),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(filter, nullptr);
    // A dot in a folder name is no extension.
    EXPECT_EQ(LoadIFilter(u"/tmp/folder.txt/file", nullptr, &filter), REGDB_E_CLASSNOTREG);
}

TEST_F(FilterRegistry, FiltersAreMadeByPathOnlyAndNoFileHasAClass)
{
    const std::string path = write(m_folder, "doc.cks", "chunk text none\ntext hi\n");
    registerInProcessFilter(".cks", &countingFactory);
    FilterClass found{};
    EXPECT_FALSE(findFilterClass(wide(path).c_str(), found));
    IFilter* filter = reinterpret_cast<IFilter*>(1);
    EXPECT_EQ(createFilterOfClass(found, wide(path).c_str(), &filter), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(filter, nullptr);
}

// No a.txt is created, so these results show that the arguments are judged before the file
// matters.
TEST_F(FilterRegistry, ArgumentsAreChecked)
{
    void* filter = nullptr;
    EXPECT_EQ(LoadIFilter(u"a.txt", nullptr, nullptr), E_POINTER);
    EXPECT_EQ(LoadIFilter(nullptr, nullptr, &filter), E_INVALIDARG);
    CollectingClient outer;
    EXPECT_EQ(LoadIFilter(u"a.txt", reinterpret_cast<IUnknown*>(&outer), &filter), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(filter, nullptr);
}

// The file, the registration and the removal each spell the extension with different case, and all
// three have to meet.
TEST_F(FilterRegistry, InProcessRegistrationIgnoresCaseAndCanBeRemoved)
{
    const std::string path = write(m_folder, "Doc.CKS", "chunk text none\ntext hi\n");
    registerInProcessFilter(".Cks", &countingFactory);
    factoryCalls = 0;
    EXPECT_EQ(convert(path), "hi");
    EXPECT_EQ(factoryCalls, 1);
    registerInProcessFilter(".cks", nullptr);
    void* filter = nullptr;
    EXPECT_EQ(LoadIFilter(wide(path).c_str(), nullptr, &filter), REGDB_E_CLASSNOTREG);
}

// The same file is converted twice: without a registration its script comes back word for word,
// with one the script is carried out and only "scripted" is left.
TEST_F(FilterRegistry, InProcessRegistrationsComeFirst)
{
    const std::string path = write(m_folder, "notes.txt", "chunk text none\ntext scripted\n");
    EXPECT_EQ(convert(path), "chunk text none\ntext scripted\n");
    registerInProcessFilter(".txt", &countingFactory);
    EXPECT_EQ(convert(path), "scripted");
    // TearDown clears only .cks, so without this line later .txt files would go to the script
    // filter.
    registerInProcessFilter(".txt", nullptr);
}

// Each thread keeps its last answer; a change made on another thread, or a
// new search path, still reaches it at its next lookup.
TEST_F(FilterRegistry, LookupsFollowChangesMadeOnOtherThreads)
{
    const std::string path = write(m_folder, "doc.cks", "chunk text none\ntext hi\n");
    const auto onOtherThread = [](OsvFilterFactory factory) {
        // The join makes the change complete before the next lookup, while keeping it off the
        // thread that looks up.
        std::thread([factory] { registerInProcessFilter(".cks", factory); }).join();
    };
    void* filter = nullptr;
    // Gives this thread a negative answer to remember, which the registration below has to
    // overturn.
    EXPECT_EQ(LoadIFilter(wide(path).c_str(), nullptr, &filter), REGDB_E_CLASSNOTREG);
    onOtherThread(&countingFactory);
    factoryCalls = 0;
    EXPECT_EQ(convert(path), "hi");
    EXPECT_EQ(convert(path), "hi");
    // One call for each conversion: a remembered lookup still makes a new filter for every file.
    EXPECT_EQ(factoryCalls, 2);
    onOtherThread(nullptr);
    EXPECT_EQ(LoadIFilter(wide(path).c_str(), nullptr, &filter), REGDB_E_CLASSNOTREG);
    setenv("OSV_FILTER_PATH", OSV_FILTER_MODULE_DIR, 1);
    EXPECT_EQ(convert(path), "hi");
    // The module gives the same "hi" as the factory did, so only the unchanged count shows that
    // the factory was not used.
    EXPECT_EQ(factoryCalls, 2);
    unsetenv("OSV_FILTER_PATH");
    EXPECT_EQ(LoadIFilter(wide(path).c_str(), nullptr, &filter), REGDB_E_CLASSNOTREG);
}

TEST_F(FilterRegistry, ModulesAreFoundOnTheSearchPath)
{
    const std::string path = write(m_folder, "doc.cks",
                                   "chunk text none\ntext from\nchunk text eow\ntext module\n"
                                   "chunk value none propid=2\nvalue LPWSTR T\n");
    void* filter = nullptr;
    EXPECT_EQ(LoadIFilter(wide(path).c_str(), nullptr, &filter), REGDB_E_CLASSNOTREG);
    // A folder that does not exist and an empty entry come before the real one; neither may end
    // the search.
    const std::string searchPath = (m_folder.path() / "missing").string() + "::" + OSV_FILTER_MODULE_DIR;
    setenv("OSV_FILTER_PATH", searchPath.c_str(), 1);
    // The end-of-word break becomes the space between "from" and "module", and the value with
    // propid 2 is printed under the label Title.
    EXPECT_EQ(convert(path), "from module[Title]: T\r\n");
    // The value crossed the module boundary and was freed on this side.
}

TEST_F(FilterRegistry, AThrowingModuleLoadIsCaughtByTheClient)
{
    setenv("OSV_FILTER_PATH", OSV_FILTER_MODULE_DIR, 1);
    const std::string path = write(m_folder, "throw.cks", "load-throw\n");
    LogCapture capture;
    // The exception ends in a refused open, and the test goes on to read what was logged about it.
    EXPECT_EQ(convert(path), "<not opened>");
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "LoadIFilter crashed\r\n");
}

TEST_F(FilterRegistry, QueryLibraryLeadsToLoadIFilter)
{
    // Upper case here and lower case in the next test: the library's name is matched without
    // regard to case.
    HMODULE library = LoadLibraryA("QUERY.DLL");
    ASSERT_NE(library, nullptr);
    EXPECT_NE(GetProcAddress(library, "LoadIFilter"), nullptr);
    EXPECT_EQ(GetProcAddress(library, "Other"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_EQ(LoadLibraryA("other.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(FilterRegistry, QueryLibraryIsMissingWhileTheTestSwitchIsSet)
{
    ASSERT_EQ(_putenv_s("OSV_TEST_NO_QUERY_DLL", "1"), 0);
    EXPECT_EQ(LoadLibraryA("query.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // The fixture does not reset this variable, so the test does; an empty value has to count as
    // not set.
    ASSERT_EQ(_putenv_s("OSV_TEST_NO_QUERY_DLL", ""), 0);
    HMODULE library = LoadLibraryA("query.dll");
    EXPECT_NE(library, nullptr);
    EXPECT_TRUE(FreeLibrary(library));
}

TEST_F(FilterRegistry, PathLoadsASharedLibraryAndItsFunctions)
{
    const std::u16string path = posix_files::widePath(OSV_FILTER_MODULE_DIR "/libosv_chunk_script_filter.so");
    HMODULE library = LoadLibraryW(path.c_str());
    ASSERT_NE(library, nullptr);
    EXPECT_NE(GetProcAddress(library, OSV_FILTER_MODULE_ENTRY), nullptr);
    EXPECT_EQ(GetProcAddress(library, "noSuchFunction"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(library));

    // A path to a missing file reports the same error as an unknown library name.
    EXPECT_EQ(LoadLibraryA(OSV_FILTER_MODULE_DIR "/missing.so"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace
