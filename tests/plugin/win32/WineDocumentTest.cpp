// The built DLL under Wine with real COM, through its entry point only:
// compound documents whose OLE property sets the system's structured
// storage reads, the caller's COM apartment, long and non-ASCII paths, and
// Wine's own query.dll.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "PluginHarness.h"
#include "converter/ScriptFilterInstalled.h"
#include "platform/Platform.h"
#include "support/ScratchFolder.h"
#include "support/win32/FolderTree.h"
#include "support/win32/WineDocuments.h"

namespace {

// The whole content of the file at a full path of any length.
std::string fileBytes(const std::string& path)
{
    HANDLE file = CreateFileW(FolderTree::longForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// The whole conversion of the file at path through the library; "" with a
// failure when makeViewer declines it.
std::string convertDocument(const std::string& path, std::int32_t code)
{
    EngineDocument doc(path, fileBytes(path), code);
    Handle handle(doc.open());
    EXPECT_NE(handle.get(), nullptr) << path;
    return handle.get() != nullptr ? readToEnd(handle.get()) : std::string();
}

// Lines of the library's log that begin with prefix.
int countStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    int count = 0;
    for (const std::string& line : lines) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

class WineDocuments : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin().isLoaded()) << plugin().error(); }
    std::string in(const std::string& name) const { return m_folder.path().u8string() + "\\" + name; }

    ScratchFolder m_folder{"plugin-wine"};
    ScriptFilterInstalled m_filter;
};

TEST_F(WineDocuments, CompoundDocumentFieldsAreNamedAndTheUnnamedIdAndTheRealAreDropped)
{
    PluginLog log;
    EXPECT_EQ(convertDocument(writeReport(in("report.cks")), 107), reportUtf8);
    const std::vector<std::string> lines = log.messages();
    EXPECT_EQ(countStarting(lines, "    -> IFILTER_FLAGS_OLE_PROPERTIES"), 1);
    EXPECT_EQ(countStarting(lines, "Unable to open"), 0);
}

TEST_F(WineDocuments, UserDefinedFieldsCarryTheirStoredNames)
{
    EXPECT_EQ(convertDocument(writeCustom(in("custom.cks")), 107), customUtf8);
}

TEST_F(WineDocuments, SetThatCannotBeOpenedGivesNoPropertiesAndTheBody)
{
    const std::string path = writeBroken(in("broken.cks"));
    PluginLog log;
    EXPECT_EQ(convertDocument(path, 107), "Body of the document.");
    EXPECT_EQ(countStarting(log.messages(), "Unable to open " + path), 1);
}

TEST_F(WineDocuments, AnsiTitleAndAuthorAreUtf8InTheUtf8Output)
{
    EXPECT_EQ(convertDocument(writeNames(in("ansi.cks"), true), 107), namesUtf8);
}

// Every output code, and one that selects no writer of its own.
const std::int32_t outputCodes[] = {106, 107, 108, 202, 212, -212, 234, 238, 255, 256, 0};

class WineDocumentCodes : public WineDocuments, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(WineDocumentCodes, CompoundDocumentsHoldEveryNamedPropertyAndTheBody)
{
    const std::string output = convertDocument(writeReport(in("report.cks")), GetParam()) +
                               convertDocument(writeCustom(in("custom.cks")), GetParam());
    expectReportAndCustomFields(output, GetParam());
}

TEST_P(WineDocumentCodes, AnsiTitleAndAuthorComeOutAsTheirUnicodeForm)
{
    const std::string ansi = convertDocument(writeNames(in("ansi.cks"), true), GetParam());
    EXPECT_EQ(ansi, convertDocument(writeNames(in("unicode.cks"), false), GetParam()));
    EXPECT_NE(ansi.find("Body of the document."), std::string::npos) << ansi;
}

INSTANTIATE_TEST_SUITE_P(Table, WineDocumentCodes, ::testing::ValuesIn(outputCodes),
                         [](const ::testing::TestParamInfo<std::int32_t>& info) {
                             return std::string("Code") + (info.param < 0 ? "Minus" : "") +
                                    std::to_string(std::abs(info.param));
                         });

// The caller's COM state before makeViewer, and what a fresh
// CoInitializeEx(COINIT_APARTMENTTHREADED) answers after viewerDestroy:
// the state must be the caller's own again.
struct ApartmentCase {
    const char* name;
    bool initialise;
    DWORD model;
    HRESULT afterDestroy;
};

class CallerApartment : public WineDocuments, public ::testing::WithParamInterface<ApartmentCase> {};

TEST_P(CallerApartment, ConvertsAndLeavesTheCallersComStateAsItWas)
{
    const ApartmentCase& c = GetParam();
    const std::string path = m_folder.write("apartment.cks", bodyScript);
    HRESULT before = S_OK;
    HRESULT after = E_FAIL;
    std::string text;
    std::thread([&] {
        if (c.initialise) before = CoInitializeEx(nullptr, c.model);
        text = convertDocument(path, 107);
        after = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(after)) CoUninitialize();
        if (c.initialise && SUCCEEDED(before)) CoUninitialize();
    }).join();
    EXPECT_EQ(before, S_OK);
    EXPECT_EQ(text, "Body of the document.");
    EXPECT_EQ(after, c.afterDestroy);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallerApartment,
    ::testing::Values(ApartmentCase{"NoneBefore", false, 0, S_OK},
                      ApartmentCase{"SingleThreaded", true, COINIT_APARTMENTTHREADED, S_FALSE},
                      ApartmentCase{"Multithreaded", true, COINIT_MULTITHREADED, RPC_E_CHANGED_MODE}),
    [](const ::testing::TestParamInfo<ApartmentCase>& info) { return std::string(info.param.name); });

class WineDocumentPaths : public WineDocuments, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(WineDocumentPaths, ScriptAndCompoundDocumentConvert)
{
    FolderTree tree;
    const std::string base = (tree.*GetParam().base)(m_folder.path().u8string());
    EXPECT_EQ(convertDocument(tree.write(base + ".cks", bodyScript), 107), "Body of the document.");
    const std::string compound = writeTitled(tree.file(base + " report.cks"));
    EXPECT_EQ(convertDocument(compound, 107), titledUtf8);
}

INSTANTIATE_TEST_SUITE_P(Table, WineDocumentPaths, ::testing::ValuesIn(folderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.label);
                         });

// Runs with Wine's own query.dll, whose LoadIFilter answers E_NOTIMPL: the
// library makes the classes the registry names itself, and declines a type
// without one (".txt" in the test prefix).
TEST(WineOwnQueryLibrary, RegisteredClassesConvertAndATypeWithoutOneGivesANullViewer)
{
    ASSERT_TRUE(plugin().isLoaded()) << plugin().error();
    ScratchFolder folder("plugin-wine-query");
    EXPECT_EQ(convertDocument(folder.write("doc.cks", bodyScript), 107), "Body of the document.");
    EXPECT_EQ(convertDocument(writeReport(folder.path().u8string() + "\\report.cks"), 107), reportUtf8);
    EXPECT_EQ(convertDocument(folder.write("doc.cksapt", bodyScript), 107), "Body of the document.");
    const std::string text = folder.write("doc.txt", "plain text\n");
    PluginLog log;
    EngineDocument doc(text, fileBytes(text), 107);
    EXPECT_EQ(doc.open(), nullptr);
    const std::vector<std::string> lines = log.messages();
    EXPECT_EQ(countStarting(lines, "LoadIFilter returned  returned E_NOTIMPL(0x80004001)"), 1);
    EXPECT_EQ(countStarting(lines, "IFilter client could not be constructed"), 1);
}

}  // namespace
