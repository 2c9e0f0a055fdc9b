#include "CReadOnlyFileStream.h"

#include <cstring>
#include <new>

#include "LongPathForm.h"

namespace {

HRESULT lastErrorResult()
{
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace

CReadOnlyFileStream* CReadOnlyFileStream::open(const std::wstring& path, HRESULT& result)
{
    // Others may read the document and delete it; nobody writes it under the filter.
    const HANDLE file =
        CreateFileW(longPathForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        result = lastErrorResult();
        return nullptr;
    }
    CReadOnlyFileStream* stream = new (std::nothrow) CReadOnlyFileStream(file, path);
    if (stream == nullptr) {
        CloseHandle(file);
        result = E_OUTOFMEMORY;
        return nullptr;
    }
    result = S_OK;
    return stream;
}

CReadOnlyFileStream::CReadOnlyFileStream(HANDLE file, const std::wstring& path) : m_file(file), m_path(path)
{
}

CReadOnlyFileStream::~CReadOnlyFileStream()
{
    CloseHandle(m_file);
}

HRESULT CReadOnlyFileStream::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
        *object = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CReadOnlyFileStream::AddRef()
{
    return ++m_references;
}

ULONG CReadOnlyFileStream::Release()
{
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
}

HRESULT CReadOnlyFileStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    if (pcbRead != nullptr) *pcbRead = 0;
    if (pv == nullptr) return STG_E_INVALIDPOINTER;
    DWORD read = 0;
    if (!ReadFile(m_file, pv, cb, &read, nullptr)) return STG_E_READFAULT;
    if (pcbRead != nullptr) *pcbRead = read;
    return read < cb ? S_FALSE : S_OK;
}

HRESULT CReadOnlyFileStream::Write(const void*, ULONG, ULONG* pcbWritten)
{
    if (pcbWritten != nullptr) *pcbWritten = 0;
    return STG_E_ACCESSDENIED;
}

HRESULT CReadOnlyFileStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition)
{
    if (dwOrigin != STREAM_SEEK_SET && dwOrigin != STREAM_SEEK_CUR && dwOrigin != STREAM_SEEK_END)
        return STG_E_INVALIDFUNCTION;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(m_file, dlibMove, &position, dwOrigin)) return STG_E_INVALIDFUNCTION;
    if (plibNewPosition != nullptr) plibNewPosition->QuadPart = static_cast<ULONGLONG>(position.QuadPart);
    return S_OK;
}

HRESULT CReadOnlyFileStream::SetSize(ULARGE_INTEGER)
{
    return STG_E_ACCESSDENIED;
}

HRESULT CReadOnlyFileStream::CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                    ULARGE_INTEGER* pcbWritten)
{
    if (pcbRead != nullptr) pcbRead->QuadPart = 0;
    if (pcbWritten != nullptr) pcbWritten->QuadPart = 0;
    if (pstm == nullptr) return STG_E_INVALIDPOINTER;
    char piece[65536];
    ULONGLONG left = cb.QuadPart;
    while (left > 0) {
        const ULONG wanted =
            left < sizeof piece ? static_cast<ULONG>(left) : static_cast<ULONG>(sizeof piece);
        ULONG got = 0;
        const HRESULT read = Read(piece, wanted, &got);
        if (FAILED(read)) return read;
        if (pcbRead != nullptr) pcbRead->QuadPart += got;
        ULONG written = 0;
        const HRESULT wrote = got > 0 ? pstm->Write(piece, got, &written) : S_OK;
        if (pcbWritten != nullptr) pcbWritten->QuadPart += written;
        if (FAILED(wrote)) return wrote;
        if (got < wanted) break;
        left -= got;
    }
    return S_OK;
}

HRESULT CReadOnlyFileStream::Commit(DWORD)
{
    return S_OK;
}

HRESULT CReadOnlyFileStream::Revert()
{
    return S_OK;
}

HRESULT CReadOnlyFileStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT CReadOnlyFileStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT CReadOnlyFileStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag)
{
    if (pstatstg == nullptr) return STG_E_INVALIDPOINTER;
    std::memset(pstatstg, 0, sizeof *pstatstg);
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(m_file, &information)) return lastErrorResult();
    if (!(grfStatFlag & STATFLAG_NONAME)) {
        const std::size_t slash = m_path.find_last_of(L"\\/");
        const std::wstring name = slash == std::wstring::npos ? m_path : m_path.substr(slash + 1);
        const std::size_t bytes = (name.size() + 1) * sizeof(WCHAR);
        pstatstg->pwcsName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (pstatstg->pwcsName == nullptr) return E_OUTOFMEMORY;
        std::memcpy(pstatstg->pwcsName, name.c_str(), bytes);
    }
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart =
        (static_cast<ULONGLONG>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    pstatstg->mtime = information.ftLastWriteTime;
    pstatstg->ctime = information.ftCreationTime;
    pstatstg->atime = information.ftLastAccessTime;
    pstatstg->grfMode = STGM_READ | STGM_SHARE_DENY_WRITE;
    return S_OK;
}

HRESULT CReadOnlyFileStream::Clone(IStream** ppstm)
{
    if (ppstm == nullptr) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    HRESULT result = S_OK;
    CReadOnlyFileStream* clone = open(m_path, result);
    if (clone == nullptr) return result;
    // At the same position, moving on its own from there.
    LARGE_INTEGER here = {};
    LARGE_INTEGER position = {};
    if (!SetFilePointerEx(m_file, here, &position, FILE_CURRENT) ||
        !SetFilePointerEx(clone->m_file, position, nullptr, FILE_BEGIN)) {
        clone->Release();
        return STG_E_INVALIDFUNCTION;
    }
    *ppstm = clone;
    return S_OK;
}
