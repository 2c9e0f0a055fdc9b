/*
 * Packs calls and results into frames for the channel between the library and a filter host, and
 * reads them back. A writer is used in the order begin, puts, frame, and the last of these fills
 * in the length. A reader walks a received payload, checks each step against the bytes left and
 * stays failed after the first miss. putChunk with getChunk, and putValue with getValue, must
 * agree field by field, since nothing in a payload names its fields. Numbers keep the machine's
 * byte order, which suits two processes on one machine.
 */
#include "isolation/HostProtocol.h"

#include <cstring>
#include <new>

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

void putValue(CHostMessageWriter& writer, const PROPVARIANT* value)
{
    // A null value is sent as a lone 0, which getValue reads back as success with a null pointer.
    writer.putU32(value != nullptr ? 1 : 0);
    if (value == nullptr) return;
    const VARTYPE type = value->vt;
    if (isScalar(type)) {
        std::uint64_t raw = 0;
        static_assert(sizeof value->hVal == sizeof raw, "the union's first 8 bytes");
        // Copies the whole 8 bytes even for a narrow type such as VT_I2, so that one layout serves
        // every scalar.
        std::memcpy(&raw, &value->hVal, sizeof raw);
        writer.putU32(type);
        writer.putU64(raw);
    } else if (isMarkerOnly(type)) {
        writer.putU32(type);
    } else if (type == VT_BSTR || type == VT_LPWSTR) {
        const WCHAR* text = type == VT_BSTR ? value->bstrVal : value->pwszVal;
        writer.putU32(type);
        writer.putU32(text != nullptr ? 1 : 0);
        if (text != nullptr)
            writer.putUnits(
                text, unitsUpToNul(text, maxValueTextBytes / static_cast<std::uint32_t>(sizeof(WCHAR))));
    } else if (type == VT_LPSTR) {
        writer.putU32(type);
        writer.putU32(value->pszVal != nullptr ? 1 : 0);
        if (value->pszVal != nullptr)
            writer.putCounted(value->pszVal, bytesUpToNul(value->pszVal, maxValueTextBytes));
    } else {
        // A type the protocol does not carry arrives as VT_EMPTY: the reader still gets a value,
        // but one without content.
        writer.putU32(VT_EMPTY);
    }
}

// On success the value, unless null, belongs to the caller, in CoTaskMem memory with its string
// allocated as its type demands. On false it is null and nothing stays allocated.
bool getValue(CHostMessageReader& reader, PROPVARIANT*& value)
{
    value = nullptr;
    std::uint32_t present = 0;
    if (!reader.getU32(present) || present > 1) return false;
    if (present == 0) return true;
    std::uint32_t type = 0;
    if (!reader.getU32(type)) return false;
    const VARTYPE vt = static_cast<VARTYPE>(type);
    // Comparing with the narrowed type refuses numbers wider than VARTYPE: 0x10008 would otherwise
    // be cut to 8 and pass as VT_BSTR.
    if (type != vt || !(vt == VT_EMPTY || isScalar(vt) || isMarkerOnly(vt) || isText(vt))) return false;
    PROPVARIANT* made = static_cast<PROPVARIANT*>(CoTaskMemAlloc(sizeof(PROPVARIANT)));
    if (made == nullptr) throw std::bad_alloc();
    // Zeroed, so that a text sent as absent, or one that fails to read, leaves a null pointer for
    // PropVariantClear to meet.
    std::memset(made, 0, sizeof *made);
    bool ok = true;
    if (isScalar(vt)) {
        std::uint64_t raw = 0;
        ok = reader.getU64(raw);
        std::memcpy(&made->hVal, &raw, sizeof raw);
    } else if (isText(vt)) {
        std::uint32_t textPresent = 0;
        ok = reader.getU32(textPresent) && textPresent <= 1;
        if (ok && textPresent == 1 && vt == VT_LPSTR) {
            const char* bytes = nullptr;
            std::uint32_t count = 0;
            ok = reader.getCounted(bytes, maxValueTextBytes, count);
            if (ok) {
                // The count was bounded by maxValueTextBytes, so adding 1 for the NUL cannot wrap.
                made->pszVal = static_cast<LPSTR>(CoTaskMemAlloc(count + 1));
                if (made->pszVal == nullptr) {
                    CoTaskMemFree(made);
                    throw std::bad_alloc();
                }
                std::memcpy(made->pszVal, bytes, count);
                made->pszVal[count] = 0;
            }
        } else if (ok && textPresent == 1) {
            const unsigned char* bytes = nullptr;
            std::uint32_t count = 0;
            ok = reader.getUnitsInPlace(bytes, maxValueTextBytes / sizeof(WCHAR), count);
            if (ok) {
                WCHAR* text = nullptr;
                if (vt == VT_BSTR) {
                    // PropVariantClear frees a BSTR with SysFreeString, so it must come from the
                    // Sys allocator. The call reserves a unit beyond count, where the NUL goes.
                    text = SysAllocStringLen(nullptr, count);
                    made->bstrVal = text;
                } else {
                    text = static_cast<WCHAR*>(CoTaskMemAlloc((count + 1) * sizeof(WCHAR)));
                    made->pwszVal = text;
                }
                if (text == nullptr) {
                    // The string was not allocated, so the outer block is all there is to free
                    // before throwing.
                    CoTaskMemFree(made);
                    throw std::bad_alloc();
                }
                std::memcpy(text, bytes, count * sizeof(WCHAR));
                text[count] = 0;
            }
        }
    }
    // Set before the failure check, so that PropVariantClear sees the type that matches the
    // union's contents.
    made->vt = vt;
    if (!ok) {
        PropVariantClear(made);
        CoTaskMemFree(made);
        return false;
    }
    value = made;
    return true;
}

}  // namespace host_protocol
