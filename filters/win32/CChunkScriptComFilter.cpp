#include "filters/win32/CChunkScriptComFilter.h"

#include <cstring>
#include <new>

#include "filters/CChunkScriptFilter.h"
#include "filters/win32/ChunkScriptServer.h"
#include "platform/win32/LongPathForm.h"

namespace {

const WCHAR scriptStreamName[] = L"ChunkScript";
// The first bytes of every compound file.
const unsigned char compoundSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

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

HRESULT readStream(IStream* stream, std::string& out)
{
    char piece[65536];
    for (;;) {
        ULONG got = 0;
        const HRESULT result = stream->Read(piece, sizeof piece, &got);
        if (FAILED(result)) return result;
        out.append(piece, got);
        if (got == 0 || result == S_FALSE) return S_OK;
    }
}

// The script in the storage's "ChunkScript" stream; the storage is released.
HRESULT readScriptStream(IStorage* storage, std::string& out)
{
    IStream* stream = nullptr;
    HRESULT result =
        storage->OpenStream(scriptStreamName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
    if (SUCCEEDED(result)) {
        result = readStream(stream, out);
        stream->Release();
    }
    // The storage is closed again before the caller opens it for its properties.
    storage->Release();
    return result;
}

HRESULT readScriptStream(const std::wstring& path, std::string& out)
{
    IStorage* storage = nullptr;
    const HRESULT result =
        StgOpenStorageEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, STGFMT_STORAGE, 0, nullptr, nullptr,
                         IID_IStorage, reinterpret_cast<void**>(&storage));
    return FAILED(result) ? result : readScriptStream(storage, out);
}

// The script of a compound file's bytes.
HRESULT readScriptStream(const std::string& bytes, std::string& out)
{
    ILockBytes* memory = nullptr;
    HRESULT result = CreateILockBytesOnHGlobal(nullptr, TRUE, &memory);
    if (FAILED(result)) return result;
    ULONG written = 0;
    ULARGE_INTEGER start = {};
    result = memory->WriteAt(start, bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    IStorage* storage = nullptr;
    if (SUCCEEDED(result))
        result = StgOpenStorageOnILockBytes(memory, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                            &storage);
    memory->Release();
    return FAILED(result) ? result : readScriptStream(storage, out);
}

bool isCompound(const std::string& bytes)
{
    return bytes.size() >= sizeof compoundSignature &&
           std::memcmp(bytes.data(), compoundSignature, sizeof compoundSignature) == 0;
}

}  // namespace

CChunkScriptComFilter* CChunkScriptComFilter::create(const ChunkScriptClass& madeClass)
{
    return new (std::nothrow) CChunkScriptComFilter(madeClass);
}

CChunkScriptComFilter::CChunkScriptComFilter(const ChunkScriptClass& madeClass) : m_class(madeClass)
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
    if (iid == IID_IUnknown || iid == IID_IFilter) {
        *object = static_cast<IFilter*>(this);
    } else if (iid == IID_IPersistFile && !m_class.streamOnly) {
        *object = static_cast<IPersistFile*>(this);
    } else if (iid == IID_IPersistStream) {
        *object = static_cast<IPersistStream*>(this);
    } else if (iid == IID_IPersist) {
        *object = m_class.streamOnly ? static_cast<IPersist*>(static_cast<IPersistStream*>(this))
                                     : static_cast<IPersist*>(static_cast<IPersistFile*>(this));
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
    *pClassID = *m_class.filter;
    return S_OK;
}

HRESULT CChunkScriptComFilter::IsDirty()
{
    // S_FALSE means unchanged since loading, which holds because the document is never modified.
    return S_FALSE;
}

HRESULT CChunkScriptComFilter::loadScript(const std::string& script, bool compound, const std::wstring& path)
{
    const HRESULT result = CChunkScriptFilter::createFromText(script, &m_script);
    if (FAILED(result)) return result;
    m_compound = compound;
    m_path = path;
    return result;
}

HRESULT CChunkScriptComFilter::Load(LPCOLESTR pszFileName, DWORD)
{
    if (pszFileName == nullptr) return E_POINTER;
    releaseScript();
    // Nothing may leave a COM call as an exception, the script's own
    // "load-throw" included.
    try {
        const std::wstring path = longPathForm(pszFileName);
        const bool compound = StgIsStorageFile(path.c_str()) == S_OK;
        std::string script;
        HRESULT result = compound ? readScriptStream(path, script) : readFile(path, script);
        if (FAILED(result)) return result;
        return loadScript(script, compound, pszFileName);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CChunkScriptComFilter::Load(IStream* pStm)
{
    if (pStm == nullptr) return E_POINTER;
    releaseScript();
    try {
        std::string bytes;
        HRESULT result = readStream(pStm, bytes);
        if (FAILED(result)) return result;
        if (!isCompound(bytes)) return loadScript(bytes, false, L"");
        std::string script;
        result = readScriptStream(bytes, script);
        if (FAILED(result)) return result;
        return loadScript(script, true, L"");
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CChunkScriptComFilter::Save(IStream*, BOOL)
{
    return E_NOTIMPL;
}

HRESULT CChunkScriptComFilter::GetSizeMax(ULARGE_INTEGER* pcbSize)
{
    if (pcbSize != nullptr) pcbSize->QuadPart = 0;
    return E_NOTIMPL;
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
