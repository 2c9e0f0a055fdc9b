// A filter host that breaks the protocol on purpose, for the library's
// tests: the real host, but for one frame chosen by OSV_GARBAGE_MODE (read
// when it starts), which it sends malformed:
//   oversized     the first chunk frame's header claims 4294967280 bytes
//   wrong-kind    the first chunk frame has the kind 999
//   short-chunk   the first chunk frame lacks its last field
//   long-text     the first text frame carries 5000 units
//   bad-value     the first value frame holds a vector type
//   bad-version   the ready frame names version 99
//   half-frame    half of the first chunk frame, then the host ends (code 5)
//   failed-filter the loaded frame gives a filter with a failed load
//   early-stop    the first chunk frame says stopped, long before the
//                 document's deadline
//   bad-index     with the ready frame, the ring toward the host claims to
//                 have been read far past what the library wrote (Linux,
//                 where the channel is memory both processes share)
// Any other mode (or none) changes nothing.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "filterhost/CFilterHostServer.h"
#include "platform/Platform.h"

using host_protocol::Kind;

namespace {

class CGarbageHostServer : public CFilterHostServer {
public:
    CGarbageHostServer(DHostChannel& channel, std::string mode)
        : CFilterHostServer(channel), m_mode(std::move(mode))
    {
    }

protected:
    bool sendFrame(const unsigned char* frame, std::size_t bytes) override
    {
        std::uint32_t kind = 0;
        std::memcpy(&kind, frame, sizeof kind);
        std::vector<unsigned char> out(frame, frame + bytes);
        if (!m_spoilt && spoil(static_cast<Kind>(kind), out)) m_spoilt = true;
        return CFilterHostServer::sendFrame(out.data(), out.size());
    }

private:
    static void setWord(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value)
    {
        std::memcpy(out.data() + at, &value, sizeof value);
    }

    bool spoil(Kind kind, std::vector<unsigned char>& out)
    {
        const std::size_t payload = host_protocol::headerBytes;
        if (kind == Kind::chunk && m_mode == "oversized") {
            setWord(out, 4, 0xFFFFFFF0u);
        } else if (kind == Kind::chunk && m_mode == "wrong-kind") {
            setWord(out, 0, 999);
        } else if (kind == Kind::chunk && m_mode == "short-chunk") {
            out.resize(out.size() - 4);
            setWord(out, 4, static_cast<std::uint32_t>(out.size() - payload));
        } else if (kind == Kind::text && m_mode == "long-text") {
            // result, claimed count, then the unit count.
            std::vector<unsigned char> units(5000 * sizeof(WCHAR), 'x');
            out.resize(payload + 8);
            out.resize(payload + 12 + units.size());
            setWord(out, payload + 8, 5000);
            std::memcpy(out.data() + payload + 12, units.data(), units.size());
            setWord(out, 4, static_cast<std::uint32_t>(out.size() - payload));
        } else if (kind == Kind::value && m_mode == "bad-value" && out.size() >= payload + 12) {
            // result, present, then the type.
            setWord(out, payload + 8, VT_VECTOR | VT_I4);
        } else if (kind == Kind::chunk && m_mode == "early-stop") {
            out.resize(payload + 4);
            setWord(out, 0, static_cast<std::uint32_t>(Kind::stopped));
            setWord(out, 4, 4);
            setWord(out, payload, static_cast<std::uint32_t>(host_protocol::Call::getChunk));
        } else if (kind == Kind::loaded && m_mode == "failed-filter") {
            setWord(out, payload, static_cast<std::uint32_t>(E_FAIL));
        } else if (kind == Kind::ready && m_mode == "bad-version") {
            setWord(out, payload, 99);
        } else if (kind == Kind::ready && m_mode == "bad-index") {
            breakRingIndex();
        } else if (kind == Kind::chunk && m_mode == "half-frame") {
            CFilterHostServer::sendFrame(out.data(), out.size() / 2);
            flushFrames();
            std::_Exit(5);
        } else {
            return false;
        }
        return true;
    }

    // The channel's mapping as the system lists it; the read index of the
    // ring toward the host 64 bytes in. The host writes it again only once
    // it reads the library's next request, which the library checks first.
    static void breakRingIndex()
    {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line)) {
            if (line.find("/memfd:osv-filter-host") == std::string::npos) continue;
            const std::uintptr_t start = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
            reinterpret_cast<std::atomic<std::uint64_t>*>(start + 64)->store(std::uint64_t(1) << 40);
            return;
        }
    }

    std::string m_mode;
    bool m_spoilt = false;
};

}  // namespace

int main(int argc, char** argv)
{
    DHostChannel channel;
    if (argc != 2 || !channel.open(argv[1])) return CFilterHostServer::badStart;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const char* mode = std::getenv("OSV_GARBAGE_MODE");
    CGarbageHostServer server(channel, mode != nullptr ? mode : "");
    return server.run();
}
