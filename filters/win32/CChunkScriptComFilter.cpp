/*
 * Loads a chunk script from a plain file or a compound file's stream and serves it to COM callers
 * as a filter. Load reads the whole script into memory, builds the inner script filter from the
 * text and remembers the path. The IFilter calls then pass straight to that inner filter, so Load
 * has to succeed first. A new Load or the last Release drops the inner filter, and the object's
 * lifetime counts towards keeping the DLL loaded.
 */
#include "filters/win32/CChunkScriptComFilter.h"

#include <cstring>
#include <new>

#include "filters/CChunkScriptFilter.h"
#include "filters/win32/ChunkScriptServer.h"

namespace {

const WCHAR scriptStreamName[] = L"ChunkScript";

// Callers hand plain paths over; past MAX_PATH the file functions only
// take them in the "\\?\" form.
std::wstring longForm(const std::wstring& path)
{
    // MAX_PATH is 260 and includes the terminator, so 259 characters still pass unchanged, as does
    // a path that already has the prefix. From 260 on, "\\server\share\a.cks" becomes
    // "\\?\UNC\server\share\a.cks", and "C:\a.cks" with as many characters becomes "\\?\C:\a.cks".
    // Windows does not normalise the prefixed form, so such a path must arrive absolute and with
    // backslashes.
    if (path.size() < MAX_PATH || path.compare(0, 4, L"\\\\?\\") == 0) return path;
    if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\') return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

HRESULT readFile(const std::wstring& path, std::string& out)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // The error is read at once, before another system call can overwrite it.
    if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    HRESULT result = S_OK;
    char piece[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, piece, sizeof piece, &got, nullptr)) {
            result = HRESULT_FROM_WIN32(GetLastError());
            break;
        }
        // A successful read of zero bytes marks the end of the file; a short read does not, so the
        // loop goes on after one.
        if (got == 0) break;
        out.append(piece, got);
    }
    CloseHandle(file);
    return result;
}

HRESULT readScriptStream(const std::wstring& path, std::string& out)
{
    IStorage* storage = nullptr;
    HRESULT result = StgOpenStorageEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, STGFMT_STORAGE, 0,
                                      nullptr, nullptr, IID_IStorage, reinterpret_cast<void**>(&storage));
    if (FAILED(result)) return result;
    IStream* stream = nullptr;
    // Compound files allow a stream to be opened only with exclusive sharing. If the stream is
    // missing, the failure is kept in result and the storage is still released below.
    result = storage->OpenStream(scriptStreamName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
    if (SUCCEEDED(result)) {
        char piece[65536];
        for (;;) {
            ULONG got = 0;
            result = stream->Read(piece, sizeof piece, &got);
            if (FAILED(result) || got == 0) break;
            out.append(piece, got);
        }
        stream->Release();
    }
    // The storage is closed again before the caller opens it for its properties.
    storage->Release();
    // Read may report the end of the stream as S_FALSE, which is folded into S_OK here.
    return FAILED(result) ? result : S_OK;
}

}  // namespace

CChunkScriptComFilter* CChunkScriptComFilter::create()
{
    return new (std::nothrow) CChunkScriptComFilter;
}

CChunkScriptComFilter::CChunkScriptComFilter()
{
    addServerReference();
}

CChunkScriptComFilter::~CChunkScriptComFilter()
{
    // After a normal last Release the script is already gone and this call only resets empty
    // members.
    releaseScript();
    releaseServerReference();
}

// Returns the object to its unloaded state, in which the IFilter calls answer E_UNEXPECTED. It may
// be called when nothing is loaded.
void CChunkScriptComFilter::releaseScript()
{
    if (m_script != nullptr) m_script->Release();
    m_script = nullptr;
    m_compound = false;
    m_path.clear();
}

HRESULT CChunkScriptComFilter::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) return E_POINTER;
    // The class has two COM bases, each with its own IUnknown. IID_IUnknown is always answered
    // through the IFilter base, because COM compares that pointer to decide whether two interfaces
    // belong to one object.
    if (iid == IID_IUnknown || iid == IID_IFilter) {
        *object = static_cast<IFilter*>(this);
    } else if (iid == IID_IPersistFile || iid == IID_IPersist) {
        *object = static_cast<IPersistFile*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CChunkScriptComFilter::AddRef()
{
    return ++m_references;
}

ULONG CChunkScriptComFilter::Release()
{
    const ULONG left = --m_references;
    if (left == 0) {
        // Before the destructor: the script's "crash release" leaves from here.
        releaseScript();
        delete this;
    }
    return left;
}

HRESULT CChunkScriptComFilter::Init(ULONG grfFlags, ULONG cAttributes, const FULLPROPSPEC* aAttributes,
                                    ULONG* pFlags)
{
    if (m_script == nullptr) return E_UNEXPECTED;
    const HRESULT result = m_script->Init(grfFlags, cAttributes, aAttributes, pFlags);
    // The inner filter knows only the script text, so the hint that the document has property sets
    // of its own is added here, beside whatever flags the script gave.
    if (m_compound && pFlags != nullptr) *pFlags |= IFILTER_FLAGS_OLE_PROPERTIES;
    return result;
}

HRESULT CChunkScriptComFilter::GetChunk(STAT_CHUNK* pStat)
{
    return m_script == nullptr ? E_UNEXPECTED : m_script->GetChunk(pStat);
}

HRESULT CChunkScriptComFilter::GetText(ULONG* pcwcBuffer, WCHAR* awcBuffer)
{
    return m_script == nullptr ? E_UNEXPECTED : m_script->GetText(pcwcBuffer, awcBuffer);
}

HRESULT CChunkScriptComFilter::GetValue(PROPVARIANT** ppPropValue)
{
    return m_script == nullptr ? E_UNEXPECTED : m_script->GetValue(ppPropValue);
}

HRESULT CChunkScriptComFilter::BindRegion(FILTERREGION origPos, REFIID riid, void** ppunk)
{
    if (m_script == nullptr) {
        if (ppunk != nullptr) *ppunk = nullptr;
        return E_UNEXPECTED;
    }
    return m_script->BindRegion(origPos, riid, ppunk);
}

HRESULT CChunkScriptComFilter::GetClassID(CLSID* pClassID)
{
    if (pClassID == nullptr) return E_POINTER;
    *pClassID = CLSID_ChunkScriptFilter;
    return S_OK;
}

HRESULT CChunkScriptComFilter::IsDirty()
{
    // S_FALSE means unchanged since loading, which holds because the document is never modified.
    return S_FALSE;
}

HRESULT CChunkScriptComFilter::Load(LPCOLESTR pszFileName, DWORD)
{
    if (pszFileName == nullptr) return E_POINTER;
    // The old script goes first, so a Load that fails while reading the file does not leave the
    // previous document being served.
    releaseScript();
    // Nothing may leave a COM call as an exception, the script's own
    // "load-throw" included.
    try {
        const std::wstring path = longForm(pszFileName);
        // The content decides, not the extension: a compound file with the script extension is
        // still read through its stream.
        const bool compound = StgIsStorageFile(path.c_str()) == S_OK;
        std::string script;
        HRESULT result = compound ? readScriptStream(path, script) : readFile(path, script);
        if (FAILED(result)) return result;
        result = CChunkScriptFilter::createFromText(script, &m_script);
        if (FAILED(result)) return result;
        m_compound = compound;
        // The caller's own spelling is kept, not the long form, since GetCurFile hands this string
        // back.
        m_path = pszFileName;
        return result;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CChunkScriptComFilter::Save(LPCOLESTR, BOOL)
{
    return E_NOTIMPL;
}

HRESULT CChunkScriptComFilter::SaveCompleted(LPCOLESTR)
{
    return E_NOTIMPL;
}

HRESULT CChunkScriptComFilter::GetCurFile(LPOLESTR* ppszFileName)
{
    if (ppszFileName == nullptr) return E_POINTER;
    *ppszFileName = nullptr;
    if (m_script == nullptr) return E_FAIL;
    // Counts the terminator: "a.cks" has 5 characters and takes (5 + 1) * 2 = 12 bytes. The block
    // comes from the COM task allocator because the caller has to free it with CoTaskMemFree.
    const std::size_t bytes = (m_path.size() + 1) * sizeof(WCHAR);
    *ppszFileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (*ppszFileName == nullptr) return E_OUTOFMEMORY;
    std::memcpy(*ppszFileName, m_path.c_str(), bytes);
    return S_OK;
}
