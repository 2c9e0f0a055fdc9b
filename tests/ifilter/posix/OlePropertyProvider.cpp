#include "posix/OlePropertyProvider.h"

#include <cstring>
#include <map>

namespace {

// A map keeps its entries in place, so references held by open objects survive the adding of other
// documents. Adding the same name again overwrites the entry those objects are reading.
std::map<std::u16string, TestStorage> documents;
std::vector<std::string> callLog;
// Not reset by a new provider: an object that one test forgets to release still counts in the
// next.
int live = 0;

// The longest result, "0xffffffff", takes 11 bytes with its terminator, so 16 suffice; 18 gives
// "0x12".
std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

std::string setName(const FMTID& id)
{
    if (id == summarySet) return "summary";
    if (id == documentSummarySet) return "document-summary";
    if (id == userDefinedSet) return "user-defined";
    return "other";
}

// The receiver frees the copy with CoTaskMemFree, as COM expects of strings handed out. The extra
// element carries the terminator: two characters take three elements.
LPOLESTR copied(const std::u16string& text)
{
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
    return copy;
}

// One reference count per object; the release that frees it is logged.
template <typename Interface>
class Counted : public Interface {
public:
    // The count starts at one, and that reference goes to whoever asked for the object, so the
    // methods that create objects don't call AddRef.
    explicit Counted(const char* kind) : m_kind(kind) { ++live; }
    virtual ~Counted() { --live; }

    // Refuses every interface, IUnknown included; Storage overrides this for the one it offers.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Kept in a local because the member is gone once the object deletes itself. The log line
        // is written before the delete for the same reason: it reads m_kind.
        const ULONG left = --m_references;
        if (left == 0) {
            callLog.push_back(std::string("Release ") + m_kind);
            delete this;
        }
        return left;
    }

private:
    // The pointer is stored, not the characters; the constructors here pass string literals, which
    // last as long as the program.
    const char* m_kind;
    ULONG m_references = 1;
};

class PropertyEnumerator final : public Counted<IEnumSTATPROPSTG> {
public:
    explicit PropertyEnumerator(const TestPropertySet& set) : Counted("property enumerator"), m_set(set) {}

    // Hands out one property per call, whatever count is asked for, and S_FALSE once the set is
    // used up. The fetched pointer may be null.
    HRESULT STDMETHODCALLTYPE Next(ULONG, STATPROPSTG* element, ULONG* fetched) override
    {
        if (fetched) *fetched = 0;
        if (m_next >= m_set.properties.size()) return S_FALSE;
        const TestProperty& property = m_set.properties[m_next++];
        // Null tells the caller that the property has no stored name; otherwise the caller owns
        // the copy.
        element->lpwstrName = property.storedName.empty() ? nullptr : copied(property.storedName);
        element->propid = property.id;
        element->vt = property.type;
        if (fetched) *fetched = 1;
        return S_OK;
    }

private:
    const TestPropertySet& m_set;
    std::size_t m_next = 0;
};

class PropertyStorage final : public Counted<IPropertyStorage> {
public:
    explicit PropertyStorage(const TestPropertySet& set) : Counted("property storage"), m_set(set) {}

    // The first match wins when an id occurs twice.
    const TestProperty* find(PROPID id) const
    {
        for (const TestProperty& property : m_set.properties) {
            if (property.id == id) return &property;
        }
        return nullptr;
    }

    HRESULT STDMETHODCALLTYPE ReadMultiple(ULONG count, const PROPSPEC specs[], PROPVARIANT values[]) override
    {
        if (count != 1 || specs[0].ulKind != PRSPEC_PROPID) return E_INVALIDARG;
        callLog.push_back("ReadMultiple " + std::to_string(specs[0].propid));
        if (specs[0].propid == 1 && m_set.codePage != 0) {
            std::memset(&values[0], 0, sizeof values[0]);
            values[0].vt = VT_I2;
            values[0].iVal = static_cast<short>(m_set.codePage);
            return S_OK;
        }
        const TestProperty* property = find(specs[0].propid);
        if (property == nullptr) return S_FALSE;
        if (FAILED(property->readResult)) return property->readResult;
        PROPVARIANT& value = values[0];
        std::memset(&value, 0, sizeof value);
        value.vt = property->type;
        switch (property->type) {
        case VT_LPWSTR: value.pwszVal = copied(property->text); break;
        case VT_BSTR: value.bstrVal = SysAllocString(property->text.c_str()); break;
        case VT_LPSTR:
            value.pszVal = static_cast<LPSTR>(CoTaskMemAlloc(property->bytes.size() + 1));
            std::memcpy(value.pszVal, property->bytes.c_str(), property->bytes.size() + 1);
            break;
        case VT_R8: value.dblVal = property->real; break;
        case VT_FILETIME:
            value.filetime.dwLowDateTime = static_cast<DWORD>(property->number);
            value.filetime.dwHighDateTime =
                static_cast<DWORD>(static_cast<std::uint64_t>(property->number) >> 32);
            break;
        default: value.hVal.QuadPart = property->number; break;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE ReadPropertyNames(ULONG count, const PROPID ids[], LPOLESTR names[]) override
    {
        // Logged before the checks, so refused calls show up too.
        callLog.push_back("ReadPropertyNames " + std::to_string(ids[0]));
        if (count != 1) return E_INVALIDARG;
        names[0] = nullptr;
        const TestProperty* property = find(ids[0]);
        if (property == nullptr) return S_FALSE;
        // Compared with S_OK and not tested with SUCCEEDED, because S_FALSE counts as success yet
        // means that there is no name.
        if (property->nameResult == S_OK) names[0] = copied(property->dictionaryName);
        return property->nameResult;
    }

    HRESULT STDMETHODCALLTYPE Enum(IEnumSTATPROPSTG** enumerator) override
    {
        *enumerator = new PropertyEnumerator(m_set);
        return S_OK;
    }

private:
    const TestPropertySet& m_set;
};

class SetEnumerator final : public Counted<IEnumSTATPROPSETSTG> {
public:
    explicit SetEnumerator(const TestStorage& storage) : Counted("set enumerator"), m_storage(storage) {}

    // Passes over sets marked as not enumerated: of listed, hidden, listed, the calls give the
    // first, the third, then S_FALSE.
    HRESULT STDMETHODCALLTYPE Next(ULONG, STATPROPSETSTG* element, ULONG* fetched) override
    {
        if (fetched) *fetched = 0;
        while (m_next < m_storage.sets.size() && !m_storage.sets[m_next].enumerated) ++m_next;
        if (m_next >= m_storage.sets.size()) return S_FALSE;
        // Only the format id is filled in below; the other fields read as zero.
        std::memset(element, 0, sizeof *element);
        element->fmtid = m_storage.sets[m_next++].formatId;
        if (fetched) *fetched = 1;
        return S_OK;
    }

private:
    const TestStorage& m_storage;
    std::size_t m_next = 0;
};

class PropertySetStorage final : public Counted<IPropertySetStorage> {
public:
    explicit PropertySetStorage(const TestStorage& storage)
        : Counted("property-set storage"), m_storage(storage)
    {
    }

    // Finds hidden sets as well, since it doesn't look at their enumerated flag. The mode is
    // logged and has no other effect. With a repeated format id the first set decides, even if its
    // scripted result is a failure.
    HRESULT STDMETHODCALLTYPE Open(REFFMTID id, DWORD mode, IPropertyStorage** opened) override
    {
        callLog.push_back("Open " + setName(id) + " " + hex(mode));
        *opened = nullptr;
        for (const TestPropertySet& set : m_storage.sets) {
            if (set.formatId != id) continue;
            if (FAILED(set.openResult)) return set.openResult;
            *opened = new PropertyStorage(set);
            return S_OK;
        }
        return STG_E_FILENOTFOUND;
    }

    HRESULT STDMETHODCALLTYPE Enum(IEnumSTATPROPSETSTG** enumerator) override
    {
        *enumerator = new SetEnumerator(m_storage);
        return S_OK;
    }

private:
    const TestStorage& m_storage;
};

class Storage final : public Counted<IStorage> {
public:
    explicit Storage(const TestStorage& storage) : Counted("storage"), m_storage(storage) {}

    // A scripted failure wins over the interface check, so it is returned for any id. The
    // property-set storage is a separate object with its own count; it stays usable after this
    // storage is released.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        *object = nullptr;
        if (iid != IID_IPropertySetStorage || FAILED(m_storage.queryResult)) {
            return FAILED(m_storage.queryResult) ? m_storage.queryResult : E_NOINTERFACE;
        }
        *object = static_cast<IPropertySetStorage*>(new PropertySetStorage(m_storage));
        return S_OK;
    }

private:
    const TestStorage& m_storage;
};

// The log tells whether IStorage was asked for. The cast to IStorage before the pointer becomes
// void matters, because the caller reads it back as that type.
HRESULT openStorage(const WCHAR* name, DWORD mode, REFIID iid, void** object)
{
    callLog.push_back("StgOpenStorageEx " + hex(mode) + (iid == IID_IStorage ? " IStorage" : " other"));
    const auto found = documents.find(name);
    if (found == documents.end()) return STG_E_FILENOTFOUND;
    *object = static_cast<IStorage*>(new Storage(found->second));
    return S_OK;
}

}  // namespace

// The extern declarations in the header give these constants external linkage; a const object at
// namespace scope would otherwise be private to this file.
const FMTID summarySet = {0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};
const FMTID documentSummarySet = {
    0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};
// Differs from the set above in the last digit of its first field alone.
const FMTID userDefinedSet = {0xD5CDD505, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};

OlePropertyProvider::OlePropertyProvider()
{
    documents.clear();
    callLog.clear();
    setStorageProvider(&openStorage);
}

OlePropertyProvider::~OlePropertyProvider()
{
    // Comes before the clearing, so no new open can look into an emptied map.
    setStorageProvider(nullptr);
    documents.clear();
}

void OlePropertyProvider::add(const std::string& fileName, const TestStorage& storage)
{
    documents[std::u16string(fileName.begin(), fileName.end())] = storage;
}

std::vector<std::string> OlePropertyProvider::calls()
{
    return callLog;
}

void OlePropertyProvider::clearCalls()
{
    callLog.clear();
}

int OlePropertyProvider::liveObjects()
{
    return live;
}
