#include "isolation/HostProtocol.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "text/Heap.h"

namespace host_protocol {

namespace {

// Indexed by the value of Call, so the order must follow that enum; the assertion checks only the
// number of names.
const char* const callNames[] = {"LoadIFilter", "Init", "GetChunk", "GetText", "GetValue", "Release"};
static_assert(sizeof callNames / sizeof callNames[0] == static_cast<std::size_t>(Call::count),
              "a name for every call");

// Room in one payload for a value's text, beside its other fields.
constexpr std::uint32_t maxValueTextBytes = maxPayloadBytes - 64;

// A text with no NUL within maxCount units is cut there, not refused.
std::uint32_t unitsUpToNul(const WCHAR* units, std::uint32_t maxCount)
{
    std::uint32_t count = 0;
    while (count < maxCount && units[count] != 0) ++count;
    return count;
}

std::uint32_t bytesUpToNul(const char* bytes, std::uint32_t maxCount)
{
    std::uint32_t count = 0;
    while (count < maxCount && bytes[count] != 0) ++count;
    return count;
}

// Scalar types travel as the first 8 bytes of the value's union, whatever
// their width, and are rendered from there.
bool isScalar(VARTYPE type)
{
    switch (type) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_BOOL:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_FILETIME: return true;
    default: return false;
    }
}

// Types of which the frame carries the type alone, without any content.
bool isMarkerOnly(VARTYPE type)
{
    return type == VT_BLOB || type == VT_STREAM || type == VT_STREAMED_OBJECT;
}

bool isText(VARTYPE type)
{
    return type == VT_BSTR || type == VT_LPWSTR || type == VT_LPSTR;
}

}  // namespace

// Null for a number outside the enum, Call::count included, which CFilterHost holds while no call
// was reported.
const char* callName(std::uint32_t call)
{
    return call < static_cast<std::uint32_t>(Call::count) ? callNames[call] : nullptr;
}

CHostMessageWriter::~CHostMessageWriter()
{
    heapFree(m_buffer);
}

void CHostMessageWriter::reserve(std::size_t more)
{
    if (m_size + more <= m_capacity) return;
    // Doubles until the bytes fit: with a capacity of 4096 and 20008 bytes needed it tries 8192,
    // then 16384, and settles on 32768.
    std::size_t capacity = m_capacity < 4096 ? 4096 : m_capacity * 2;
    while (capacity < m_size + more) capacity *= 2;
    unsigned char* grown = static_cast<unsigned char*>(heapAllocate(capacity));
    if (grown == nullptr) throw std::bad_alloc();
    if (m_size > 0) std::memcpy(grown, m_buffer, m_size);
    heapFree(m_buffer);
    // Replaced only after the allocation and the copy, so a bad_alloc leaves the frame as it was.
    m_buffer = grown;
    m_capacity = capacity;
}

// Reuses the buffer of the frame before, so any pointer frame() gave out is stale from here. The
// length field stays unset until frame() is called.
void CHostMessageWriter::begin(Kind kind)
{
    m_size = 0;
    reserve(headerBytes);
    const std::uint32_t code = static_cast<std::uint32_t>(kind);
    std::memcpy(m_buffer, &code, sizeof code);
    m_size = headerBytes;
}

// The bytes must not lie in the writer's own buffer, which reserve may free before they are
// copied.
void CHostMessageWriter::putBytes(const void* bytes, std::size_t count)
{
    if (count == 0) return;
    reserve(count);
    std::memcpy(m_buffer + m_size, bytes, count);
    m_size += count;
}

void CHostMessageWriter::putU32(std::uint32_t value)
{
    putBytes(&value, sizeof value);
}

void CHostMessageWriter::putU64(std::uint64_t value)
{
    putBytes(&value, sizeof value);
}

void CHostMessageWriter::putUnits(const WCHAR* units, std::uint32_t count)
{
    putU32(count);
    putBytes(units, count * sizeof(WCHAR));
}

void CHostMessageWriter::putCounted(const char* bytes, std::uint32_t count)
{
    putU32(count);
    putBytes(bytes, count);
}

// Needs a begin before it, and comes after the last put, since the length is taken from what has
// been written by then. The pointer holds until the writer is used again.
const unsigned char* CHostMessageWriter::frame()
{
    const std::uint32_t length = static_cast<std::uint32_t>(payloadBytes());
    std::memcpy(m_buffer + 4, &length, sizeof length);
    return m_buffer;
}

// A miss leaves out untouched and fails every later take as well, so callers can chain reads and
// check once. Fields not reached keep the values they were initialised with.
bool CHostMessageReader::take(void* out, std::size_t count)
{
    if (m_failed || count > m_left) {
        m_failed = true;
        return false;
    }
    std::memcpy(out, m_at, count);
    m_at += count;
    m_left -= count;
    return true;
}

bool CHostMessageReader::getU32(std::uint32_t& value)
{
    return take(&value, sizeof value);
}

bool CHostMessageReader::getU64(std::uint64_t& value)
{
    return take(&value, sizeof value);
}

bool CHostMessageReader::getI32(std::int32_t& value)
{
    return take(&value, sizeof value);
}

bool CHostMessageReader::getUnitsInPlace(const unsigned char*& bytes, std::uint32_t maxCount,
                                         std::uint32_t& count)
{
    if (!getU32(count)) return false;
    // Divides the bytes left instead of multiplying the count, so a huge count cannot overflow its
    // way past the check. With 2-byte units and 11 bytes left, 5 units pass and 6 fail.
    if (count > maxCount || count > m_left / sizeof(WCHAR)) {
        m_failed = true;
        return false;
    }
    // Handed out as bytes because the units may lie at an odd address in the payload; callers copy
    // them out. The pointer lasts only as long as the payload.
    bytes = m_at;
    m_at += count * sizeof(WCHAR);
    m_left -= count * sizeof(WCHAR);
    return true;
}

// units needs room for maxCount units, and no NUL is added: getChunk keeps one unit back and
// writes it itself.
bool CHostMessageReader::getUnits(WCHAR* units, std::uint32_t maxCount, std::uint32_t& count)
{
    const unsigned char* bytes = nullptr;
    if (!getUnitsInPlace(bytes, maxCount, count)) return false;
    if (count > 0) std::memcpy(units, bytes, count * sizeof(WCHAR));
    return true;
}

bool CHostMessageReader::getCounted(const char*& bytes, std::uint32_t maxCount, std::uint32_t& count)
{
    if (!getU32(count)) return false;
    if (count > maxCount || count > m_left) {
        m_failed = true;
        return false;
    }
    bytes = reinterpret_cast<const char*>(m_at);
    m_at += count;
    m_left -= count;
    return true;
}

// A false answer means the length is above the protocol's bound, so the payload must not be read
// by it. The kind is not checked here.
bool readHeader(const unsigned char* header, std::uint32_t& kind, std::uint32_t& payloadBytes)
{
    std::memcpy(&kind, header, sizeof kind);
    std::memcpy(&payloadBytes, header + 4, sizeof payloadBytes);
    return payloadBytes <= maxPayloadBytes;
}

// The order is the one getChunk reads: result, four fields, GUID, property kind, property, three
// source fields. With a numeric property that makes 4 + 16 + 16 + 4 + 4 + 12 = 56 bytes.
void putChunk(CHostMessageWriter& writer, HRESULT result, const STAT_CHUNK& chunk)
{
    std::uint32_t fields[4];
    std::memcpy(&fields[0], &chunk.idChunk, 4);
    std::memcpy(&fields[1], &chunk.breakType, 4);
    std::memcpy(&fields[2], &chunk.flags, 4);
    std::memcpy(&fields[3], &chunk.locale, 4);
    writer.putI32(result);
    writer.putBytes(fields, sizeof fields);
    writer.putBytes(&chunk.attribute.guidPropSet, sizeof chunk.attribute.guidPropSet);
    const PROPSPEC& property = chunk.attribute.psProperty;
    writer.putU32(property.ulKind);
    if (property.ulKind == PRSPEC_PROPID) {
        writer.putU32(property.propid);
    } else if (property.ulKind == PRSPEC_LPWSTR) {
        // The flag keeps a null name apart from an empty one, which travels as a count of 0.
        writer.putU32(property.lpwstr != nullptr ? 1 : 0);
        if (property.lpwstr != nullptr)
            writer.putUnits(property.lpwstr, unitsUpToNul(property.lpwstr, maxNameUnits));
    }
    writer.putU32(chunk.idChunkSource);
    writer.putU32(chunk.cwcStartSource);
    writer.putU32(chunk.cwcLenSource);
}

// On false the chunk may be partly filled and result is unchanged, so neither may be used. A
// property name is copied into name, and the chunk only points there: name must outlive the
// chunk's use.
bool getChunk(CHostMessageReader& reader, HRESULT& result, STAT_CHUNK& chunk, WCHAR* name,
              std::uint32_t nameRoom)
{
    std::uint32_t fields[4];
    std::int32_t code = 0;
    std::uint32_t kind = 0;
    if (!reader.getI32(code)) return false;
    for (std::uint32_t& field : fields) {
        if (!reader.getU32(field)) return false;
    }
    GUID guid;
    std::uint32_t guidWords[4];
    for (std::uint32_t& word : guidWords) {
        if (!reader.getU32(word)) return false;
    }
    static_assert(sizeof guid == sizeof guidWords, "a GUID is 16 bytes");
    std::memcpy(&guid, guidWords, sizeof guid);
    if (!reader.getU32(kind)) return false;
    // Zeroed first, so a name sent as absent leaves lpwstr null.
    std::memset(&chunk, 0, sizeof chunk);
    std::memcpy(&chunk.idChunk, &fields[0], 4);
    std::memcpy(&chunk.breakType, &fields[1], 4);
    std::memcpy(&chunk.flags, &fields[2], 4);
    std::memcpy(&chunk.locale, &fields[3], 4);
    chunk.attribute.guidPropSet = guid;
    chunk.attribute.psProperty.ulKind = kind;
    if (kind == PRSPEC_PROPID) {
        std::uint32_t id = 0;
        if (!reader.getU32(id)) return false;
        chunk.attribute.psProperty.propid = id;
    } else if (kind == PRSPEC_LPWSTR) {
        std::uint32_t present = 0;
        if (!reader.getU32(present) || present > 1) return false;
        if (present == 1) {
            std::uint32_t count = 0;
            // One unit of the room is held back for the NUL. GetChunk passes maxNameUnits + 1,
            // which fits the longest name putChunk sends.
            if (nameRoom == 0 || !reader.getUnits(name, nameRoom - 1, count)) return false;
            name[count] = 0;
            chunk.attribute.psProperty.lpwstr = reinterpret_cast<LPOLESTR>(name);
        }
    }
    std::uint32_t source = 0, start = 0, length = 0;
    if (!reader.getU32(source) || !reader.getU32(start) || !reader.getU32(length)) return false;
    chunk.idChunkSource = source;
    chunk.cwcStartSource = start;
    chunk.cwcLenSource = length;
    result = code;
    return true;
}

namespace {

// The element types whose vectors travel; other vectors travel as VT_EMPTY.
bool isVectorElement(VARTYPE type)
{
    return (isScalar(type) && type != VT_INT && type != VT_UINT) || isText(type) || type == VT_VARIANT;
}

bool isNumber(VARTYPE type)
{
    return isScalar(type);
}

// One item of a value on the wire: a value that is no vector, or one
// element of a vector. Numbers travel as 8 bytes, texts as a presence flag
// and their units up to the NUL.
struct WireItem {
    VARTYPE type = VT_EMPTY;
    std::uint64_t raw = 0;
    const void* text = nullptr;
    std::uint32_t unitBytes = 0;  // 1 or 2 for a text
};

std::uint32_t textUnits(const WireItem& item, std::uint32_t maxUnits)
{
    if (item.text == nullptr) return 0;
    return item.unitBytes == 2 ? unitsUpToNul(static_cast<const WCHAR*>(item.text), maxUnits)
                               : bytesUpToNul(static_cast<const char*>(item.text), maxUnits);
}

WireItem textItem(VARTYPE type, const void* text)
{
    WireItem item;
    item.type = type;
    item.text = text;
    item.unitBytes = type == VT_LPSTR ? 1 : static_cast<std::uint32_t>(sizeof(WCHAR));
    return item;
}

WireItem numberItem(VARTYPE type, const void* number, std::size_t bytes)
{
    WireItem item;
    item.type = type;
    std::memcpy(&item.raw, number, bytes);
    return item;
}

// A value that is no vector; types without a text travel as VT_EMPTY.
WireItem scalarItem(const PROPVARIANT& value)
{
    const VARTYPE type = value.vt;
    if (isScalar(type)) {
        static_assert(sizeof value.hVal == sizeof(std::uint64_t), "the union's first 8 bytes");
        return numberItem(type, &value.hVal, sizeof value.hVal);
    }
    if (type == VT_BSTR) return textItem(type, value.bstrVal);
    if (type == VT_LPWSTR) return textItem(type, value.pwszVal);
    if (type == VT_LPSTR) return textItem(type, value.pszVal);
    WireItem item;
    if (isMarkerOnly(type)) item.type = type;
    return item;
}

// Element i of a vector of type base.
WireItem elementItem(const PROPVARIANT& value, VARTYPE base, ULONG i)
{
    switch (base) {
    case VT_I1: return numberItem(base, &value.cac.pElems[i], sizeof value.cac.pElems[i]);
    case VT_UI1: return numberItem(base, &value.caub.pElems[i], sizeof value.caub.pElems[i]);
    case VT_I2: return numberItem(base, &value.cai.pElems[i], sizeof value.cai.pElems[i]);
    case VT_BOOL: return numberItem(base, &value.cabool.pElems[i], sizeof value.cabool.pElems[i]);
    case VT_UI2: return numberItem(base, &value.caui.pElems[i], sizeof value.caui.pElems[i]);
    case VT_I4: return numberItem(base, &value.cal.pElems[i], sizeof value.cal.pElems[i]);
    case VT_UI4: return numberItem(base, &value.caul.pElems[i], sizeof value.caul.pElems[i]);
    case VT_I8: return numberItem(base, &value.cah.pElems[i], sizeof value.cah.pElems[i]);
    case VT_UI8: return numberItem(base, &value.cauh.pElems[i], sizeof value.cauh.pElems[i]);
    case VT_FILETIME: return numberItem(base, &value.cafiletime.pElems[i], sizeof value.cafiletime.pElems[i]);
    case VT_BSTR: return textItem(base, value.cabstr.pElems[i]);
    case VT_LPWSTR: return textItem(base, value.calpwstr.pElems[i]);
    case VT_LPSTR: return textItem(base, value.calpstr.pElems[i]);
    default: {
        // A variant holds no vector here: one inside gives no text.
        const PROPVARIANT& element = value.capropvar.pElems[i];
        return element.vt & VT_VECTOR ? WireItem() : scalarItem(element);
    }
    }
}

// Bytes of an item without its text's units; withType for the elements of
// a vector of variants, whose items name their types.
std::uint32_t fixedBytes(const WireItem& item, bool withType)
{
    const std::uint32_t type = withType ? 4 : 0;
    if (item.unitBytes != 0) return type + 4 + (item.text != nullptr ? 4 : 0);
    return type + (isNumber(item.type) ? 8 : 0);
}

void putItem(CHostMessageWriter& writer, const WireItem& item, bool withType, std::uint32_t units)
{
    if (withType) writer.putU32(item.type);
    if (item.unitBytes != 0) {
        writer.putU32(item.text != nullptr ? 1 : 0);
        if (item.text == nullptr) return;
        if (item.unitBytes == 2) {
            writer.putUnits(static_cast<const WCHAR*>(item.text), units);
        } else {
            writer.putCounted(static_cast<const char*>(item.text), units);
        }
    } else if (isNumber(item.type)) {
        writer.putU64(item.raw);
    }
}

// The elements that fit: every whole one while the value stays within its
// bound, then the texts' start of the first that does not, if any fits.
void putVector(CHostMessageWriter& writer, const PROPVARIANT& value, VARTYPE base)
{
    const bool typed = base == VT_VARIANT;
    const ULONG available = value.cal.pElems == nullptr ? 0 : value.cal.cElems;
    const std::uint32_t wanted = available < maxVectorElements ? available : maxVectorElements;
    std::uint32_t used = 0, count = 0, lastUnits = 0;
    for (; count < wanted; ++count) {
        const WireItem item = elementItem(value, base, count);
        const std::uint32_t fixed = fixedBytes(item, typed);
        if (fixed > maxValueTextBytes - used) break;
        const std::uint32_t room =
            item.unitBytes == 0 ? 0 : (maxValueTextBytes - used - fixed) / item.unitBytes;
        const std::uint32_t units = textUnits(item, room + 1);
        used += fixed + (units < room ? units : room) * item.unitBytes;
        if (units > room) {
            lastUnits = room;
            ++count;
            break;
        }
        lastUnits = units;
    }
    writer.putU32(value.vt);
    writer.putU32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const WireItem item = elementItem(value, base, i);
        const std::uint32_t units =
            i + 1 == count ? lastUnits
                           : textUnits(item, maxValueTextBytes / (item.unitBytes ? item.unitBytes : 1));
        putItem(writer, item, typed, units);
    }
}

template <typename Element>
Element* allocatedElements(std::uint32_t count)
{
    if (count == 0) return nullptr;
    Element* elements = static_cast<Element*>(CoTaskMemAlloc(sizeof(Element) * count));
    if (elements == nullptr) throw std::bad_alloc();
    std::memset(static_cast<void*>(elements), 0, sizeof(Element) * count);
    return elements;
}

// A text's units rebuilt as the filter hands them out; null for an absent one.
bool getText(CHostMessageReader& reader, VARTYPE type, void*& text)
{
    text = nullptr;
    std::uint32_t present = 0;
    if (!reader.getU32(present) || present > 1) return false;
    if (present == 0) return true;
    std::uint32_t count = 0;
    if (type == VT_LPSTR) {
        const char* bytes = nullptr;
        if (!reader.getCounted(bytes, maxValueTextBytes, count)) return false;
        char* copy = static_cast<char*>(CoTaskMemAlloc(count + 1));
        if (copy == nullptr) throw std::bad_alloc();
        std::memcpy(copy, bytes, count);
        copy[count] = 0;
        text = copy;
        return true;
    }
    const unsigned char* bytes = nullptr;
    if (!reader.getUnitsInPlace(bytes, maxValueTextBytes / sizeof(WCHAR), count)) return false;
    WCHAR* copy = type == VT_BSTR ? SysAllocStringLen(nullptr, count)
                                  : static_cast<WCHAR*>(CoTaskMemAlloc((count + 1) * sizeof(WCHAR)));
    if (copy == nullptr) throw std::bad_alloc();
    std::memcpy(copy, bytes, count * sizeof(WCHAR));
    copy[count] = 0;
    text = copy;
    return true;
}

// The data of a value of type vt that is no vector into made (whose type is
// set already, so that a failure frees what was built).
bool getScalar(CHostMessageReader& reader, VARTYPE vt, PROPVARIANT& made)
{
    if (isScalar(vt)) {
        std::uint64_t raw = 0;
        if (!reader.getU64(raw)) return false;
        std::memcpy(&made.hVal, &raw, sizeof raw);
        return true;
    }
    if (!isText(vt)) return true;
    void* text = nullptr;
    const bool ok = getText(reader, vt, text);
    if (vt == VT_LPSTR) {
        made.pszVal = static_cast<LPSTR>(text);
    } else if (vt == VT_BSTR) {
        made.bstrVal = static_cast<BSTR>(text);
    } else {
        made.pwszVal = static_cast<LPWSTR>(text);
    }
    return ok;
}

bool isTravellingScalar(VARTYPE vt)
{
    return vt == VT_EMPTY || isScalar(vt) || isMarkerOnly(vt) || isText(vt);
}

template <typename Counted>
bool getNumbers(CHostMessageReader& reader, Counted& vector, std::uint32_t count)
{
    vector.pElems = allocatedElements<typename std::remove_pointer<decltype(vector.pElems)>::type>(count);
    vector.cElems = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t raw = 0;
        if (!reader.getU64(raw)) return false;
        std::memcpy(&vector.pElems[i], &raw, sizeof vector.pElems[i]);
    }
    return true;
}

template <typename Counted>
bool getTexts(CHostMessageReader& reader, Counted& vector, VARTYPE base, std::uint32_t count)
{
    vector.pElems = allocatedElements<typename std::remove_pointer<decltype(vector.pElems)>::type>(count);
    vector.cElems = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        void* text = nullptr;
        const bool ok = getText(reader, base, text);
        vector.pElems[i] = static_cast<typename std::remove_pointer<decltype(vector.pElems)>::type>(text);
        if (!ok) return false;
    }
    return true;
}

bool getVariants(CHostMessageReader& reader, CAPROPVARIANT& vector, std::uint32_t count)
{
    vector.pElems = allocatedElements<PROPVARIANT>(count);
    vector.cElems = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t type = 0;
        if (!reader.getU32(type)) return false;
        const VARTYPE vt = static_cast<VARTYPE>(type);
        if (type != vt || !isTravellingScalar(vt)) return false;
        vector.pElems[i].vt = vt;
        if (!getScalar(reader, vt, vector.pElems[i])) return false;
    }
    return true;
}

bool getVector(CHostMessageReader& reader, VARTYPE base, PROPVARIANT& made)
{
    std::uint32_t count = 0;
    if (!reader.getU32(count) || count > maxVectorElements) return false;
    switch (base) {
    case VT_I1: return getNumbers(reader, made.cac, count);
    case VT_UI1: return getNumbers(reader, made.caub, count);
    case VT_I2: return getNumbers(reader, made.cai, count);
    case VT_BOOL: return getNumbers(reader, made.cabool, count);
    case VT_UI2: return getNumbers(reader, made.caui, count);
    case VT_I4: return getNumbers(reader, made.cal, count);
    case VT_UI4: return getNumbers(reader, made.caul, count);
    case VT_I8: return getNumbers(reader, made.cah, count);
    case VT_UI8: return getNumbers(reader, made.cauh, count);
    case VT_FILETIME: return getNumbers(reader, made.cafiletime, count);
    case VT_BSTR: return getTexts(reader, made.cabstr, base, count);
    case VT_LPWSTR: return getTexts(reader, made.calpwstr, base, count);
    case VT_LPSTR: return getTexts(reader, made.calpstr, base, count);
    default: return getVariants(reader, made.capropvar, count);
    }
}

}  // namespace

void putValue(CHostMessageWriter& writer, const PROPVARIANT* value)
{
    writer.putU32(value != nullptr ? 1 : 0);
    if (value == nullptr) return;
    const VARTYPE base = static_cast<VARTYPE>(value->vt & ~VT_VECTOR);
    if ((value->vt & VT_VECTOR) && isVectorElement(base)) {
        putVector(writer, *value, base);
        return;
    }
    const WireItem item = value->vt & VT_VECTOR ? WireItem() : scalarItem(*value);
    writer.putU32(item.type);
    putItem(writer, item, false, textUnits(item, maxValueTextBytes / (item.unitBytes ? item.unitBytes : 1)));
}

bool getValue(CHostMessageReader& reader, PROPVARIANT*& value)
{
    value = nullptr;
    std::uint32_t present = 0;
    if (!reader.getU32(present) || present > 1) return false;
    if (present == 0) return true;
    std::uint32_t type = 0;
    if (!reader.getU32(type)) return false;
    const VARTYPE vt = static_cast<VARTYPE>(type);
    const bool vector = (vt & VT_VECTOR) != 0;
    const VARTYPE base = static_cast<VARTYPE>(vt & ~VT_VECTOR);
    if (type != vt || !(vector ? isVectorElement(base) : isTravellingScalar(vt))) return false;
    PROPVARIANT* made = static_cast<PROPVARIANT*>(CoTaskMemAlloc(sizeof(PROPVARIANT)));
    if (made == nullptr) throw std::bad_alloc();
    std::memset(made, 0, sizeof *made);
    made->vt = vt;
    bool ok = false;
    try {
        ok = vector ? getVector(reader, base, *made) : getScalar(reader, vt, *made);
    } catch (const std::bad_alloc&) {
        PropVariantClear(made);
        CoTaskMemFree(made);
        throw;
    }
    if (!ok) {
        PropVariantClear(made);
        CoTaskMemFree(made);
        return false;
    }
    value = made;
    return true;
}

}  // namespace host_protocol
