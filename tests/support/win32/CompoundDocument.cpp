#include "support/win32/CompoundDocument.h"

#include <cstring>

namespace {

constexpr DWORD createMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

StoredProperty property(PROPID id, const wchar_t* name, VARTYPE type)
{
    StoredProperty p{};
    p.id = id;
    p.name = name;
    p.type = type;
    return p;
}

PROPVARIANT valueOf(const StoredProperty& p)
{
    PROPVARIANT value;
    std::memset(&value, 0, sizeof value);
    value.vt = p.type;
    switch (p.type) {
    case VT_LPWSTR: value.pwszVal = const_cast<LPWSTR>(p.wide.c_str()); break;
    case VT_LPSTR: value.pszVal = const_cast<LPSTR>(p.bytes.c_str()); break;
    case VT_R8: value.dblVal = p.real; break;
    case VT_I4: value.lVal = static_cast<LONG>(p.number); break;
    case VT_FILETIME:
        value.filetime.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(p.number));
        value.filetime.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(p.number) >> 32);
        break;
    default: break;
    }
    return value;
}

void append32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void append64(std::string& out, std::uint64_t value)
{
    append32(out, static_cast<std::uint32_t>(value));
    append32(out, static_cast<std::uint32_t>(value >> 32));
}

// A typed value of the serialized format, padded to 4 bytes.
std::string encodedValue(const StoredProperty& p)
{
    std::string out;
    append32(out, p.type);
    switch (p.type) {
    case VT_I2: append32(out, static_cast<std::uint16_t>(p.number)); break;
    case VT_I4: append32(out, static_cast<std::uint32_t>(p.number)); break;
    case VT_LPWSTR:
        append32(out, static_cast<std::uint32_t>(p.wide.size() + 1));
        for (wchar_t unit : p.wide)
            out.append({static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)});
        out.append(2, '\0');
        break;
    case VT_LPSTR:
        append32(out, static_cast<std::uint32_t>(p.bytes.size() + 1));
        out += p.bytes;
        out += '\0';
        break;
    case VT_FILETIME: append64(out, static_cast<std::uint64_t>(p.number)); break;
    case VT_R8: {
        std::uint64_t bits;
        std::memcpy(&bits, &p.real, sizeof bits);
        append64(out, bits);
        break;
    }
    default: break;
    }
    out.append((4 - out.size() % 4) % 4, '\0');
    return out;
}

}  // namespace

StoredProperty wideProperty(PROPID id, const wchar_t* text, const wchar_t* name)
{
    StoredProperty p = property(id, name, VT_LPWSTR);
    p.wide = text;
    return p;
}

StoredProperty ansiProperty(PROPID id, const char* bytes, const wchar_t* name)
{
    StoredProperty p = property(id, name, VT_LPSTR);
    p.bytes = bytes;
    return p;
}

StoredProperty fileTimeProperty(PROPID id, std::int64_t ticks, const wchar_t* name)
{
    StoredProperty p = property(id, name, VT_FILETIME);
    p.number = ticks;
    return p;
}

StoredProperty realProperty(PROPID id, double value, const wchar_t* name)
{
    StoredProperty p = property(id, name, VT_R8);
    p.real = value;
    return p;
}

StoredProperty integerProperty(PROPID id, std::int32_t value, const wchar_t* name)
{
    StoredProperty p = property(id, name, VT_I4);
    p.number = value;
    return p;
}

CompoundDocument::CompoundDocument(const std::wstring& path)
{
    note(StgCreateStorageEx(path.c_str(), createMode, STGFMT_STORAGE, 0, nullptr, nullptr, IID_IStorage,
                            reinterpret_cast<void**>(&m_storage)));
}

CompoundDocument::~CompoundDocument()
{
    if (m_storage == nullptr) return;
    m_storage->Commit(STGC_DEFAULT);
    m_storage->Release();
}

HRESULT CompoundDocument::note(HRESULT result)
{
    if (FAILED(result) && SUCCEEDED(m_result)) m_result = result;
    return result;
}

HRESULT CompoundDocument::addSet(const FMTID& set, const std::vector<StoredProperty>& properties, bool ansi)
{
    if (m_storage == nullptr) return m_result;
    IPropertySetStorage* sets = nullptr;
    HRESULT result =
        note(m_storage->QueryInterface(IID_IPropertySetStorage, reinterpret_cast<void**>(&sets)));
    if (FAILED(result)) return result;
    IPropertyStorage* storage = nullptr;
    result =
        note(sets->Create(set, nullptr, ansi ? PROPSETFLAG_ANSI : PROPSETFLAG_DEFAULT, createMode, &storage));
    sets->Release();
    if (FAILED(result)) return result;
    for (const StoredProperty& p : properties) {
        PROPSPEC spec;
        std::memset(&spec, 0, sizeof spec);
        spec.ulKind = PRSPEC_PROPID;
        spec.propid = p.id;
        const PROPVARIANT value = valueOf(p);
        result = note(storage->WriteMultiple(1, &spec, &value, PID_FIRST_USABLE));
        if (SUCCEEDED(result) && !p.name.empty()) {
            LPOLESTR name = const_cast<LPOLESTR>(p.name.c_str());
            result = note(storage->WritePropertyNames(1, &p.id, &name));
        }
        if (FAILED(result)) break;
    }
    if (SUCCEEDED(result)) result = note(storage->Commit(STGC_DEFAULT));
    storage->Release();
    return result;
}

HRESULT CompoundDocument::addEncodedSet(const FMTID& set, const std::vector<StoredProperty>& properties,
                                        std::uint16_t codePage)
{
    // The code page first, then the properties; offsets count from the
    // section's start, after its size, count and offset table.
    StoredProperty codePageProperty = integerProperty(PID_CODEPAGE, codePage);
    codePageProperty.type = VT_I2;
    std::vector<const StoredProperty*> all{&codePageProperty};
    for (const StoredProperty& p : properties) all.push_back(&p);
    std::string table;
    std::string values;
    const std::size_t tableEnd = 8 + 8 * all.size();
    for (const StoredProperty* p : all) {
        append32(table, p->id);
        append32(table, static_cast<std::uint32_t>(tableEnd + values.size()));
        values += encodedValue(*p);
    }
    std::string stream;
    append32(stream, 0x0000FFFE);  // byte order mark, format version 0
    append32(stream, 0x00020006);  // the system that wrote it
    stream.append(16, '\0');       // no class id
    append32(stream, 1);           // one section
    stream.append(reinterpret_cast<const char*>(&set), sizeof set);
    append32(stream, static_cast<std::uint32_t>(stream.size() + 4));
    append32(stream, static_cast<std::uint32_t>(tableEnd + values.size()));
    append32(stream, static_cast<std::uint32_t>(all.size()));
    stream += table;
    stream += values;
    WCHAR name[CCH_MAX_PROPSTG_NAME + 1];
    const HRESULT result = note(FmtIdToPropStgName(&set, name));
    if (FAILED(result)) return result;
    return addStream(name, stream);
}

HRESULT CompoundDocument::addStream(const wchar_t* name, const std::string& bytes)
{
    if (m_storage == nullptr) return m_result;
    IStream* stream = nullptr;
    HRESULT result = note(m_storage->CreateStream(name, createMode, 0, 0, &stream));
    if (FAILED(result)) return result;
    ULONG written = 0;
    result = note(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written));
    stream->Release();
    return result;
}

HRESULT CompoundDocument::addUnreadableSet(const FMTID& set)
{
    WCHAR name[CCH_MAX_PROPSTG_NAME + 1];
    HRESULT result = note(FmtIdToPropStgName(&set, name));
    if (FAILED(result)) return result;
    return addStream(name, "no property set here");
}
