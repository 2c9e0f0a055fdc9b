// The library's side of filter hosts against a host the input plays, in
// process: the pool and the forwarding filter (CHostFilter) over links of
// memory (IHostLink) whose rings are the library's own (DSharedRing), and
// a clock that moves only when the played host makes the library wait, so
// that a host that stalls costs no real time. The input gives the settings
// and the host's every move: frames well formed or not, split at any
// point, each a while after the last; raw bytes; stalls; an end; a ring
// index that cannot be; a start that fails. The target drives documents
// as the chunk loop does and checks that every document ends with one
// "Filter host ..." line that its outcome gives, or with none and a clean
// outcome; that no call into a host outlasts its deadline (plus the starts
// it waited for); and that every host's link is ended and gone with the
// pool. The sanitizers find faults and leaks.
//
// Input: four bytes of settings (timeout, documents per host, documents,
// idle time), then, in the order the library asks, one byte before each
// document (the time since the last, whether the loop leaves text unread),
// and the played host's moves: a byte for each start (15 fails it), a
// byte for each write that finds the host has not read (0-4 it read all,
// 5 it stalls, 6 it ends, 7 a false read index), and for each read with
// nothing pending a move (see Move) followed by its fields.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzFailure.h"
#include "FuzzInput.h"
#include "diag/DocumentOutcome.h"
#include "diag/Logging.h"
#include "isolation/CHostFilter.h"
#include "isolation/FilterHostPool.h"
#include "isolation/HostProtocol.h"
#include "isolation/IHostLink.h"
#include "platform/Platform.h"
#include "platform/posix/SharedRing.h"

namespace {

using host_protocol::Kind;

constexpr std::uint32_t startBoundMs = 10000;
constexpr std::size_t toHostRingBytes = 64;
constexpr std::size_t toLibraryRingBytes = 4096;
// Bounds on the chunk loop, so that a host that answers for ever ends.
constexpr int mostChunks = 24;
constexpr int mostPieces = 24;

const std::uint32_t timeouts[] = {1000, 1, 50, 60000};
const std::uint32_t documentsPerHost[] = {1, 2, 3, 1000};
const std::uint32_t idleTimes[] = {60000, 10, 1000};
const std::uint64_t gaps[] = {0, 1, 100, 40000};
const std::int32_t results[] = {S_OK,
                                FILTER_E_END_OF_CHUNKS,
                                E_FAIL,
                                FILTER_E_NO_MORE_TEXT,
                                FILTER_S_LAST_TEXT,
                                FILTER_E_NO_MORE_VALUES,
                                FILTER_E_NO_TEXT,
                                FILTER_E_NO_VALUES,
                                FILTER_E_EMBEDDING_UNAVAILABLE,
                                FILTER_E_LINK_UNAVAILABLE,
                                FILTER_E_ACCESS,
                                E_OUTOFMEMORY};
const std::uint32_t valueTypes[] = {VT_EMPTY,
                                    VT_I4,
                                    VT_UI8,
                                    VT_BOOL,
                                    VT_FILETIME,
                                    VT_LPWSTR,
                                    VT_BSTR,
                                    VT_LPSTR,
                                    VT_BLOB,
                                    VT_I2,
                                    VT_VECTOR | VT_I4,
                                    VT_VECTOR | VT_LPWSTR,
                                    VT_VECTOR | VT_VARIANT};

// The played host's moves when the library reads and nothing is pending.
enum Move : std::uint8_t {
    sendReady,
    sendLoaded,
    sendInitialized,
    sendChunk,
    sendText,
    sendValue,
    sendReleased,
    sendFault,
    sendOverLimit,
    sendRaw,
    sendAnyHeader,
    stall,
    endHost,
    falseWriteIndex,
    moveCount
};

class CPlayedLinks;

// One host: its rings, its pending bytes, its moves from the input.
class CPlayedLink final : public IHostLink {
public:
    explicit CPlayedLink(CPlayedLinks& links);
    ~CPlayedLink() override;

    bool start(const char*, std::uint64_t, bool, std::string& error) override;
    std::uint64_t channelToken() const override { return 0; }
    DHostProcess::WriteResult write(const void* bytes, std::size_t count, std::uint32_t timeoutMs) override;
    DHostProcess::ReadResult read(void* buffer, std::size_t capacity, std::uint32_t timeoutMs,
                                  std::size_t& received) override;
    void end(std::uint32_t) override { m_ended = true; }
    std::string describeEnd() const override { return "exit code 3"; }

private:
    // Queues the host's next frame or bytes, within timeoutMs of which
    // waited have passed; false when it moved otherwise.
    bool queue(std::uint32_t timeoutMs, std::uint32_t& waited, DHostProcess::ReadResult& instead);
    void queueFrame(Kind kind);
    void putResult();
    void putUnits(std::uint32_t most);

    CPlayedLinks& m_links;
    FuzzInput& m_input;
    DRingControl m_controls[2] = {};
    unsigned char m_toHostBytes[toHostRingBytes] = {};
    unsigned char m_toLibraryBytes[toLibraryRingBytes] = {};
    // The library's view and the host's of each ring.
    DSharedRing m_libraryOut, m_hostIn, m_libraryIn, m_hostOut;
    host_protocol::CHostMessageWriter m_writer;
    std::vector<unsigned char> m_pending;
    bool m_ended = false;
};

class CPlayedLinks final : public IHostLinks {
public:
    explicit CPlayedLinks(FuzzInput& input) : m_input(input) {}

    IHostLink* makeLink() override { return new CPlayedLink(*this); }
    std::uint64_t nowMs() override { return m_now; }

    FuzzInput& input() { return m_input; }
    // The played host made the library wait.
    void pass(std::uint64_t ms) { m_now += ms; }
    int alive = 0;
    int started = 0;

private:
    FuzzInput& m_input;
    std::uint64_t m_now = 1000000;
};

CPlayedLink::CPlayedLink(CPlayedLinks& links) : m_links(links), m_input(links.input())
{
    m_libraryOut.attach(&m_controls[0], m_toHostBytes, toHostRingBytes);
    m_hostIn.attach(&m_controls[0], m_toHostBytes, toHostRingBytes);
    m_hostOut.attach(&m_controls[1], m_toLibraryBytes, toLibraryRingBytes);
    m_libraryIn.attach(&m_controls[1], m_toLibraryBytes, toLibraryRingBytes);
    ++m_links.alive;
}

CPlayedLink::~CPlayedLink()
{
    if (!m_ended) fuzzFailure("a host's link went without its end");
    --m_links.alive;
}

bool CPlayedLink::start(const char*, std::uint64_t, bool, std::string& error)
{
    ++m_links.started;
    if (m_input.byte() % 16 == 15) {
        error = "played: no start";
        return false;
    }
    return true;
}

DHostProcess::WriteResult CPlayedLink::write(const void* bytes, std::size_t count, std::uint32_t timeoutMs)
{
    if (m_ended) fuzzFailure("a write to a host that was ended");
    if (timeoutMs == 0) fuzzFailure("a write with no time left");
    // The host's move: it read all it had (0-4), reads nothing now (5),
    // has ended (6), or shows a read index that cannot be (7).
    const std::uint8_t move = m_input.left() == 0 ? 6 : m_input.byte() % 8;
    if (move <= 4) {
        unsigned char sink[toHostRingBytes];
        std::size_t taken = 0;
        m_hostIn.take(sink, sizeof sink, taken);
    } else if (move == 6) {
        return DHostProcess::WriteResult::ended;
    } else if (move == 7) {
        m_controls[0].consumed.store(m_input.number<std::uint64_t>());
    }
    const unsigned char* at = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        std::size_t moved = 0;
        const DSharedRing::Step step = m_libraryOut.put(at, count, moved);
        if (step == DSharedRing::Step::broken) return DHostProcess::WriteResult::broken;
        at += moved;
        count -= moved;
        if (count == 0) break;
        // No room: the host has not read what came before.
        m_links.pass(timeoutMs);
        return DHostProcess::WriteResult::timedOut;
    }
    return DHostProcess::WriteResult::written;
}

void CPlayedLink::putResult()
{
    m_writer.putI32(m_input.byte() % 2 == 0 ? m_input.choose(results) : m_input.number<std::int32_t>());
}

void CPlayedLink::putUnits(std::uint32_t most)
{
    std::uint32_t count = m_input.number<std::uint16_t>() % (most + 1);
    std::vector<WCHAR> units(count);
    for (WCHAR& unit : units) unit = static_cast<WCHAR>(m_input.byte() == 0 ? 0 : 'a' + m_input.byte() % 26);
    // Now and then a count that is not the units that follow.
    if (m_input.byte() == 0xFF) count = m_input.number<std::uint32_t>();
    m_writer.putU32(count);
    m_writer.putBytes(units.data(), units.size() * sizeof(WCHAR));
}

void CPlayedLink::queueFrame(Kind kind)
{
    m_writer.begin(kind);
    switch (kind) {
    case Kind::ready:
        m_writer.putU32(m_input.byte() == 0xFF ? m_input.number<std::uint32_t>() : host_protocol::version);
        m_writer.putU32(m_input.number<std::uint32_t>());
        break;
    case Kind::loaded:
        putResult();
        m_writer.putU32(m_input.byte() % 3);
        break;
    case Kind::initialized:
        putResult();
        m_writer.putU32(m_input.number<std::uint32_t>());
        break;
    case Kind::chunk: {
        putResult();
        // Chunk id, break type, flags (mostly text or value), locale.
        m_writer.putU32(m_input.number<std::uint32_t>());
        m_writer.putU32(m_input.byte() % 6);
        const std::uint8_t flags = m_input.byte();
        m_writer.putU32(flags < 0xF0 ? 1u + flags % 2 : flags);
        m_writer.putU32(m_input.number<std::uint32_t>());
        const std::string guid = m_input.bytes(16);
        m_writer.putBytes(guid.data(), guid.size());
        if (guid.size() < 16) m_writer.putBytes("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16 - guid.size());
        const std::uint8_t kindOfName = m_input.byte() % 3;
        m_writer.putU32(kindOfName == 2 ? m_input.number<std::uint32_t>() : kindOfName);
        if (kindOfName == PRSPEC_PROPID) {
            m_writer.putU32(m_input.number<std::uint32_t>());
        } else if (kindOfName == PRSPEC_LPWSTR) {
            const bool named = m_input.byte() % 2 == 0;
            m_writer.putU32(named ? 1 : 0);
            if (named) putUnits(64);
        }
        m_writer.putU32(m_input.number<std::uint32_t>());
        m_writer.putU32(m_input.number<std::uint32_t>());
        m_writer.putU32(m_input.number<std::uint32_t>());
        break;
    }
    case Kind::text:
        putResult();
        m_writer.putU32(m_input.number<std::uint16_t>());
        putUnits(host_protocol::textPieceUnits + 8);
        break;
    case Kind::value: {
        putResult();
        const bool present = m_input.byte() % 4 != 0;
        m_writer.putU32(present ? 1 : 0);
        if (!present) break;
        const std::uint32_t type = m_input.choose(valueTypes);
        m_writer.putU32(type);
        // A vector: its count, then its items as a single value's (those
        // of variants each with its type).
        const bool vector = (type & VT_VECTOR) != 0;
        const std::uint32_t items = vector ? m_input.byte() % 6 : 1;
        if (vector) m_writer.putU32(items);
        for (std::uint32_t i = 0; i < items; ++i) {
            std::uint32_t base = type & ~VT_VECTOR;
            if (base == VT_VARIANT) {
                base = m_input.choose(valueTypes) & ~VT_VECTOR;
                m_writer.putU32(base);
            }
            if (base == VT_LPWSTR || base == VT_BSTR || base == VT_LPSTR) {
                m_writer.putU32(m_input.byte() % 2);
                putUnits(32);
            } else if (base != VT_EMPTY && base != VT_BLOB) {
                m_writer.putU64(m_input.number<std::uint64_t>());
            }
        }
        break;
    }
    case Kind::released: m_writer.putU64(m_input.number<std::uint64_t>()); break;
    case Kind::fault: {
        m_writer.putU32(m_input.byte() % 8);
        const std::string name = m_input.bytes(m_input.byte() % 80);
        m_writer.putCounted(name.data(), static_cast<std::uint32_t>(name.size()));
        break;
    }
    case Kind::overLimit:
        m_writer.putU32(m_input.byte() % 8);
        m_writer.putU64(m_input.number<std::uint64_t>());
        break;
    default: break;
    }
    // Now and then a few bytes more, or fewer, than the frame holds.
    const unsigned char* frame = m_writer.frame();
    std::size_t bytes = m_writer.frameBytes();
    const std::uint8_t spoil = m_input.byte();
    if (spoil == 0xFE && bytes > host_protocol::headerBytes)
        bytes -= 1 + m_input.byte() % (bytes - host_protocol::headerBytes);
    m_pending.insert(m_pending.end(), frame, frame + bytes);
    if (spoil == 0xFF) m_pending.push_back(m_input.byte());
}

bool CPlayedLink::queue(std::uint32_t timeoutMs, std::uint32_t& waited, DHostProcess::ReadResult& instead)
{
    if (m_input.left() == 0) {
        instead = DHostProcess::ReadResult::ended;
        return false;
    }
    switch (static_cast<Move>(m_input.byte() % moveCount)) {
    case sendReady: queueFrame(Kind::ready); break;
    case sendLoaded: queueFrame(Kind::loaded); break;
    case sendInitialized: queueFrame(Kind::initialized); break;
    case sendChunk: queueFrame(Kind::chunk); break;
    case sendText: queueFrame(Kind::text); break;
    case sendValue: queueFrame(Kind::value); break;
    case sendReleased: queueFrame(Kind::released); break;
    case sendFault: queueFrame(Kind::fault); break;
    case sendOverLimit: queueFrame(Kind::overLimit); break;
    case sendRaw: {
        const std::string raw = m_input.bytes(1 + m_input.byte() % 64);
        m_pending.insert(m_pending.end(), raw.begin(), raw.end());
        break;
    }
    case sendAnyHeader: {
        // Any kind and length, then a few bytes of payload.
        const std::uint32_t header[2] = {m_input.number<std::uint32_t>(), m_input.number<std::uint32_t>()};
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(header);
        m_pending.insert(m_pending.end(), bytes, bytes + sizeof header);
        const std::string payload = m_input.bytes(m_input.byte() % 32);
        m_pending.insert(m_pending.end(), payload.begin(), payload.end());
        break;
    }
    case stall: {
        const std::uint32_t ms = m_input.number<std::uint16_t>();
        if (waited + ms >= timeoutMs) {
            m_links.pass(timeoutMs - waited);
            instead = DHostProcess::ReadResult::timedOut;
            return false;
        }
        waited += ms;
        m_links.pass(ms);
        return true;
    }
    case endHost: instead = DHostProcess::ReadResult::ended; return false;
    case falseWriteIndex: m_controls[1].produced.store(m_input.number<std::uint64_t>()); return true;
    case moveCount: break;
    }
    return true;
}

DHostProcess::ReadResult CPlayedLink::read(void* buffer, std::size_t capacity, std::uint32_t timeoutMs,
                                           std::size_t& received)
{
    received = 0;
    if (m_ended) fuzzFailure("a read from a host that was ended");
    if (timeoutMs == 0) fuzzFailure("a read with no time left");
    std::uint32_t waited = 0;
    for (;;) {
        std::size_t moved = 0;
        const DSharedRing::Step step = m_libraryIn.take(buffer, capacity, moved);
        if (step == DSharedRing::Step::broken) return DHostProcess::ReadResult::broken;
        if (moved > 0) {
            received = moved;
            return DHostProcess::ReadResult::data;
        }
        DHostProcess::ReadResult instead = DHostProcess::ReadResult::data;
        if (m_pending.empty() && !queue(timeoutMs, waited, instead)) return instead;
        if (m_pending.empty()) continue;
        // What is pending goes out whole, or split, a while after the last.
        const std::uint8_t split = m_input.byte();
        std::size_t piece = m_pending.size();
        if (split & 0x80) piece = 1 + split % piece;
        if (split & 0x40) {
            const std::uint32_t delay = m_input.number<std::uint16_t>();
            if (waited + delay >= timeoutMs) {
                m_links.pass(timeoutMs - waited);
                return DHostProcess::ReadResult::timedOut;
            }
            waited += delay;
            m_links.pass(delay);
        }
        std::size_t put = 0;
        if (m_hostOut.put(m_pending.data(), piece, put) != DSharedRing::Step::moved) {
            // After a false index the host's own view of the ring may take
            // nothing more: it sends nothing from then on.
            m_links.pass(timeoutMs - waited);
            return DHostProcess::ReadResult::timedOut;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(put));
    }
}

// The lines of the log that tell of a document's host: the message after
// the thread's number and the indentation starts so.
std::vector<std::string> hostLines;

void receiveLine(const char* line)
{
    std::string message(line);
    const std::size_t numbered = message.find("]  ");
    if (message.rfind("[", 0) == 0 && numbered != std::string::npos) message.erase(0, numbered + 3);
    message.erase(0, message.find_first_not_of('\t'));
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    if (message.rfind("Filter host ", 0) == 0) hostLines.push_back(message);
}

// The time one call may take: its deadline, and the starts it waited for.
void checkTime(CPlayedLinks& links, std::uint64_t before, int startsBefore, std::uint32_t timeoutMs,
               const char* call)
{
    const std::uint64_t bound = timeoutMs > startBoundMs ? timeoutMs : startBoundMs;
    const std::uint64_t starts = static_cast<std::uint64_t>(links.started - startsBefore);
    const std::uint64_t allowed = (starts + 1) * (2 * bound + timeoutMs);
    if (links.nowMs() - before > allowed)
        fuzzFailure(std::string(call) + " took " + std::to_string(links.nowMs() - before) +
                    " ms, more than " + std::to_string(allowed));
}

// One document as the chunk loop drives it.
void convert(FilterHostPool& pool, CPlayedLinks& links, FuzzInput& input, std::uint32_t timeoutMs)
{
    const std::uint8_t choices = input.byte();
    links.pass(gaps[choices % 4]);
    const bool leaveText = (choices & 0x10) != 0;
    const bool askAfterFailure = (choices & 0x20) != 0;
    DDocumentOutcome outcome;
    DocumentOutcomeScope scope(&outcome);
    hostLines.clear();
    std::uint64_t before = links.nowMs();
    int startsBefore = links.started;
    void* loaded = nullptr;
    const HRESULT result = CHostFilter::load(pool, OSV_WIDE("C:\\docs\\played.cks"), 0x2B2, &loaded);
    checkTime(links, before, startsBefore, timeoutMs, "LoadIFilter");
    if (SUCCEEDED(result) && loaded != nullptr) {
        IFilter* const filter = static_cast<IFilter*>(loaded);
        // One step of the loop, timed.
        const auto timed = [&](const char* call, auto body) {
            before = links.nowMs();
            startsBefore = links.started;
            const HRESULT got = body();
            checkTime(links, before, startsBefore, timeoutMs, call);
            return got;
        };
        ULONG flags = 0;
        const HRESULT init = timed("Init", [&] { return filter->Init(0x2B2, 0, nullptr, &flags); });
        for (int chunks = 0; SUCCEEDED(init) && chunks < mostChunks; ++chunks) {
            STAT_CHUNK chunk;
            std::memset(&chunk, 0, sizeof chunk);
            const HRESULT got = timed("GetChunk", [&] { return filter->GetChunk(&chunk); });
            if (got == FILTER_E_END_OF_CHUNKS || got == E_FAIL) break;
            if (FAILED(got)) {
                if (askAfterFailure) continue;
                break;
            }
            std::uint32_t chunkFlags = 0;
            std::memcpy(&chunkFlags, &chunk.flags, sizeof chunkFlags);
            if (chunkFlags & CHUNK_TEXT) {
                for (int pieces = 0; pieces < mostPieces && !(leaveText && pieces == 1); ++pieces) {
                    WCHAR text[host_protocol::textPieceUnits];
                    ULONG count = host_protocol::textPieceUnits;
                    if (FAILED(timed("GetText", [&] { return filter->GetText(&count, text); }))) break;
                }
            } else if (chunkFlags & CHUNK_VALUE) {
                PROPVARIANT* value = nullptr;
                timed("GetValue", [&] { return filter->GetValue(&value); });
                if (value != nullptr) {
                    PropVariantClear(value);
                    CoTaskMemFree(value);
                }
            }
        }
        timed("Release", [&] { return static_cast<HRESULT>(filter->Release()); });
    }
    // One line for a host that failed, given as the outcome; none for a clean end.
    if (hostLines.size() > 1) fuzzFailure("two host failures in one document: " + hostLines[1]);
    const bool clean = outcome.status() == OutcomeStatus::converted;
    if (hostLines.empty() != clean)
        fuzzFailure(std::string("the outcome ") + outcomeStatusName(outcome.status()) + " for " +
                    (hostLines.empty() ? "no host failure" : hostLines[0]));
    if (!clean && hostLines[0] != outcome.reason())
        fuzzFailure("the outcome's reason " + std::string(outcome.reason()) + " for " + hostLines[0]);
    if (!clean && outcome.status() != OutcomeStatus::failed && outcome.status() != OutcomeStatus::crashed &&
        outcome.status() != OutcomeStatus::timedOut)
        fuzzFailure(std::string("a host failure as ") + outcomeStatusName(outcome.status()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    FilterIsolationSettings settings;
    settings.enabled = true;
    settings.timeoutMs = input.choose(timeouts);
    settings.documentsPerHost = input.choose(documentsPerHost);
    const int documents = 1 + input.byte() % 4;
    settings.idleMs = input.choose(idleTimes);
    std::strcpy(settings.hostProgram, "/played/osvfilterhost");
    setHostLogCallback(&receiveLine);
    CPlayedLinks links(input);
    {
        FilterHostPool pool(settings, links);
        for (int i = 0; i < documents; ++i) convert(pool, links, input, settings.timeoutMs);
    }
    setHostLogCallback(nullptr);
    if (links.alive != 0) fuzzFailure("a host outlived its pool");
    return 0;
}
