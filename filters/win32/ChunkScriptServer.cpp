// The in-process server's entry points: the class object, unloading, and
// the registration as the persistent handler of the script extension.
#include "filters/win32/ChunkScriptServer.h"

#include <atomic>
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

// Atomic because objects may be created and released on several threads at once.
std::atomic<long> serverReferences{0};

// Registration and unregistration both walk this list, so an extension added here is covered by
// both.
const WCHAR* const extensions[] = {L".cks"};
// The add-in under which a persistent handler names its IFilter class.
const WCHAR filterAddIn[] = L"{89BCB740-6119-101A-BCB7-00DD010655AF}";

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

// Removes the extension's link first, then the handler, then the filter class, so that what points
// to a key goes before the key itself. The first failure ends the work and leaves the remaining
// keys in place.
HRESULT unregister()
{
    const std::wstring handler = guidText(CLSID_ChunkScriptPersistentHandler);
    for (const WCHAR* extension : extensions) {
        const std::wstring key = std::wstring(extension) + L"\\PersistentHandler";
        // Another handler registered since is not ours to remove.
        if (defaultText(key) != handler) continue;
        LONG result = deleteTree(key);
        if (result != ERROR_SUCCESS) return registrationResult(result);
        // The extension key may hold entries of other programs, so it goes only when removing the
        // handler has left nothing in it.
        if (isEmptyKey(extension)) {
            result = RegDeleteKeyW(HKEY_CLASSES_ROOT, extension);
            if (result != ERROR_SUCCESS) return registrationResult(result);
        }
    }
    LONG result = deleteTree(classKey(CLSID_ChunkScriptPersistentHandler));
    if (result == ERROR_SUCCESS) result = deleteTree(classKey(CLSID_ChunkScriptFilter));
    return registrationResult(result);
}

}  // namespace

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
    // Only the filter class can be created; the persistent handler's id exists just as a registry
    // entry and is refused here.
    if (!IsEqualCLSID(clsid, CLSID_ChunkScriptFilter)) return CLASS_E_CLASSNOTAVAILABLE;
    CChunkScriptClassFactory* factory = CChunkScriptClassFactory::create();
    if (factory == nullptr) return E_OUTOFMEMORY;
    const HRESULT result = factory->QueryInterface(iid, object);
    // Drops the creation reference: the factory survives with the caller's reference, or is
    // deleted if the interface was refused.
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
    const std::wstring filter = classKey(CLSID_ChunkScriptFilter);
    const std::wstring handler = classKey(CLSID_ChunkScriptPersistentHandler);
    // Each later step runs only while result is still ERROR_SUCCESS, so the first error is kept
    // and nothing more is written after it.
    LONG result = setText(filter, nullptr, L"Chunk-script filter");
    if (result == ERROR_SUCCESS) result = setText(filter + L"\\InprocServer32", nullptr, path);
    // Any apartment: callers initialise COM either way.
    if (result == ERROR_SUCCESS) result = setText(filter + L"\\InprocServer32", L"ThreadingModel", L"Both");
    if (result == ERROR_SUCCESS) result = setText(handler, nullptr, L"Chunk-script persistent handler");
    // Completes the lookup chain: the extension names the handler, the handler's add-in key names
    // the filter class, and that class names this DLL.
    if (result == ERROR_SUCCESS)
        result = setText(handler + L"\\PersistentAddinsRegistered\\" + filterAddIn, nullptr,
                         guidText(CLSID_ChunkScriptFilter));
    for (const WCHAR* extension : extensions) {
        if (result == ERROR_SUCCESS)
            result = setText(std::wstring(extension) + L"\\PersistentHandler", nullptr,
                             guidText(CLSID_ChunkScriptPersistentHandler));
    }
    if (result != ERROR_SUCCESS) {
        // Takes back the keys written so far. Its own result is dropped so that the caller sees
        // the error that stopped the registration.
        unregister();
        return registrationResult(result);
    }
    return S_OK;
}

STDAPI DllUnregisterServer()
{
    return unregister();
}
