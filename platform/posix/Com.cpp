// COM initialisation counts, task memory, BSTRs and PROPVARIANT clearing.
#include <cstdlib>
#include <cstring>

#include "PlatformSurface.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IFilter = {0x89BCB740, 0x6119, 0x101A, {0xBC, 0xB7, 0x00, 0xDD, 0x01, 0x06, 0x55, 0xAF}};
const IID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPropertySetStorage = {0x0000013A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

// The count and model belong to one thread, so initialising one thread leaves the others
// uninitialised.
struct ComThreadState {
    int count = 0;
    DWORD model = COINIT_MULTITHREADED;
};

thread_local ComThreadState comState;

constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);

}  // namespace

HRESULT CoInitializeEx(void*, DWORD coInit)
{
    // Other flag bits are dropped here, so two calls that differ only in those bits agree on the
    // model.
    const DWORD model = coInit & COINIT_APARTMENTTHREADED;
    if (comState.count == 0) {
        comState.model = model;
        comState.count = 1;
        return S_OK;
    }
    // A refused call adds nothing to the count, so it must not be paired with CoUninitialize,
    // which would undo somebody else's call. The model can change once the count is back at 0.
    if (comState.model != model) return RPC_E_CHANGED_MODE;
    ++comState.count;
    return S_FALSE;
}

void CoUninitialize()
{
    if (comState.count > 0) --comState.count;
}

void* CoTaskMemAlloc(std::size_t size)
{
    // malloc may return null for size 0, which a caller would take for lack of memory, so at least
    // one byte is requested.
    return std::malloc(size == 0 ? 1 : size);
}

void CoTaskMemFree(void* memory)
{
    std::free(memory);
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // The byte length in the four bytes before the text, then a NUL unit.
    const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(OLECHAR);
    // For length 3 this is 4 + 6 + 2 = 12 bytes, and the stored prefix is 6: it leaves out itself
    // and the closing NUL. The caller gets a pointer 4 bytes into the block.
    char* block = static_cast<char*>(std::malloc(sizeof(std::uint32_t) + bytes + sizeof(OLECHAR)));
    if (block == nullptr) return nullptr;
    const std::uint32_t stored = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &stored, sizeof stored);
    BSTR result = reinterpret_cast<BSTR>(block + sizeof(std::uint32_t));
    if (text != nullptr) {
        std::memcpy(result, text, bytes);
    } else {
        std::memset(result, 0, bytes);
    }
    result[length] = 0;
    return result;
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (text == nullptr) return nullptr;
    UINT length = 0;
    while (text[length] != 0) ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text)
{
    // malloc's own pointer is the one before the prefix, so a BSTR must be freed here and not with
    // CoTaskMemFree.
    if (text != nullptr) std::free(reinterpret_cast<char*>(text) - sizeof(std::uint32_t));
}

UINT SysStringLen(BSTR text)
{
    if (text == nullptr) return 0;
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<char*>(text) - sizeof bytes, sizeof bytes);
    // The length comes from the prefix, so NUL units inside the text are counted.
    return bytes / sizeof(OLECHAR);
}

namespace {

// Element types a vector may have.
bool isVectorElementType(VARTYPE type)
{
    switch (type) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_ERROR:
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_FILETIME:
    case VT_CLSID:
    case VT_BSTR:
    case VT_LPSTR:
    case VT_LPWSTR:
    case VT_VARIANT: return true;
    default: return false;
    }
}

// Every vector has the same layout: a count and the elements.
void clearVector(PROPVARIANT& value)
{
    const ULONG count = value.cal.cElems;
    switch (value.vt & ~VT_VECTOR) {
    case VT_BSTR:
        for (ULONG i = 0; i < count; ++i) SysFreeString(value.cabstr.pElems[i]);
        break;
    case VT_LPSTR:
        for (ULONG i = 0; i < count; ++i) CoTaskMemFree(value.calpstr.pElems[i]);
        break;
    case VT_LPWSTR:
        for (ULONG i = 0; i < count; ++i) CoTaskMemFree(value.calpwstr.pElems[i]);
        break;
    case VT_VARIANT:
        for (ULONG i = 0; i < count; ++i) PropVariantClear(&value.capropvar.pElems[i]);
        break;
    default: break;
    }
    CoTaskMemFree(value.cal.pElems);
}

}  // namespace

HRESULT PropVariantClear(PROPVARIANT* value)
{
    if (value == nullptr) return S_OK;
    if (value->vt & (VT_ARRAY | VT_BYREF)) return DISP_E_BADVARTYPE;
    if (value->vt & VT_VECTOR) {
        if (!isVectorElementType(value->vt & ~VT_VECTOR)) return DISP_E_BADVARTYPE;
        clearVector(*value);
        std::memset(value, 0, sizeof *value);
        return S_OK;
    }
    switch (value->vt) {
    case VT_BSTR: SysFreeString(value->bstrVal); break;
    case VT_LPSTR: CoTaskMemFree(value->pszVal); break;
    case VT_LPWSTR: CoTaskMemFree(value->pwszVal); break;
    case VT_BLOB:
    case VT_BLOB_OBJECT: CoTaskMemFree(value->blob.pBlobData); break;
    case VT_STREAM:
    case VT_STREAMED_OBJECT:
    case VT_STORAGE:
    case VT_STORED_OBJECT:
        if (value->punkVal != nullptr) value->punkVal->Release();
        break;
    default: break;
    }
    std::memset(value, 0, sizeof *value);
    return S_OK;
}
