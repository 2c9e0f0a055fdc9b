// A filter host that attacks the library with time and order, for the
// library's tests: the real host, but for what OSV_HOSTILE_MODE (read when
// it starts) chooses; OSV_HOSTILE_STEP_MS paces the slow modes.
//   never-reading    says ready, then never reads a request again, but
//                    answers a whole empty document after another for ever
//   trickle          sends the loaded frame a byte a step
//   pieces           sends the first chunk frame in pieces of 4 bytes, a
//                    piece a step
//   large-frame      the first chunk frame's header announces the largest
//                    payload there is; the host sends its few bytes and stops
//   wrong-order      sends the initialized frame before the loaded frame
//   extra-text       sends a text frame where the second chunk frame belongs
//   forged-fault     reports a fault in the first GetChunk whose name holds
//                    a line end and a line of the log's own, and ends
//   exit-between     ends (code 6) when the load's answer is due
//   exit-before-ready ends (code 9) instead of saying ready
//   slow-release     waits a step before each released frame, as a
//                    filter's slow Release would
//   spare-fails      ends (code 9) instead of saying ready when it is the
//                    second host started since OSV_HOSTILE_COUNTER (a file
//                    holding a count) was emptied
// Any other mode (or none) changes nothing.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "filterhost/CFilterHostServer.h"
#include "platform/Platform.h"

using host_protocol::Kind;

namespace {

std::string setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

void pause(std::uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The hosts started since the counter file was emptied, this one included.
int startsCounted()
{
    const std::string path = setting("OSV_HOSTILE_COUNTER");
    int count = 0;
    std::ifstream(path) >> count;
    std::ofstream(path, std::ios::trunc) << ++count;
    return count;
}

class CHostileHostServer : public CFilterHostServer {
public:
    CHostileHostServer(DHostChannel& channel, std::string mode, std::uint32_t stepMs)
        : CFilterHostServer(channel), m_channel(channel), m_mode(std::move(mode)), m_stepMs(stepMs)
    {
    }

protected:
    bool sendFrame(const unsigned char* frame, std::size_t bytes) override
    {
        std::uint32_t kind = 0;
        std::memcpy(&kind, frame, sizeof kind);
        if (!m_done) return attack(static_cast<Kind>(kind), frame, bytes);
        return CFilterHostServer::sendFrame(frame, bytes);
    }

private:
    // Sends bytes straight to the library in pieces, a step apart; what the
    // outbox gathered goes first.
    bool sendSlowly(const unsigned char* frame, std::size_t bytes, std::size_t piece)
    {
        if (!flushFrames()) return false;
        for (std::size_t at = 0; at < bytes; at += piece) {
            if (at > 0) pause(m_stepMs);
            if (!m_channel.write(frame + at, bytes - at < piece ? bytes - at : piece)) return false;
        }
        return true;
    }

    bool attack(Kind kind, const unsigned char* frame, std::size_t bytes)
    {
        if (kind == Kind::ready &&
            (m_mode == "exit-before-ready" || (m_mode == "spare-fails" && startsCounted() == 2)))
            std::_Exit(9);
        if (kind == Kind::loaded && m_mode == "trickle") {
            m_done = true;
            return sendSlowly(frame, bytes, 1);
        }
        if (kind == Kind::chunk && m_mode == "pieces") {
            m_done = true;
            return sendSlowly(frame, bytes, 4);
        }
        if (kind == Kind::chunk && m_mode == "large-frame") {
            std::vector<unsigned char> announced(frame, frame + bytes);
            const std::uint32_t largest = host_protocol::maxPayloadBytes;
            std::memcpy(announced.data() + 4, &largest, sizeof largest);
            if (!sendSlowly(announced.data(), announced.size(), announced.size())) return false;
            // Until the library gives up and ends this host.
            for (;;) pause(1000);
        }
        if (kind == Kind::loaded && m_mode == "wrong-order") {
            m_held.assign(frame, frame + bytes);
            return true;
        }
        if (kind == Kind::initialized && m_mode == "wrong-order") {
            m_done = true;
            return CFilterHostServer::sendFrame(frame, bytes) &&
                   CFilterHostServer::sendFrame(m_held.data(), m_held.size());
        }
        if (kind == Kind::chunk && m_mode == "extra-text" && ++m_chunks == 2) {
            host_protocol::CHostMessageWriter text;
            text.begin(Kind::text);
            text.putI32(FILTER_E_NO_MORE_TEXT);
            text.putU32(0);
            text.putUnits(nullptr, 0);
            m_done = true;
            return CFilterHostServer::sendFrame(text.frame(), text.frameBytes()) &&
                   CFilterHostServer::sendFrame(frame, bytes);
        }
        if (kind == Kind::chunk && m_mode == "forged-fault") {
            const char name[] = "SIGSEGV\r\nGetChunk crashed: SIGBUS";
            host_protocol::CHostMessageWriter fault;
            fault.begin(Kind::fault);
            fault.putU32(static_cast<std::uint32_t>(host_protocol::Call::getChunk));
            fault.putCounted(name, sizeof name - 1);
            CFilterHostServer::sendFrame(fault.frame(), fault.frameBytes());
            flushFrames();
            std::_Exit(CFilterHostServer::endedAfterFault);
        }
        if (kind == Kind::loaded && m_mode == "exit-between") std::_Exit(6);
        if (kind == Kind::released && m_mode == "slow-release") {
            if (!flushFrames()) return false;
            pause(m_stepMs);
        }
        return CFilterHostServer::sendFrame(frame, bytes);
    }

    DHostChannel& m_channel;
    const std::string m_mode;
    const std::uint32_t m_stepMs;
    bool m_done = false;
    int m_chunks = 0;
    std::vector<unsigned char> m_held;
};

// A whole document with no chunks, as the host would answer its load.
void putEmptyDocument(host_protocol::CHostMessageWriter& writer, std::vector<unsigned char>& out)
{
    writer.begin(Kind::loaded);
    writer.putI32(S_OK);
    writer.putU32(1);
    out.insert(out.end(), writer.frame(), writer.frame() + writer.frameBytes());
    writer.begin(Kind::initialized);
    writer.putI32(S_OK);
    writer.putU32(0);
    out.insert(out.end(), writer.frame(), writer.frame() + writer.frameBytes());
    STAT_CHUNK chunk;
    std::memset(&chunk, 0, sizeof chunk);
    writer.begin(Kind::chunk);
    host_protocol::putChunk(writer, FILTER_E_END_OF_CHUNKS, chunk);
    out.insert(out.end(), writer.frame(), writer.frame() + writer.frameBytes());
    writer.begin(Kind::released);
    writer.putU64(0);
    out.insert(out.end(), writer.frame(), writer.frame() + writer.frameBytes());
}

// Ready, then answers for ever without reading: the library's requests
// pile up in the channel until its writes can go no further.
int answerWithoutReading(DHostChannel& channel)
{
    host_protocol::CHostMessageWriter writer;
    writer.begin(Kind::ready);
    writer.putU32(host_protocol::version);
    writer.putU32(GetCurrentProcessId());
    if (!channel.write(writer.frame(), writer.frameBytes())) return 0;
    std::vector<unsigned char> document;
    putEmptyDocument(writer, document);
    while (channel.write(document.data(), document.size())) {
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    DHostChannel channel;
    if (argc != 2 || !channel.open(argv[1])) return CFilterHostServer::badStart;
    const std::string mode = setting("OSV_HOSTILE_MODE");
    if (mode == "never-reading") return answerWithoutReading(channel);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const std::uint32_t stepMs =
        static_cast<std::uint32_t>(std::strtoul(setting("OSV_HOSTILE_STEP_MS").c_str(), nullptr, 10));
    CHostileHostServer server(channel, mode, stepMs);
    return server.run();
}
