// COM structured storage and property sets. There is no compound-file reader
// on Linux: StgOpenStorageEx answers through the provider a test installs
// (StorageProvider.h) and fails for every file otherwise.
#pragma once

#include "Win32Com.h"
#include "Win32Filter.h"

// Declares the part of COM structured storage that is needed to read a file's properties.
// StgOpenStorageEx is the way in and hands out the interface asked for by IID. From an
// IPropertySetStorage a caller enumerates the property sets or opens one by its format id. The
// IPropertyStorage it gets then enumerates that set's properties and reads their names and values.
// All the interfaces are counted as COM objects are, so each pointer received is given back with
// Release.
constexpr DWORD STGM_READ = 0x0;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x10;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x20;

enum STGFMT { STGFMT_STORAGE = 0, STGFMT_FILE = 3, STGFMT_ANY = 4, STGFMT_DOCFILE = 5 };

// The constants are written unsigned because they exceed a signed 32-bit value; the cast makes
// them negative, which is how a failed HRESULT is told from a success.
constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FBu);
constexpr HRESULT STG_E_INVALIDNAME = static_cast<HRESULT>(0x800300FCu);
constexpr HRESULT STG_E_FILEALREADYEXISTS = static_cast<HRESULT>(0x80030050u);

extern const IID IID_IStorage;
extern const IID IID_IPropertySetStorage;

struct STGOPTIONS;

struct STATPROPSETSTG {
    FMTID fmtid;
    CLSID clsid;
    DWORD grfFlags;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD dwOSVersion;
};

struct STATPROPSTG {
    LPOLESTR lpwstrName;
    PROPID propid;
    VARTYPE vt;
};

// The library only asks a storage for its property sets.
class IStorage : public IUnknown {
protected:
    // Protected and not virtual, here and in the interfaces below: deleting through an interface
    // pointer does not compile, so Release stays the way to let go.
    ~IStorage() = default;
};

class IEnumSTATPROPSTG : public IUnknown {
public:
    // By COM convention S_FALSE means fewer than celt elements were left, and a name returned in
    // lpwstrName is the caller's to free with CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, STATPROPSTG* rgelt, ULONG* pceltFetched) = 0;

protected:
    ~IEnumSTATPROPSTG() = default;
};

class IEnumSTATPROPSETSTG : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, STATPROPSETSTG* rgelt, ULONG* pceltFetched) = 0;

protected:
    ~IEnumSTATPROPSETSTG() = default;
};

class IPropertyStorage : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE ReadMultiple(ULONG cpspec, const PROPSPEC rgpspec[],
                                                   PROPVARIANT rgpropvar[]) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadPropertyNames(ULONG cpropid, const PROPID rgpropid[],
                                                        LPOLESTR rglpwstrName[]) = 0;
    virtual HRESULT STDMETHODCALLTYPE Enum(IEnumSTATPROPSTG** ppenum) = 0;

protected:
    ~IPropertyStorage() = default;
};

class IPropertySetStorage : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Open(REFFMTID rfmtid, DWORD grfMode, IPropertyStorage** ppprstg) = 0;
    virtual HRESULT STDMETHODCALLTYPE Enum(IEnumSTATPROPSETSTG** ppenum) = 0;

protected:
    ~IPropertySetStorage() = default;
};

HRESULT WINAPI StgOpenStorageEx(const WCHAR* pwcsName, DWORD grfMode, STGFMT stgfmt, DWORD grfAttrs,
                                STGOPTIONS* pStgOptions, void* pSecurityDescriptor, REFIID riid,
                                void** ppObjectOpen);
