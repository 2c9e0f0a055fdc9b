// What the sandbox probes report: the lines "name=result" of a document's
// UTF-8 text, by name.
#pragma once

#include <map>
#include <sstream>
#include <string>

inline std::map<std::string, std::string> probeResults(const std::string& text)
{
    std::map<std::string, std::string> results;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) results[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return results;
}
