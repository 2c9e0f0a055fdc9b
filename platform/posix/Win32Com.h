// COM basics: GUIDs, IUnknown, per-thread initialisation, task memory, BSTR
// and PROPVARIANT. Interfaces declare the methods the library calls, in the
// order the system's interfaces have them.
#pragma once

#include <cstdint>

#include "Win32Base.h"
#include "Win32Time.h"

// No calling conventions to spell on x86-64 Linux.
#define WINAPI
#define STDMETHODCALLTYPE

typedef std::uint32_t ULONG;
typedef unsigned char BYTE;
typedef unsigned short USHORT;
typedef DWORD LCID;
typedef DWORD PROPID;
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef OLECHAR* BSTR;

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef GUID FMTID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const FMTID& REFFMTID;

inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
}
inline bool operator==(REFGUID a, REFGUID b)
{
    return IsEqualGUID(a, b);
}
inline bool operator!=(REFGUID a, REFGUID b)
{
    return !IsEqualGUID(a, b);
}

inline constexpr bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}
inline constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

// The identity interface every COM object answers.
extern const IID IID_IUnknown;

class IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;
};

// Per-thread initialisation counts: S_OK for the first call of a thread,
// S_FALSE after it, RPC_E_CHANGED_MODE for a different concurrency model.
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

HRESULT CoInitializeEx(void* reserved, DWORD coInit);
void CoUninitialize();

void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* memory);

// BSTRs carry their byte length in front of the text, as on Windows.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

typedef unsigned short VARTYPE;
typedef short VARIANT_BOOL;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_FILETIME = 64,
    VT_BLOB = 65,
    VT_STREAM = 66,
    VT_STORAGE = 67,
    VT_STREAMED_OBJECT = 68,
    VT_STORED_OBJECT = 69,
    VT_BLOB_OBJECT = 70,
    VT_CF = 71,
    VT_CLSID = 72,
    VT_VECTOR = 0x1000,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000
};

union LARGE_INTEGER {
    std::int64_t QuadPart;
};
union ULARGE_INTEGER {
    std::uint64_t QuadPart;
};

struct BLOB {
    ULONG cbSize;
    BYTE* pBlobData;
};

class IStream;
struct PROPVARIANT;

// Counted arrays: the elements of a VT_VECTOR value.
template <typename Element>
struct CountedArray {
    ULONG cElems;
    Element* pElems;
};
typedef CountedArray<char> CAC;
typedef CountedArray<BYTE> CAUB;
typedef CountedArray<short> CAI;
typedef CountedArray<USHORT> CAUI;
typedef CountedArray<std::int32_t> CAL;
typedef CountedArray<ULONG> CAUL;
typedef CountedArray<LARGE_INTEGER> CAH;
typedef CountedArray<ULARGE_INTEGER> CAUH;
typedef CountedArray<VARIANT_BOOL> CABOOL;
typedef CountedArray<FILETIME> CAFILETIME;
typedef CountedArray<BSTR> CABSTR;
typedef CountedArray<LPSTR> CALPSTR;
typedef CountedArray<LPWSTR> CALPWSTR;
typedef CountedArray<PROPVARIANT> CAPROPVARIANT;

// A tagged value. Only the members the library and its filters use.
struct PROPVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        char cVal;
        BYTE bVal;
        short iVal;
        USHORT uiVal;
        std::int32_t lVal;
        ULONG ulVal;
        int intVal;
        UINT uintVal;
        LARGE_INTEGER hVal;
        ULARGE_INTEGER uhVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        FILETIME filetime;
        BSTR bstrVal;
        LPSTR pszVal;
        LPWSTR pwszVal;
        BLOB blob;
        IStream* pStream;
        IUnknown* punkVal;
        CAC cac;
        CAUB caub;
        CAI cai;
        CAUI caui;
        CAL cal;
        CAUL caul;
        CAH cah;
        CAUH cauh;
        CABOOL cabool;
        CAFILETIME cafiletime;
        CABSTR cabstr;
        CALPSTR calpstr;
        CALPWSTR calpwstr;
        CAPROPVARIANT capropvar;
    };
};

// Frees what the value owns (strings, BSTRs, blobs, stream references,
// vectors with their elements) and leaves it VT_EMPTY. Arrays and
// references are not produced here: their storage is left alone and the
// answer is DISP_E_BADVARTYPE, as for a vector of a type no vector has.
HRESULT PropVariantClear(PROPVARIANT* value);
