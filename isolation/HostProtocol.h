// The wire protocol between the library and a filter host: frames of an
// 8-byte header (kind, payload length, both 32-bit little-endian) and a
// payload of little-endian fields. Both ends build from this one module;
// each checks every length against its bound before it reads, so that a
// malformed or oversized frame is a failure of the peer, never an overrun.
//
// A conversation: the library sends start, the host answers ready (or
// refused, and ends, when it cannot confine itself as asked). Then per
// document: load, answered by loaded and, when a filter loaded, by
// initialized (the host runs Init at once, with the flags given). After a
// successful Init the host reads ahead what the chunk loop asks, in its
// order: a chunk and, after a successful chunk, the text pieces of a text
// chunk up to the piece that ends its text, or the value of a value chunk,
// then the next chunk; until a chunk call fails. After a failure that ends
// the loop (FILTER_E_END_OF_CHUNKS, E_FAIL) it releases the filter, which
// the loop does next, and sends released; after another it waits for
// getChunk, which reads ahead again, or release, answered by released. A
// host that faults in a call sends fault instead of that call's answer,
// one that passes its memory limit sends overLimit instead; either then
// ends. The chunk loop's own bounds hold in the read-ahead too: a chunk's
// text ends after emptyTextPieces answers in a row without units, and past
// the document's deadline (given with the load) the host sends stopped in
// place of the next answer and reads no further; the library then ends it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"

namespace host_protocol {

constexpr std::uint32_t version = 2;
constexpr std::size_t headerBytes = 8;
// The largest payload either end accepts.
constexpr std::uint32_t maxPayloadBytes = 16u << 20;
// The longest reason a refused frame carries.
constexpr std::uint32_t maxRefusalBytes = 200;
// Units of a text piece: what the chunk loop offers each GetText call.
constexpr std::uint32_t textPieceUnits = 1024;
// Successful GetText answers without units after which a chunk's text ends,
// as the chunk loop gives it up.
constexpr std::uint32_t emptyTextPieces = 64;

enum class Kind : std::uint32_t {
    // library to host
    start = 1,     // version, channel token, parent process id, memory limit, system limit, idle ms, sandbox
    load = 2,      // Init flags, milliseconds left of the document (0: no bound), path units
    getChunk = 3,  // empty
    release = 4,   // empty
    // host to library
    ready = 101,        // version, process id
    loaded = 102,       // load result, filter present
    chunk = 103,        // result, the chunk record, its property name
    text = 104,         // result, count claimed, units
    value = 105,        // result, value present, the value
    released = 106,     // peak memory in bytes
    fault = 107,        // call, fault name
    overLimit = 108,    // call, peak memory in bytes
    initialized = 109,  // Init result, filter flags
    stopped = 110,      // call not made: the document's deadline passed
    refused = 111,      // why the host cannot serve (its sandbox could not be set up), in place of ready
};

// The filter calls a fault or a limit names.
enum class Call : std::uint32_t { load = 0, init, getChunk, getText, getValue, release, count };

// "LoadIFilter", "Init", "GetChunk" ...; null for anything else.
const char* callName(std::uint32_t call);

// Builds one frame in a growing heap buffer. Only allocation failure throws.
class CHostMessageWriter {
public:
    CHostMessageWriter() = default;
    ~CHostMessageWriter();

    CHostMessageWriter(const CHostMessageWriter&) = delete;
    CHostMessageWriter& operator=(const CHostMessageWriter&) = delete;

    // Starts a frame of kind, dropping what was built before.
    void begin(Kind kind);
    void putU32(std::uint32_t value);
    void putU64(std::uint64_t value);
    void putI32(std::int32_t value) { putU32(static_cast<std::uint32_t>(value)); }
    void putBytes(const void* bytes, std::size_t count);
    // A 32-bit count, then the units.
    void putUnits(const WCHAR* units, std::uint32_t count);
    // A 32-bit count, then the bytes.
    void putCounted(const char* bytes, std::uint32_t count);

    // The whole frame with its header filled in.
    const unsigned char* frame();
    std::size_t frameBytes() const { return m_size; }
    std::size_t payloadBytes() const { return m_size - headerBytes; }

private:
    void reserve(std::size_t more);

    unsigned char* m_buffer = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// Reads the fields of one payload; every read checks the bytes left, and a
// failed read leaves the reader failed for good.
class CHostMessageReader {
public:
    CHostMessageReader(const unsigned char* payload, std::size_t size) : m_at(payload), m_left(size) {}

    bool getU32(std::uint32_t& value);
    bool getU64(std::uint64_t& value);
    bool getI32(std::int32_t& value);
    // A counted run of units, at most maxCount, copied to units.
    bool getUnits(WCHAR* units, std::uint32_t maxCount, std::uint32_t& count);
    // A counted run of bytes, at most maxCount, pointed to in place.
    bool getCounted(const char*& bytes, std::uint32_t maxCount, std::uint32_t& count);
    // A counted run of units pointed to in place (unaligned: copy before use).
    bool getUnitsInPlace(const unsigned char*& bytes, std::uint32_t maxCount, std::uint32_t& count);

    bool failed() const { return m_failed; }
    // True when every byte was read and no read failed.
    bool atEnd() const { return !m_failed && m_left == 0; }

private:
    bool take(void* out, std::size_t count);

    const unsigned char* m_at;
    std::size_t m_left;
    bool m_failed = false;
};

// The header's fields; false for a payload over maxPayloadBytes.
bool readHeader(const unsigned char* header, std::uint32_t& kind, std::uint32_t& payloadBytes);

// The chunk record and its name. A name is sent only for a property given
// by name, up to its NUL; a null name pointer is sent as absent.
void putChunk(CHostMessageWriter& writer, HRESULT result, const STAT_CHUNK& chunk);
// Fills chunk; name receives the units of a property name, NUL-terminated
// (room for nameRoom units), and chunk's name pointer points to it, or is
// null when the name was absent.
bool getChunk(CHostMessageReader& reader, HRESULT& result, STAT_CHUNK& chunk, WCHAR* name,
              std::uint32_t nameRoom);
// Units a chunk's property name may have.
constexpr std::uint32_t maxNameUnits = 32767;

// Elements a vector value may have on the wire.
constexpr std::uint32_t maxVectorElements = 65536;

// A value of the types whose text the library renders, vectors of them
// included (of variants: their elements that are no vectors); others travel
// as VT_EMPTY, which renders the same (as nothing). value may be null. A
// text is cut where the value would pass its bound (a payload's room), and
// so is a vector: at most maxVectorElements elements, and within the bound
// the whole elements, then the start of the first text that does not fit.
void putValue(CHostMessageWriter& writer, const PROPVARIANT* value);
// A value rebuilt in COM task memory, as a filter hands it out; null for
// none. False (and nothing allocated) for a malformed one.
bool getValue(CHostMessageReader& reader, PROPVARIANT*& value);

}  // namespace host_protocol
