#include "host/BatchReport.h"

#include <nlohmann/json.hpp>

namespace {

nlohmann::json textOrNull(const std::string& text)
{
    // A default-constructed json value is null.
    return text.empty() ? nlohmann::json() : nlohmann::json(text);
}

}  // namespace

bool BatchReport::create(const std::string& path)
{
    return m_output.create(path);
}

std::string BatchReport::line(const DocumentOutcome& outcome)
{
    // ordered_json keeps the keys in the order written here.
    nlohmann::ordered_json object;
    object["path"] = outcome.path;
    object["status"] = statusToken(outcome.status);
    object["output"] = textOrNull(outcome.output);
    object["output_bytes"] = outcome.outputBytes;
    object["milliseconds"] = outcome.milliseconds;
    object["fields"] = outcome.hasFieldNames ? nlohmann::json(outcome.fieldNames) : nlohmann::json();
    object["log"] = textOrNull(outcome.logLine);
    object["error"] = textOrNull(outcome.error);
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool BatchReport::write(const DocumentOutcome& outcome)
{
    const std::string text = line(outcome) + "\n";
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_ok) m_ok = m_output.write(text);
    return m_ok;
}
