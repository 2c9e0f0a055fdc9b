#include "isolation/CProcessHostLinks.h"

#include <chrono>

namespace {

class CProcessHostLink final : public IHostLink {
public:
    bool start(const char* program, std::uint64_t systemLimitBytes, bool sandboxed,
               std::string& error) override
    {
        return m_process.start(program, systemLimitBytes, sandboxed, error);
    }
    std::uint64_t channelToken() const override { return m_process.channelToken(); }
    DHostProcess::WriteResult write(const void* bytes, std::size_t count, std::uint32_t timeoutMs) override
    {
        return m_process.write(bytes, count, timeoutMs);
    }
    DHostProcess::ReadResult read(void* buffer, std::size_t capacity, std::uint32_t timeoutMs,
                                  std::size_t& received) override
    {
        return m_process.read(buffer, capacity, timeoutMs, received);
    }
    void end(std::uint32_t graceMs) override { m_process.end(graceMs); }
    std::string describeEnd() const override { return m_process.describeEnd(); }

private:
    DHostProcess m_process;
};

}  // namespace

IHostLink* CProcessHostLinks::makeLink()
{
    return new CProcessHostLink;
}

std::uint64_t CProcessHostLinks::nowMs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

CProcessHostLinks& CProcessHostLinks::instance()
{
    static CProcessHostLinks links;
    return links;
}
