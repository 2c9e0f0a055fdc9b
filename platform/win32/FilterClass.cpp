// Filter classes from the registry, made and loaded by the caller.
#include "platform/FilterClass.h"

#include <string>
#include <vector>

#include "CReadOnlyFileStream.h"

namespace {

// The IFilter add-in of a persistent handler.
const WCHAR filterAddIn[] = L"{89BCB740-6119-101A-BCB7-00DD010655AF}";

// A text value of key under HKEY_CLASSES_ROOT (null name: the default
// value), expanded; false when there is none or it is empty.
bool classesText(const std::wstring& key, const WCHAR* name, std::wstring& text)
{
    // REG_EXPAND_SZ values come expanded, as REG_SZ.
    const DWORD types = RRF_RT_REG_SZ;
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, types, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
        return false;
    std::vector<WCHAR> value(bytes / sizeof(WCHAR) + 1, 0);
    bytes = static_cast<DWORD>(value.size() * sizeof(WCHAR));
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, types, nullptr, value.data(), &bytes) !=
        ERROR_SUCCESS)
        return false;
    text = value.data();
    return !text.empty();
}

// The extension with its dot, empty when the name has none.
std::wstring extensionOf(const std::wstring& path)
{
    const std::size_t dot = path.find_last_of(L"./\\");
    if (dot == std::wstring::npos || path[dot] != L'.') return L"";
    return path.substr(dot);
}

bool persistentHandler(const std::wstring& extension, std::wstring& handler)
{
    if (classesText(extension + L"\\PersistentHandler", nullptr, handler)) return true;
    // Through the document's class, as the type's ProgID names it.
    std::wstring progId;
    std::wstring documentClass;
    return classesText(extension, nullptr, progId) &&
           classesText(progId + L"\\CLSID", nullptr, documentClass) &&
           classesText(L"CLSID\\" + documentClass + L"\\PersistentHandler", nullptr, handler);
}

bool sameText(const std::wstring& text, const WCHAR* other)
{
    return CompareStringOrdinal(text.c_str(), -1, other, -1, TRUE) == CSTR_EQUAL;
}

FilterThreading threadingOf(const std::wstring& classText)
{
    std::wstring model;
    if (!classesText(L"CLSID\\" + classText + L"\\InprocServer32", L"ThreadingModel", model))
        return FilterThreading::single;
    if (sameText(model, L"Apartment")) return FilterThreading::apartment;
    if (sameText(model, L"Both") || sameText(model, L"Free") || sameText(model, L"Neutral"))
        return FilterThreading::any;
    // "Single", and models COM does not know: the most careful reading.
    return FilterThreading::single;
}

std::wstring classText(const CLSID& clsid)
{
    WCHAR text[40];
    StringFromGUID2(clsid, text, 40);
    return text;
}

typedef HRESULT(STDAPICALLTYPE* GetClassObjectFunction)(REFCLSID clsid, REFIID iid, void** object);

// The object from the class object of the class's server, loaded here and
// kept for the process: COM would make it in the main apartment instead.
HRESULT createFromServer(const CLSID& clsid, IFilter** filter)
{
    std::wstring server;
    if (!classesText(L"CLSID\\" + classText(clsid) + L"\\InprocServer32", nullptr, server))
        return REGDB_E_CLASSNOTREG;
    // A full path finds the server's own DLLs beside it, as COM loads it.
    const bool full = server.size() > 2 && (server[1] == L':' || (server[0] == L'\\' && server[1] == L'\\'));
    HMODULE module = LoadLibraryExW(server.c_str(), nullptr, full ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
    if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(module), &pinned);
    FreeLibrary(module);
    const auto getClassObject = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (getClassObject == nullptr) return CO_E_ERRORINDLL;
    IClassFactory* factory = nullptr;
    HRESULT result = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(result)) return result;
    if (factory == nullptr) return E_NOINTERFACE;
    result = factory->CreateInstance(nullptr, IID_IFilter, reinterpret_cast<void**>(filter));
    factory->Release();
    return result;
}

HRESULT loadDocument(IFilter* filter, LPCWSTR path)
{
    IPersistFile* persistFile = nullptr;
    if (SUCCEEDED(filter->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persistFile))) &&
        persistFile != nullptr) {
        const HRESULT result = persistFile->Load(path, STGM_READ);
        persistFile->Release();
        return result;
    }
    IPersistStream* persistStream = nullptr;
    HRESULT result = filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persistStream));
    if (FAILED(result) || persistStream == nullptr) return FAILED(result) ? result : E_NOINTERFACE;
    CReadOnlyFileStream* stream = CReadOnlyFileStream::open(path, result);
    if (stream != nullptr) {
        result = persistStream->Load(stream);
        stream->Release();
    }
    persistStream->Release();
    return result;
}

}  // namespace

bool findFilterClass(LPCWSTR path, FilterClass& found)
{
    if (path == nullptr) return false;
    const std::wstring extension = extensionOf(path);
    std::wstring handler;
    std::wstring filter;
    if (extension.empty() || !persistentHandler(extension, handler) ||
        !classesText(L"CLSID\\" + handler + L"\\PersistentAddinsRegistered\\" + filterAddIn, nullptr, filter))
        return false;
    if (FAILED(CLSIDFromString(filter.c_str(), &found.clsid))) return false;
    found.threading = threadingOf(classText(found.clsid));
    return true;
}

HRESULT createFilterOfClass(const FilterClass& filterClass, LPCWSTR path, IFilter** filter)
{
    if (filter == nullptr) return E_POINTER;
    *filter = nullptr;
    if (path == nullptr) return E_INVALIDARG;
    IFilter* made = nullptr;
    HRESULT result = filterClass.threading == FilterThreading::single
                         ? createFromServer(filterClass.clsid, &made)
                         : CoCreateInstance(filterClass.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IFilter,
                                            reinterpret_cast<void**>(&made));
    if (FAILED(result)) return result;
    if (made == nullptr) return E_NOINTERFACE;
    result = loadDocument(made, path);
    if (FAILED(result)) {
        made->Release();
        return result;
    }
    *filter = made;
    return S_OK;
}
