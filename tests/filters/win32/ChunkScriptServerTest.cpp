// The chunk-script filter as a COM in-process server under Wine: its
// registration, its class object, and loading through query.dll's
// LoadIFilter, from script files and from compound documents.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ifilter/QueryLibrary.h"
#include "platform/Platform.h"
#include "support/ScratchFolder.h"
#include "support/win32/CompoundDocument.h"

namespace {

const WCHAR serverName[] = L"osv_chunk_script_filter.dll";
const WCHAR filterClass[] = L"{B743717C-268D-453D-AB7D-EB7F55D3B74E}";
const WCHAR handlerClass[] = L"{E9D6C65B-B30B-40A6-B10D-1DBCA80BCCD6}";
const WCHAR filterAddIn[] = L"{89BCB740-6119-101A-BCB7-00DD010655AF}";
const char bodyScript[] = "chunk text none\ntext From the script.\n";

// A value under root, "<missing>" when it is not there.
std::wstring registryText(HKEY root, const std::wstring& key, const WCHAR* name = nullptr)
{
    WCHAR text[1024];
    // Counted in bytes, not characters. A value too long for the buffer, or one that is not a
    // string, also reads as "<missing>".
    DWORD bytes = sizeof text;
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS)
        return L"<missing>";
    return text;
}

bool keyExists(HKEY root, const std::wstring& key)
{
    HKEY opened = nullptr;
    // Any failure to open the key counts as its absence.
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// The server's entry point by name.
template <typename Function>
Function serverEntry(const char* name)
{
    // Uses the copy already in the process when there is one. The handle found this way holds no
    // reference of its own, so it must not be freed.
    HMODULE server = GetModuleHandleW(serverName);
    if (server == nullptr) server = LoadLibraryW(serverName);
    if (server == nullptr) return nullptr;
    // The step through void (*)() keeps GCC from warning about a cast between unlike function
    // types. A name that is not exported stays null, which the callers check.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(server, name)));
}

typedef HRESULT(STDAPICALLTYPE* ServerCall)();
typedef HRESULT(STDAPICALLTYPE* ClassObjectCall)(REFCLSID, REFIID, void**);
typedef HRESULT(STDAPICALLTYPE* InstallCall)(BOOL, LPCWSTR);

// Follows the links in the order a lookup needs them. The root is a parameter so that the same
// check serves the real classes and the private ones.
void checkRegistration(HKEY root, const std::wstring& serverPath)
{
    const std::wstring filterKey = std::wstring(L"CLSID\\") + filterClass;
    EXPECT_EQ(registryText(root, L".cks\\PersistentHandler"), handlerClass);
    EXPECT_EQ(registryText(root, std::wstring(L"CLSID\\") + handlerClass + L"\\PersistentAddinsRegistered\\" +
                                     filterAddIn),
              filterClass);
    EXPECT_EQ(registryText(root, filterKey + L"\\InprocServer32"), serverPath);
    EXPECT_EQ(registryText(root, filterKey + L"\\InprocServer32", L"ThreadingModel"), L"Both");
}

class ChunkScriptServer : public ::testing::Test {
protected:
    // SUCCEEDED also takes S_FALSE, which COM returns when the thread is already initialized and
    // which needs its CoUninitialize just the same.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override { CoUninitialize(); }

    ScratchFolder m_folder{"chunkscriptserver"};
};

TEST_F(ChunkScriptServer, PrefixRegistrationLeadsFromTheExtensionToTheServerBesideTheTests)
{
    WCHAR executable[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, executable, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::wstring folder(executable, length);
    // Keeps the last backslash: C:\tests\run.exe leaves C:\tests\, ready for the server's name.
    folder.erase(folder.find_last_of(L'\\') + 1);
    checkRegistration(HKEY_CLASSES_ROOT, folder + serverName);
}

// The classes root of this process only, so that the tests beside it keep
// the prefix's registration; removed again with everything in it.
class PrivateClassesRoot {
public:
    // Of this process: the test processes run side by side.
    PrivateClassesRoot() : m_name(L"Software\\osv-test-classes-" + std::to_wstring(GetCurrentProcessId()))
    {
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, m_name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &m_root, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, m_root), ERROR_SUCCESS);
    }
    ~PrivateClassesRoot()
    {
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        RegCloseKey(m_root);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_name.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, m_name.c_str());
    }
    PrivateClassesRoot(const PrivateClassesRoot&) = delete;
    PrivateClassesRoot& operator=(const PrivateClassesRoot&) = delete;

    HKEY root() const { return m_root; }

private:
    std::wstring m_name;
    HKEY m_root = nullptr;
};

TEST_F(ChunkScriptServer, RegisterAndUnregisterWriteAndRemoveOnlyTheirKeys)
{
    ServerCall registerServer = serverEntry<ServerCall>("DllRegisterServer");
    ServerCall unregisterServer = serverEntry<ServerCall>("DllUnregisterServer");
    ASSERT_NE(registerServer, nullptr);
    ASSERT_NE(unregisterServer, nullptr);
    WCHAR serverPath[MAX_PATH];
    GetModuleFileNameW(GetModuleHandleW(serverName), serverPath, MAX_PATH);
    {
        PrivateClassesRoot classes;
        const HKEY privateRoot = classes.root();
        const WCHAR contentType[] = L"text/x-chunk-script";
        ASSERT_EQ(
            RegSetKeyValueW(privateRoot, L".cks", L"Content Type", REG_SZ, contentType, sizeof contentType),
            ERROR_SUCCESS);
        EXPECT_EQ(registerServer(), S_OK);
        checkRegistration(privateRoot, serverPath);
        EXPECT_EQ(unregisterServer(), S_OK);
        EXPECT_FALSE(keyExists(privateRoot, L".cks\\PersistentHandler"));
        EXPECT_FALSE(keyExists(privateRoot, std::wstring(L"CLSID\\") + filterClass));
        EXPECT_FALSE(keyExists(privateRoot, std::wstring(L"CLSID\\") + handlerClass));
        EXPECT_EQ(registryText(privateRoot, L".cks", L"Content Type"), contentType);
        // Nothing left to remove is no failure.
        EXPECT_EQ(unregisterServer(), S_OK);
    }
    // The prefix's registration is untouched.
    EXPECT_EQ(registryText(HKEY_CLASSES_ROOT, L".cks\\PersistentHandler"), handlerClass);
}

// A DllInstall command line and the keys it writes for ".ckx".
struct InstallCase {
    const char* label;
    const WCHAR* commandLine;
    const WCHAR* filter;
    const WCHAR* handler;
    const WCHAR* threadingModel;  // "<missing>" for none
    bool viaProgId;
};

class ChunkScriptServerInstall : public ChunkScriptServer,
                                 public ::testing::WithParamInterface<InstallCase> {};

TEST_P(ChunkScriptServerInstall, RegistersTheClassForTheExtensionAndRemovesItAgain)
{
    const InstallCase& c = GetParam();
    InstallCall install = serverEntry<InstallCall>("DllInstall");
    ServerCall unregisterServer = serverEntry<ServerCall>("DllUnregisterServer");
    ASSERT_NE(install, nullptr);
    ASSERT_NE(unregisterServer, nullptr);
    WCHAR serverPath[MAX_PATH];
    GetModuleFileNameW(GetModuleHandleW(serverName), serverPath, MAX_PATH);
    PrivateClassesRoot classes;
    const HKEY root = classes.root();
    const std::wstring filterKey = std::wstring(L"CLSID\\") + c.filter;

    EXPECT_EQ(install(TRUE, c.commandLine), S_OK);
    EXPECT_EQ(registryText(root, filterKey + L"\\InprocServer32"), serverPath);
    EXPECT_EQ(registryText(root, filterKey + L"\\InprocServer32", L"ThreadingModel"), c.threadingModel);
    EXPECT_EQ(registryText(root, std::wstring(L"CLSID\\") + c.handler + L"\\PersistentAddinsRegistered\\" +
                                     filterAddIn),
              c.filter);
    if (c.viaProgId) {
        EXPECT_FALSE(keyExists(root, L".ckx\\PersistentHandler"));
        EXPECT_EQ(registryText(root, L".ckx"), L"OsvChunkScript.ckx");
        EXPECT_EQ(registryText(root, L"OsvChunkScript.ckx\\CLSID"), c.filter);
        EXPECT_EQ(registryText(root, filterKey + L"\\PersistentHandler"), c.handler);
    } else {
        EXPECT_EQ(registryText(root, L".ckx\\PersistentHandler"), c.handler);
    }
    // The extension goes with DllInstall, the classes with DllUnregisterServer.
    EXPECT_EQ(install(FALSE, c.commandLine), S_OK);
    EXPECT_FALSE(keyExists(root, L".ckx"));
    EXPECT_FALSE(keyExists(root, L"OsvChunkScript.ckx"));
    EXPECT_TRUE(keyExists(root, filterKey));
    EXPECT_EQ(unregisterServer(), S_OK);
    EXPECT_FALSE(keyExists(root, filterKey));
    EXPECT_FALSE(keyExists(root, std::wstring(L"CLSID\\") + c.handler));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChunkScriptServerInstall,
    ::testing::Values(
        InstallCase{"Apartment", L".ckx threading=Apartment", L"{435F28DA-3781-4C98-94C6-2755229F75B0}",
                    L"{EDAAC5CA-7B4B-4B32-A227-7104D05DA2EE}", L"Apartment", false},
        InstallCase{"NoModel", L".ckx threading=none", L"{E1806B44-32D4-4117-9D0A-7D51FFE6613C}",
                    L"{EADD8E93-15A8-4C86-88E4-4431C56BA2CB}", L"<missing>", false},
        InstallCase{"StreamOnly", L".ckx persist=stream", L"{E6B06EFE-DEF9-48F8-90BB-8F9068CF2D90}",
                    L"{6240CC66-3849-467B-A0D0-22B82A541A7F}", L"Both", false},
        InstallCase{"FreeThroughProgId", L".ckx  via=progid threading=Free",
                    L"{4D3598F3-BF44-4D02-A128-0647D4134B11}", L"{8A5A0D4A-A0B1-44DF-AA64-5E2E242245A0}",
                    L"Free", true},
        InstallCase{"TheMainClass", L".ckx", filterClass, handlerClass, L"Both", false}),
    [](const ::testing::TestParamInfo<InstallCase>& info) { return std::string(info.param.label); });

TEST_F(ChunkScriptServer, InstallRefusesWhatItDoesNotKnowAndWritesNothing)
{
    InstallCall install = serverEntry<InstallCall>("DllInstall");
    ASSERT_NE(install, nullptr);
    PrivateClassesRoot classes;
    for (const WCHAR* commandLine :
         {L"", L"ckx", L".", L".c/x", L".ckx threading=Single", L".ckx persist=file", L".ckx extra"}) {
        EXPECT_EQ(install(TRUE, commandLine), E_INVALIDARG) << commandLine;
    }
    EXPECT_EQ(install(TRUE, nullptr), E_INVALIDARG);
    DWORD subkeys = 1;
    ASSERT_EQ(RegQueryInfoKeyW(classes.root(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 0u);
}

// The filter's first piece of text after Init; its Init flags in flags.
std::wstring firstText(IFilter* filter, ULONG& flags)
{
    EXPECT_EQ(filter->Init(0, 0, nullptr, &flags), S_OK);
    STAT_CHUNK chunk;
    EXPECT_EQ(filter->GetChunk(&chunk), S_OK);
    WCHAR text[64] = {};
    ULONG count = 63;
    EXPECT_EQ(filter->GetText(&count, text), S_OK);
    return std::wstring(text, count);
}

// A stream over a copy of bytes.
IStream* memoryStream(const std::string& bytes)
{
    IStream* stream = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ULONG written = 0;
    EXPECT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    return stream;
}

TEST_F(ChunkScriptServer, StreamOnlyObjectsRefuseIPersistFileAndLoadScriptsAndCompoundFilesFromStreams)
{
    ClassObjectCall classObject = serverEntry<ClassObjectCall>("DllGetClassObject");
    ASSERT_NE(classObject, nullptr);
    CLSID streamOnly;
    ASSERT_EQ(CLSIDFromString(L"{E6B06EFE-DEF9-48F8-90BB-8F9068CF2D90}", &streamOnly), S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(classObject(streamOnly, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    void* refused = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPersistFile, &refused), E_NOINTERFACE);
    EXPECT_EQ(refused, nullptr);

    const std::wstring compoundPath = m_folder.path().wstring() + L"\\compound.cks";
    {
        CompoundDocument document(compoundPath);
        document.addStream(L"ChunkScript", bodyScript);
        ASSERT_EQ(document.result(), S_OK);
    }
    const std::string compound = m_folder.read("compound.cks");
    const struct {
        std::string bytes;
        ULONG flags;
    } loads[] = {{bodyScript, 0}, {compound, IFILTER_FLAGS_OLE_PROPERTIES}};
    for (const auto& load : loads) {
        IPersistStream* persistStream = nullptr;
        ASSERT_EQ(
            factory->CreateInstance(nullptr, IID_IPersistStream, reinterpret_cast<void**>(&persistStream)),
            S_OK);
        CLSID reported;
        EXPECT_EQ(persistStream->GetClassID(&reported), S_OK);
        EXPECT_TRUE(IsEqualCLSID(reported, streamOnly));
        IStream* stream = memoryStream(load.bytes);
        EXPECT_EQ(persistStream->Load(stream), S_OK);
        stream->Release();
        IFilter* filter = nullptr;
        ASSERT_EQ(persistStream->QueryInterface(IID_IFilter, reinterpret_cast<void**>(&filter)), S_OK);
        ULONG flags = 0xFFFF;
        EXPECT_EQ(firstText(filter, flags), L"From the script.");
        EXPECT_EQ(flags, load.flags);
        filter->Release();
        persistStream->Release();
    }
    factory->Release();
}

TEST_F(ChunkScriptServer, ClassObjectMakesFiltersOnlyAndKeepsTheServerWhileTheyLive)
{
    ClassObjectCall classObject = serverEntry<ClassObjectCall>("DllGetClassObject");
    ServerCall canUnload = serverEntry<ServerCall>("DllCanUnloadNow");
    ASSERT_NE(classObject, nullptr);
    ASSERT_NE(canUnload, nullptr);
    void* object = nullptr;
    // An interface's id stands in for a class the server does not have.
    EXPECT_EQ(classObject(IID_IClassFactory, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);

    CLSID filter;
    ASSERT_EQ(CLSIDFromString(filterClass, &filter), S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(classObject(filter, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // Any non-null outer object will do, as aggregation is refused.
    IUnknown* outer = factory;
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    IPersistFile* persistFile = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPersistFile, reinterpret_cast<void**>(&persistFile)),
              S_OK);
    // With the factory gone, the filter object alone has to keep the server in use for the next
    // check.
    factory->Release();
    EXPECT_EQ(canUnload(), S_FALSE);

    CLSID reported;
    EXPECT_EQ(persistFile->GetClassID(&reported), S_OK);
    EXPECT_TRUE(IsEqualCLSID(reported, filter));
    IFilter* unloaded = nullptr;
    ASSERT_EQ(persistFile->QueryInterface(IID_IFilter, reinterpret_cast<void**>(&unloaded)), S_OK);
    STAT_CHUNK chunk;
    // No file was loaded into this object, so it has no chunks to give and must say so instead of
    // reporting an end.
    EXPECT_EQ(unloaded->GetChunk(&chunk), E_UNEXPECTED);
    unloaded->Release();
    persistFile->Release();
    // Both pointers led to one object, so the server is free only after both releases. Filters
    // left over from other tests would spoil this answer too.
    EXPECT_EQ(canUnload(), S_OK);
}

// What LoadIFilter answers for a file, and the filter's first chunk.
struct LoadCase {
    const char* label;
    const char* name;
    const char* content;  // null: a compound document holding bodyScript
    // Expected result of the load. When it is a failure, flags and text are not looked at.
    HRESULT load;
    ULONG flags;
    const wchar_t* text;
};

class ChunkScriptServerLoad : public ChunkScriptServer, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ChunkScriptServerLoad, QueryLibraryLoadsTheRegisteredFilter)
{
    const LoadCase& c = GetParam();
    const std::wstring path =
        m_folder.path().wstring() + L"\\" + std::wstring(c.name, c.name + std::strlen(c.name));
    if (c.content != nullptr) {
        m_folder.write(c.name, c.content);
    } else {
        CompoundDocument document(path);
        // The script is the same as in the plain files, so equal text shows that the filter read
        // it from this stream.
        document.addStream(L"ChunkScript", bodyScript);
        ASSERT_EQ(document.result(), S_OK);
    }
    // Not null, so that a failed load has to clear it.
    void* loaded = reinterpret_cast<void*>(1);
    EXPECT_EQ(loadIFilterFunction()(path.c_str(), nullptr, &loaded), c.load);
    if (FAILED(c.load)) {
        EXPECT_EQ(loaded, nullptr);
        return;
    }
    ASSERT_NE(loaded, nullptr);
    IFilter* filter = static_cast<IFilter*>(loaded);
    // Differs from every expected value, so Init must have written the flags.
    ULONG flags = 0xFFFF;
    EXPECT_EQ(filter->Init(0, 0, nullptr, &flags), S_OK);
    EXPECT_EQ(flags, c.flags);
    STAT_CHUNK chunk;
    EXPECT_EQ(filter->GetChunk(&chunk), S_OK);
    WCHAR text[64] = {};
    // One unit less than the buffer has, which leaves room for a terminator; the comparison goes
    // by the returned count.
    ULONG count = 63;
    EXPECT_EQ(filter->GetText(&count, text), S_OK);
    EXPECT_EQ(std::wstring(text, count), c.text);
    // Each script that loads holds a single chunk.
    EXPECT_EQ(filter->GetChunk(&chunk), FILTER_E_END_OF_CHUNKS);
    filter->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChunkScriptServerLoad,
    ::testing::Values(
        LoadCase{"Script", "a.cks", bodyScript, S_OK, 0, L"From the script."},
        LoadCase{"ScriptFlags", "b.cks", "init-flags 4\nchunk text none\ntext x\n", S_OK, 4, L"x"},
        LoadCase{"CompoundDocument", "c.cks", nullptr, S_OK, IFILTER_FLAGS_OLE_PROPERTIES,
                 L"From the script."},
        LoadCase{"ExtensionCase", "d.CKS", bodyScript, S_OK, 0, L"From the script."},
        LoadCase{"NoHandler", "e.unknown", bodyScript, REGDB_E_CLASSNOTREG, 0, nullptr},
        LoadCase{"NoExtension", "f", bodyScript, REGDB_E_CLASSNOTREG, 0, nullptr},
        LoadCase{"ScriptThatDoesNotParse", "g.cks", "no such line\n", FILTER_E_UNKNOWNFORMAT, 0, nullptr},
        // The server's other classes, as the system's LoadIFilter sees them
        // from the multithreaded apartment: COM marshals what only a
        // single-threaded one may call, and finds no proxy for IFilter; a
        // filter without IPersistFile does not load.
        LoadCase{"FreeClass", "h.cksfree", bodyScript, S_OK, 0, L"From the script."},
        LoadCase{"ApartmentClass", "i.cksapt", bodyScript, E_NOINTERFACE, 0, nullptr},
        LoadCase{"ClassWithoutModel", "j.cksnone", bodyScript, E_NOINTERFACE, 0, nullptr},
        LoadCase{"StreamOnlyClass", "k.cksstream", bodyScript, E_NOINTERFACE, 0, nullptr},
        LoadCase{"ApartmentClassThroughProgId", "l.cksprogid", bodyScript, E_NOINTERFACE, 0, nullptr}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.label); });

TEST_F(ChunkScriptServer, MissingFileFailsTheLoadWithoutAFilter)
{
    const std::wstring path = m_folder.path().wstring() + L"\\missing.cks";
    void* loaded = nullptr;
    EXPECT_EQ(loadIFilterFunction()(path.c_str(), nullptr, &loaded),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(loaded, nullptr);
}

}  // namespace
