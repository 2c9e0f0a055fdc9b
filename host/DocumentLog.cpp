#include "host/DocumentLog.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The message of a log line: after "[n]  ", the TABs, and before the line end.
std::string_view messageOf(const char* line)
{
    const char* start = line;
    if (*start == '[') {
        const char* digit = start + 1;
        while (*digit >= '0' && *digit <= '9') ++digit;
        if (digit > start + 1 && std::strncmp(digit, "]  ", 3) == 0) start = digit + 3;
    }
    while (*start == '\t') ++start;
    std::size_t length = std::strlen(start);
    while (length > 0 && (start[length - 1] == '\n' || start[length - 1] == '\r')) --length;
    return std::string_view(start, length);
}

// "<Call> crashed" or "<Call> crashed: <fault>", as the client logs a fault
// in a call into a filter.
bool isCrashLine(std::string_view message)
{
    const std::size_t blank = message.find(' ');
    if (blank == 0 || blank == std::string_view::npos) return false;
    const std::string_view rest = message.substr(blank);
    return startsWith(rest, " crashed") && (rest.size() == 8 || rest[8] == ':');
}

// The result in "... NAME(0x8004170c) ...", or 0.
std::uint32_t resultOf(std::string_view message)
{
    const std::size_t at = message.find("(0x");
    if (at == std::string_view::npos) return 0;
    const std::string digits(message.substr(at + 3, 8));
    return static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
}

// Results of a filter that was found but could not take the document; any
// other failure of the load means that no filter is registered for it.
bool isDocumentError(std::uint32_t result)
{
    const std::uint32_t e_accessdenied = 0x80070005u;
    const std::uint32_t e_outofmemory = 0x8007000Eu;
    return (result & 0xFFFFFF00u) == 0x80041700u ||  // FILTER_E_*
           (result & 0xFFFF0000u) == 0x80030000u ||  // STG_E_*: the file itself
           result == e_accessdenied || result == e_outofmemory;
}

// How the plug-in says that it lost part of the output and fails the document.
constexpr std::string_view lostOutput = "-- the output is incomplete";

}  // namespace

void DocumentLog::take(const char* line)
{
    // Most lines are none of these and are not copied.
    const std::string_view message = messageOf(line);
    if (startsWith(message, "Filter host timed out")) {
        if (m_timeout.empty()) m_timeout = message;
    } else if (startsWith(message, "Filter host ended") || isCrashLine(message)) {
        if (m_crash.empty()) m_crash = message;
    } else if (!m_refusal.empty()) {
        return;
    } else if (startsWith(message, "Open returned ")) {
        m_refusal = message;
        m_refusalIsNoFilter = !isDocumentError(resultOf(message));
    } else if (startsWith(message, "IFilter::Init returned ")) {
        m_refusal = message;
    } else if (message.size() >= lostOutput.size() &&
               message.substr(message.size() - lostOutput.size()) == lostOutput) {
        m_refusal = message;
    } else if (startsWith(message, "Unsupported platform")) {
        m_refusal = message;
        m_refusalIsNoFilter = true;
    }
}

DocumentStatus DocumentLog::status(bool opened) const
{
    if (!m_timeout.empty()) return DocumentStatus::timedOut;
    if (!m_crash.empty()) return DocumentStatus::crashed;
    if (opened) return DocumentStatus::converted;
    return m_refusalIsNoFilter ? DocumentStatus::noFilter : DocumentStatus::failed;
}

const std::string& DocumentLog::explanation(bool opened) const
{
    static const std::string none;
    switch (status(opened)) {
    case DocumentStatus::timedOut: return m_timeout;
    case DocumentStatus::crashed: return m_crash;
    case DocumentStatus::converted: return none;
    default: return m_refusal;
    }
}
