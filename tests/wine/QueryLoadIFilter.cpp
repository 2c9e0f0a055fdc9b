// Test scaffolding, never shipped: the LoadIFilter of the Windows indexing
// library, for Wine, whose own query.dll answers E_NOTIMPL. The tests put
// this query.dll beside their executables and select it with
// WINEDLLOVERRIDES=query=n. As on Windows: the path's extension names a
// persistent handler (or a ProgID whose document class names one), whose
// IFilter add-in names the filter class; that class is created for
// IID_IFilter in the caller's apartment (COM marshals it from any other,
// and finds no proxy for IFilter) and loads the file through IPersistFile
// only. Besides, ".probe" files get the sandbox probe of the isolation
// tests.
#include <string>

#include "SandboxProbeFilter.h"
#include "platform/Platform.h"

namespace {

const WCHAR filterAddIn[] = L"{89BCB740-6119-101A-BCB7-00DD010655AF}";

// The extension with its dot, empty when the name has none.
std::wstring extensionOf(const std::wstring& path)
{
    const std::size_t dot = path.find_last_of(L"./\\");
    if (dot == std::wstring::npos || path[dot] != L'.') return L"";
    return path.substr(dot);
}

bool defaultText(const std::wstring& key, std::wstring& text)
{
    WCHAR value[256];
    DWORD bytes = sizeof value;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &bytes) !=
        ERROR_SUCCESS)
        return false;
    text = value;
    return true;
}

// The extension's own persistent handler, or that of the document class its ProgID names.
bool persistentHandler(const std::wstring& extension, std::wstring& handler)
{
    if (defaultText(extension + L"\\PersistentHandler", handler)) return true;
    std::wstring progId;
    std::wstring documentClass;
    return defaultText(extension, progId) && defaultText(progId + L"\\CLSID", documentClass) &&
           defaultText(L"CLSID\\" + documentClass + L"\\PersistentHandler", handler);
}

HRESULT filterClassFor(const std::wstring& path, CLSID& filterClass)
{
    const std::wstring extension = extensionOf(path);
    std::wstring handler;
    std::wstring filter;
    if (extension.empty() || !persistentHandler(extension, handler) ||
        !defaultText(L"CLSID\\" + handler + L"\\PersistentAddinsRegistered\\" + filterAddIn, filter))
        return REGDB_E_CLASSNOTREG;
    return CLSIDFromString(filter.c_str(), &filterClass);
}

}  // namespace

extern "C" HRESULT WINAPI LoadIFilter(LPCWSTR pwcsPath, IUnknown* pUnkOuter, void** ppIUnk)
{
    if (ppIUnk == nullptr) return E_INVALIDARG;
    *ppIUnk = nullptr;
    if (pwcsPath == nullptr) return E_INVALIDARG;
    if (isSandboxProbe(extensionOf(pwcsPath))) return createSandboxProbe(pwcsPath, ppIUnk);
    CLSID filterClass;
    HRESULT result = filterClassFor(pwcsPath, filterClass);
    if (FAILED(result)) return result;
    IFilter* filter = nullptr;
    result = CoCreateInstance(filterClass, pUnkOuter, CLSCTX_INPROC_SERVER, IID_IFilter,
                              reinterpret_cast<void**>(&filter));
    if (FAILED(result)) return result;
    IPersistFile* persistFile = nullptr;
    result = filter->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persistFile));
    if (SUCCEEDED(result)) {
        result = persistFile->Load(pwcsPath, STGM_READ);
        persistFile->Release();
    }
    if (FAILED(result)) {
        filter->Release();
        return result;
    }
    *ppIUnk = filter;
    return S_OK;
}
