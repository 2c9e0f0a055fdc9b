#include "ifilter/OlePropertyReader.h"

#include <cstring>

#include "diag/Logging.h"
#include "diag/ResultCodes.h"
#include "ifilter/PropertyText.h"
#include "text/DInlineString.h"
#include "text/DWideString.h"

namespace {

const IID storageInterface = {0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID propertySetStorageInterface = {0x0000013A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const FMTID userDefinedSet = {0xD5CDD505, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};

constexpr DWORD storageMode = STGM_READ | STGM_SHARE_DENY_WRITE;
constexpr DWORD setMode = STGM_READ | STGM_SHARE_EXCLUSIVE;
// The property that names a set's code page.
constexpr PROPID codePageProperty = 1;

// Takes the pointer by reference and nulls it, so a second release finds nothing to do.
template <typename Interface>
void releaseHeld(Interface*& held)
{
    if (held != nullptr) held->Release();
    held = nullptr;
}

}  // namespace

OlePropertyReader::OlePropertyReader()
{
    std::memset(&m_setRecord, 0, sizeof m_setRecord);
}

OlePropertyReader::~OlePropertyReader()
{
    release();
}

void OlePropertyReader::release()
{
    releaseHeld(m_propertySetStorage);
    releaseHeld(m_storage);
    releaseHeld(m_setEnumerator);
    releaseHeld(m_propertyStorage);
    std::memset(&m_setRecord, 0, sizeof m_setRecord);
}

void OlePropertyReader::releasePropertyStorage()
{
    releaseHeld(m_propertyStorage);
}

bool OlePropertyReader::read(const char* fileName)
{
    DWideString name(fileName ? fileName : "");
    // A second read lets go of the previous file here; pairs already collected stay in m_pairs.
    release();
    void* opened = nullptr;
    if (FAILED(StgOpenStorageEx(name.text(), storageMode, STGFMT_ANY, 0, nullptr, nullptr, storageInterface,
                                &opened)) ||
        opened == nullptr) {
        return false;
    }
    m_storage = static_cast<IStorage*>(opened);
    // Cleared so that the null test below judges the result of QueryInterface and not the storage
    // pointer.
    opened = nullptr;
    if (FAILED(m_storage->QueryInterface(propertySetStorageInterface, &opened)) || opened == nullptr)
        return false;
    m_propertySetStorage = static_cast<IPropertySetStorage*>(opened);
    if (FAILED(m_propertySetStorage->Enum(&m_setEnumerator)) || m_setEnumerator == nullptr) return false;
    for (;;) {
        ULONG fetched = 0;
        // The end of the enumeration and an error both leave the loop, and the read goes on.
        if (m_setEnumerator->Next(1, &m_setRecord, &fetched) != S_OK) break;
        if (!openAndReadSet(m_setRecord.fmtid, true)) return false;
    }
    // The enumerator does not report the user-defined set, which is stored together with the
    // document summary set, so it is opened by its id. Many files have none, hence not required.
    openAndReadSet(userDefinedSet, false);
    return true;
}

bool OlePropertyReader::openAndReadSet(const FMTID& formatId, bool required)
{
    if (FAILED(m_propertySetStorage->Open(formatId, setMode, &m_propertyStorage)) ||
        m_propertyStorage == nullptr) {
        m_propertyStorage = nullptr;
        return !required;
    }
    readSet();
    // The member must be free before the next Open writes to it, or the reference would leak.
    releasePropertyStorage();
    return true;
}

UINT OlePropertyReader::setCodePage()
{
    PROPSPEC wanted;
    std::memset(&wanted, 0, sizeof wanted);
    wanted.ulKind = PRSPEC_PROPID;
    wanted.propid = codePageProperty;
    PROPVARIANT value;
    std::memset(&value, 0, sizeof value);
    UINT codePage = 0;
    // A 16-bit value, which 65001 fills.
    if (SUCCEEDED(m_propertyStorage->ReadMultiple(1, &wanted, &value)) &&
        (value.vt == VT_I2 || value.vt == VT_UI2))
        codePage = value.uiVal;
    PropVariantClear(&value);
    return codePage;
}

void OlePropertyReader::readSet()
{
    IEnumSTATPROPSTG* properties = nullptr;
    if (FAILED(m_propertyStorage->Enum(&properties)) || properties == nullptr) return;
    const UINT codePage = setCodePage();
    for (;;) {
        STATPROPSTG property;
        std::memset(&property, 0, sizeof property);
        ULONG fetched = 0;
        if (properties->Next(1, &property, &fetched) != S_OK) break;
        readProperty(property, codePage);
    }
    properties->Release();
}

void OlePropertyReader::readProperty(const STATPROPSTG& property, UINT codePage)
{
    PROPSPEC wanted;
    std::memset(&wanted, 0, sizeof wanted);
    wanted.ulKind = PRSPEC_PROPID;
    wanted.propid = property.propid;
    PROPVARIANT value;
    std::memset(&value, 0, sizeof value);
    if (SUCCEEDED(m_propertyStorage->ReadMultiple(1, &wanted, &value))) {
        DString80 text;
        propVariantText(&value, codePage, text);
        DString80 name;
        propertyName(property, name);
        m_pairs.addPair(name.text(), text.text());
    }
    PropVariantClear(&value);
    CoTaskMemFree(property.lpwstrName);
}

void OlePropertyReader::propertyName(const STATPROPSTG& property, DString& name)
{
    if (property.lpwstrName != nullptr) name.assignUtf16(property.lpwstrName);
    if (isBlankText(name.text())) {
        name.clear();
        logUInt("GetPropName", property.propid);
        const PROPID id = property.propid;
        LPOLESTR stored = nullptr;
        const HRESULT result = m_propertyStorage->ReadPropertyNames(1, &id, &stored);
        if (FAILED(result)) {
            logHResult(result, "  GetPropName failed", nullptr);
        } else if (result == S_FALSE) {
            logLine("  GetPropName returned S_FALSE");
        } else {
            if (stored != nullptr) name.assignUtf16(stored);
            logText("Name: ", name.text());
        }
        CoTaskMemFree(stored);
    }
    if (isBlankText(name.text())) propertyKeyName(m_setRecord.fmtid, property.propid, name);
}
