// The indexing interfaces: IFilter with its chunk descriptor, flags and results,
// and LoadIFilter, which picks the filter registered for a file's extension
// (FilterRegistry.h).
#pragma once

#include "Win32Com.h"

constexpr ULONG PRSPEC_LPWSTR = 0;
constexpr ULONG PRSPEC_PROPID = 1;

struct PROPSPEC {
    ULONG ulKind;
    union {
        PROPID propid;
        LPOLESTR lpwstr;
    };
};

struct FULLPROPSPEC {
    GUID guidPropSet;
    PROPSPEC psProperty;
};

enum CHUNK_BREAKTYPE { CHUNK_NO_BREAK = 0, CHUNK_EOW = 1, CHUNK_EOS = 2, CHUNK_EOP = 3, CHUNK_EOC = 4 };

enum CHUNKSTATE { CHUNK_TEXT = 0x1, CHUNK_VALUE = 0x2, CHUNK_FILTER_OWNED_VALUE = 0x4 };

struct STAT_CHUNK {
    ULONG idChunk;
    CHUNK_BREAKTYPE breakType;
    CHUNKSTATE flags;
    LCID locale;
    FULLPROPSPEC attribute;
    ULONG idChunkSource;
    ULONG cwcStartSource;
    ULONG cwcLenSource;
};

struct FILTERREGION {
    ULONG idChunk;
    ULONG cwcStart;
    ULONG cwcExtent;
};

constexpr ULONG IFILTER_INIT_CANON_PARAGRAPHS = 0x1;
constexpr ULONG IFILTER_INIT_HARD_LINE_BREAKS = 0x2;
constexpr ULONG IFILTER_INIT_CANON_HYPHENS = 0x4;
constexpr ULONG IFILTER_INIT_CANON_SPACES = 0x8;
constexpr ULONG IFILTER_INIT_APPLY_INDEX_ATTRIBUTES = 0x10;
constexpr ULONG IFILTER_INIT_APPLY_OTHER_ATTRIBUTES = 0x20;
constexpr ULONG IFILTER_INIT_INDEXING_ONLY = 0x40;
constexpr ULONG IFILTER_INIT_SEARCH_LINKS = 0x80;
constexpr ULONG IFILTER_INIT_APPLY_CRAWL_ATTRIBUTES = 0x100;
constexpr ULONG IFILTER_INIT_FILTER_OWNED_VALUE_OK = 0x200;

constexpr ULONG IFILTER_FLAGS_OLE_PROPERTIES = 0x1;

constexpr HRESULT FILTER_E_END_OF_CHUNKS = static_cast<HRESULT>(0x80041700u);
constexpr HRESULT FILTER_E_NO_MORE_TEXT = static_cast<HRESULT>(0x80041701u);
constexpr HRESULT FILTER_E_NO_MORE_VALUES = static_cast<HRESULT>(0x80041702u);
constexpr HRESULT FILTER_E_ACCESS = static_cast<HRESULT>(0x80041703u);
constexpr HRESULT FILTER_E_NO_TEXT = static_cast<HRESULT>(0x80041705u);
constexpr HRESULT FILTER_E_NO_VALUES = static_cast<HRESULT>(0x80041706u);
constexpr HRESULT FILTER_E_EMBEDDING_UNAVAILABLE = static_cast<HRESULT>(0x80041707u);
constexpr HRESULT FILTER_E_LINK_UNAVAILABLE = static_cast<HRESULT>(0x80041708u);
constexpr HRESULT FILTER_S_LAST_TEXT = static_cast<HRESULT>(0x00041709u);
constexpr HRESULT FILTER_S_LAST_VALUES = static_cast<HRESULT>(0x0004170Au);
constexpr HRESULT FILTER_E_PASSWORD = static_cast<HRESULT>(0x8004170Bu);
constexpr HRESULT FILTER_E_UNKNOWNFORMAT = static_cast<HRESULT>(0x8004170Cu);

extern const IID IID_IFilter;

class IFilter : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Init(ULONG grfFlags, ULONG cAttributes, const FULLPROPSPEC* aAttributes,
                                           ULONG* pFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChunk(STAT_CHUNK* pStat) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetText(ULONG* pcwcBuffer, WCHAR* awcBuffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetValue(PROPVARIANT** ppPropValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE BindRegion(FILTERREGION origPos, REFIID riid, void** ppunk) = 0;

protected:
    ~IFilter() = default;
};

// The filter for the file's extension, with one reference for the caller:
// in-process registrations first, then filter modules on OSV_FILTER_PATH,
// then the built-in plain-text filter for ".txt". REGDB_E_CLASSNOTREG and a
// null filter when none handles the extension. Exceptions a filter's
// factory throws pass through.
HRESULT WINAPI LoadIFilter(LPCWSTR pwcsPath, IUnknown* pUnkOuter, void** ppIUnk);
