// The in-process server's entry points: the class objects, unloading, the
// registration as the persistent handler of the script extension, and
// DllInstall's registration of the other classes for extensions of the
// caller's choice.
#include "filters/win32/ChunkScriptServer.h"

#include <atomic>
#include <cwctype>
#include <string>
#include <vector>

#include <olectl.h>

#include "filters/win32/CChunkScriptClassFactory.h"

// {B743717C-268D-453D-AB7D-EB7F55D3B74E}
const CLSID CLSID_ChunkScriptFilter = {
    0xB743717C, 0x268D, 0x453D, {0xAB, 0x7D, 0xEB, 0x7F, 0x55, 0xD3, 0xB7, 0x4E}};
// {E9D6C65B-B30B-40A6-B10D-1DBCA80BCCD6}
const CLSID CLSID_ChunkScriptPersistentHandler = {
    0xE9D6C65B, 0xB30B, 0x40A6, {0xB1, 0x0D, 0x1D, 0xBC, 0xA8, 0x0B, 0xCC, 0xD6}};

namespace {

// The classes DllInstall registers, each with its persistent handler.
const CLSID apartmentFilter = {0x435F28DA, 0x3781, 0x4C98, {0x94, 0xC6, 0x27, 0x55, 0x22, 0x9F, 0x75, 0xB0}};
const CLSID apartmentHandler = {0xEDAAC5CA, 0x7B4B, 0x4B32, {0xA2, 0x27, 0x71, 0x04, 0xD0, 0x5D, 0xA2, 0xEE}};
const CLSID freeFilter = {0x4D3598F3, 0xBF44, 0x4D02, {0xA1, 0x28, 0x06, 0x47, 0xD4, 0x13, 0x4B, 0x11}};
const CLSID freeHandler = {0x8A5A0D4A, 0xA0B1, 0x44DF, {0xAA, 0x64, 0x5E, 0x2E, 0x24, 0x22, 0x45, 0xA0}};
const CLSID noModelFilter = {0xE1806B44, 0x32D4, 0x4117, {0x9D, 0x0A, 0x7D, 0x51, 0xFF, 0xE6, 0x61, 0x3C}};
const CLSID noModelHandler = {0xEADD8E93, 0x15A8, 0x4C86, {0x88, 0xE4, 0x44, 0x31, 0xC5, 0x6B, 0xA2, 0xCB}};
const CLSID bothStreamFilter = {0xE6B06EFE, 0xDEF9, 0x48F8, {0x90, 0xBB, 0x8F, 0x90, 0x68, 0xCF, 0x2D, 0x90}};
const CLSID bothStreamHandler = {
    0x6240CC66, 0x3849, 0x467B, {0xA0, 0xD0, 0x22, 0xB8, 0x2A, 0x54, 0x1A, 0x7F}};
const CLSID apartmentStreamFilter = {
    0x454043E7, 0xAD0D, 0x4B1D, {0x94, 0xD0, 0x96, 0xA0, 0x86, 0x27, 0x87, 0x12}};
const CLSID apartmentStreamHandler = {
    0x87F5D85F, 0x3FB0, 0x4B6B, {0xA6, 0xED, 0x64, 0xEC, 0x16, 0xB9, 0xD3, 0x91}};
const CLSID freeStreamFilter = {0xAF9D2428, 0xF47D, 0x46B6, {0x87, 0xF1, 0x31, 0x78, 0x21, 0x50, 0xD8, 0xBE}};
const CLSID freeStreamHandler = {
    0x70B3C5CD, 0x7EAE, 0x4669, {0x99, 0x3E, 0x99, 0x86, 0x32, 0x5B, 0x8C, 0x14}};
const CLSID noModelStreamFilter = {
    0xAD8FE346, 0x6606, 0x44A6, {0xA7, 0x66, 0x4F, 0x40, 0x61, 0x2C, 0x4C, 0x68}};
const CLSID noModelStreamHandler = {
    0x6EB9A840, 0xC324, 0x4292, {0x85, 0x3B, 0x21, 0x7D, 0xE3, 0x38, 0x95, 0x37}};

const ChunkScriptClass classes[] = {
    {&CLSID_ChunkScriptFilter, &CLSID_ChunkScriptPersistentHandler, L"Both", false},
    {&apartmentFilter, &apartmentHandler, L"Apartment", false},
    {&freeFilter, &freeHandler, L"Free", false},
    {&noModelFilter, &noModelHandler, nullptr, false},
    {&bothStreamFilter, &bothStreamHandler, L"Both", true},
    {&apartmentStreamFilter, &apartmentStreamHandler, L"Apartment", true},
    {&freeStreamFilter, &freeStreamHandler, L"Free", true},
    {&noModelStreamFilter, &noModelStreamHandler, nullptr, true},
};
const ChunkScriptClass& mainClass = classes[0];

// Atomic because objects may be created and released on several threads at once.
std::atomic<long> serverReferences{0};

const WCHAR* const extensions[] = {L".cks"};
// The add-in under which a persistent handler names its IFilter class.
const WCHAR filterAddIn[] = L"{89BCB740-6119-101A-BCB7-00DD010655AF}";
// The ProgID of an extension registered through its document class.
const WCHAR progIdPrefix[] = L"OsvChunkScript";

std::wstring guidText(const GUID& guid)
{
    // A GUID in braces takes 38 characters plus the terminator, so 40 is enough.
    WCHAR text[40];
    StringFromGUID2(guid, text, 40);
    return text;
}

std::wstring classKey(const GUID& guid)
{
    return L"CLSID\\" + guidText(guid);
}

// Creates the key, with any missing parents, and writes one string value; a null name writes the
// key's default value.
LONG setText(const std::wstring& key, const WCHAR* name, const std::wstring& value)
{
    HKEY opened = nullptr;
    LONG result = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  &opened, nullptr);
    if (result != ERROR_SUCCESS) return result;
    // The registry wants the size in bytes with the terminator: "Both" gives (4 + 1) * 2 = 10.
    result = RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(opened);
    return result;
}

// Removes the value (null: the default one) of key; one that is not there
// is no failure.
LONG deleteValue(const std::wstring& key, const WCHAR* name)
{
    const LONG result = RegDeleteKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), name);
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

// The default value of key, empty when there is none.
std::wstring defaultText(const std::wstring& key)
{
    WCHAR text[256];
    DWORD bytes = sizeof text;
    // A value that is missing, is no string or does not fit the buffer gives an empty text, which
    // unregister takes as somebody else's handler.
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text, &bytes) !=
        ERROR_SUCCESS)
        return L"";
    return text;
}

// A default value counts among the values, so an extension key that also names a file type is not
// empty. A key that cannot be opened or queried is reported as not empty, which keeps it from
// being deleted.
bool isEmptyKey(const std::wstring& key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return false;
    DWORD subkeys = 0;
    DWORD values = 0;
    const LONG result = RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                         &values, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(opened);
    return result == ERROR_SUCCESS && subkeys == 0 && values == 0;
}

// The key with all below it; a key that is not there is no failure.
LONG deleteTree(const std::wstring& key)
{
    LONG result = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) return result;
    // The key may already have gone with its tree, so not finding it counts as success. This also
    // lets unregistration run twice, or after a registration that stopped half way.
    result = RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

LONG deleteIfEmpty(const std::wstring& key)
{
    return isEmptyKey(key) ? RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str()) : ERROR_SUCCESS;
}

std::wstring modulePath()
{
    HMODULE module = nullptr;
    // The module is found by the address of a function inside it, since a null module would name
    // the host process's executable. The reference count stays unchanged, so there is no handle to
    // free.
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&modulePath), &module))
        return L"";
    std::vector<WCHAR> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return L"";
        // A path that does not fit is cut off and the returned length equals the buffer size, so
        // only a smaller length proves it complete. With 300 characters, the first try returns 260
        // of 260 and the second 300 of 520.
        if (length < path.size()) return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

HRESULT registrationResult(LONG result)
{
    // Error 5, access denied, becomes 0x80070005.
    return result == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(result);
}

bool isOurHandler(const std::wstring& text)
{
    for (const ChunkScriptClass& c : classes) {
        if (text == guidText(*c.handler)) return true;
    }
    return false;
}

// The filter class and its persistent handler.
LONG registerClass(const ChunkScriptClass& c, const std::wstring& path)
{
    const std::wstring filter = classKey(*c.filter);
    const std::wstring handler = classKey(*c.handler);
    LONG result = setText(filter, nullptr, L"Chunk-script filter");
    if (result == ERROR_SUCCESS) result = setText(filter + L"\\InprocServer32", nullptr, path);
    if (result == ERROR_SUCCESS) {
        result = c.threadingModel != nullptr
                     ? setText(filter + L"\\InprocServer32", L"ThreadingModel", c.threadingModel)
                     : deleteValue(filter + L"\\InprocServer32", L"ThreadingModel");
    }
    if (result == ERROR_SUCCESS) result = setText(handler, nullptr, L"Chunk-script persistent handler");
    if (result == ERROR_SUCCESS)
        result =
            setText(handler + L"\\PersistentAddinsRegistered\\" + filterAddIn, nullptr, guidText(*c.filter));
    return result;
}

// An extension's registration by DllInstall, removed again; classes stay
// until DllUnregisterServer.
LONG unregisterExtension(const std::wstring& extension)
{
    const std::wstring handlerKey = extension + L"\\PersistentHandler";
    LONG result = ERROR_SUCCESS;
    // Another handler registered since is not ours to remove.
    if (isOurHandler(defaultText(handlerKey))) result = deleteTree(handlerKey);
    const std::wstring progId = defaultText(extension);
    if (result == ERROR_SUCCESS && progId == progIdPrefix + extension) {
        result = deleteTree(progId);
        if (result == ERROR_SUCCESS) result = deleteValue(extension, nullptr);
    }
    if (result == ERROR_SUCCESS) result = deleteIfEmpty(extension);
    return result;
}

HRESULT unregister()
{
    for (const WCHAR* extension : extensions) {
        const std::wstring key = std::wstring(extension) + L"\\PersistentHandler";
        // Another handler registered since is not ours to remove.
        if (defaultText(key) != guidText(*mainClass.handler)) continue;
        LONG result = deleteTree(key);
        if (result == ERROR_SUCCESS) result = deleteIfEmpty(extension);
        if (result != ERROR_SUCCESS) return registrationResult(result);
    }
    for (const ChunkScriptClass& c : classes) {
        LONG result = deleteTree(classKey(*c.handler));
        if (result == ERROR_SUCCESS) result = deleteTree(classKey(*c.filter));
        if (result != ERROR_SUCCESS) return registrationResult(result);
    }
    return S_OK;
}

// What DllInstall is asked for: "EXTENSION [threading=Apartment|Both|Free|none]
// [persist=stream] [via=progid]".
struct InstallRequest {
    std::wstring extension;
    const ChunkScriptClass* chosen = nullptr;
    bool viaProgId = false;
};

bool parseInstall(const WCHAR* text, InstallRequest& request)
{
    if (text == nullptr) return false;
    std::vector<std::wstring> words;
    std::wstring word;
    for (const WCHAR* at = text;; ++at) {
        if (*at == 0 || *at == L' ' || *at == L'\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*at == 0) break;
        } else {
            word += *at;
        }
    }
    if (words.empty()) return false;
    request.extension = words[0];
    if (request.extension.size() < 2 || request.extension[0] != L'.') return false;
    for (std::size_t i = 1; i < request.extension.size(); ++i) {
        if (!std::iswalnum(request.extension[i])) return false;
    }
    std::wstring model = L"Both";
    bool noModel = false;
    bool streamOnly = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::wstring& option = words[i];
        if (option == L"threading=Apartment" || option == L"threading=Both" || option == L"threading=Free") {
            model = option.substr(10);
        } else if (option == L"threading=none") {
            noModel = true;
        } else if (option == L"persist=stream") {
            streamOnly = true;
        } else if (option == L"via=progid") {
            request.viaProgId = true;
        } else {
            return false;
        }
    }
    for (const ChunkScriptClass& c : classes) {
        const bool sameModel =
            noModel ? c.threadingModel == nullptr : c.threadingModel != nullptr && model == c.threadingModel;
        if (sameModel && c.streamOnly == streamOnly) request.chosen = &c;
    }
    return request.chosen != nullptr;
}

HRESULT install(const InstallRequest& request)
{
    const std::wstring path = modulePath();
    if (path.empty()) return SELFREG_E_CLASS;
    const ChunkScriptClass& c = *request.chosen;
    LONG result = registerClass(c, path);
    if (result == ERROR_SUCCESS) result = unregisterExtension(request.extension);
    if (result == ERROR_SUCCESS && !request.viaProgId)
        result = setText(request.extension + L"\\PersistentHandler", nullptr, guidText(*c.handler));
    if (result == ERROR_SUCCESS && request.viaProgId) {
        // Extension, ProgID, document class, its persistent handler: the
        // filter class stands as the document class too.
        const std::wstring progId = progIdPrefix + request.extension;
        result = setText(progId, nullptr, L"Chunk-script document");
        if (result == ERROR_SUCCESS) result = setText(progId + L"\\CLSID", nullptr, guidText(*c.filter));
        if (result == ERROR_SUCCESS)
            result = setText(classKey(*c.filter) + L"\\PersistentHandler", nullptr, guidText(*c.handler));
        if (result == ERROR_SUCCESS) result = setText(request.extension, nullptr, progId);
    }
    if (result != ERROR_SUCCESS) unregisterExtension(request.extension);
    return registrationResult(result);
}

}  // namespace

const ChunkScriptClass* chunkScriptClass(REFCLSID filter)
{
    for (const ChunkScriptClass& c : classes) {
        if (IsEqualCLSID(filter, *c.filter)) return &c;
    }
    return nullptr;
}

void addServerReference()
{
    ++serverReferences;
}

void releaseServerReference()
{
    --serverReferences;
}

bool serverInUse()
{
    return serverReferences != 0;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    const ChunkScriptClass* c = chunkScriptClass(clsid);
    if (c == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
    CChunkScriptClassFactory* factory = CChunkScriptClassFactory::create(*c);
    if (factory == nullptr) return E_OUTOFMEMORY;
    const HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}

STDAPI DllCanUnloadNow()
{
    // S_OK permits COM to unload the DLL, so a live factory, a live filter or a server lock each
    // holds it back.
    return serverInUse() ? S_FALSE : S_OK;
}

STDAPI DllRegisterServer()
{
    const std::wstring path = modulePath();
    if (path.empty()) return SELFREG_E_CLASS;
    // Any apartment: callers initialise COM either way.
    LONG result = registerClass(mainClass, path);
    for (const WCHAR* extension : extensions) {
        if (result == ERROR_SUCCESS)
            result = setText(std::wstring(extension) + L"\\PersistentHandler", nullptr,
                             guidText(*mainClass.handler));
    }
    if (result != ERROR_SUCCESS) {
        unregister();
        return registrationResult(result);
    }
    return S_OK;
}

STDAPI DllUnregisterServer()
{
    return unregister();
}

STDAPI DllInstall(BOOL install, LPCWSTR commandLine)
{
    InstallRequest request;
    if (!parseInstall(commandLine, request)) return E_INVALIDARG;
    return install ? ::install(request) : registrationResult(unregisterExtension(request.extension));
}
