#include "support/LogCapture.h"

#include <algorithm>

namespace {

std::mutex capturedLock;
std::vector<std::string> captured;

}  // namespace

LogCapture::LogCapture()
{
    clear();
    setHostLogCallback(&LogCapture::receive);
}

LogCapture::~LogCapture()
{
    setHostLogCallback(nullptr);
}

void LogCapture::receive(const char* line)
{
    std::lock_guard<std::mutex> guard(capturedLock);
    captured.emplace_back(line);
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard<std::mutex> guard(capturedLock);
    return captured;
}

std::vector<std::string> LogCapture::messages() const
{
    std::vector<std::string> out;
    for (std::string line : lines()) {
        if (line.size() > 1 && line[0] == '[') line.erase(0, line.find("]  ") + 3);
        line.erase(0, line.find_first_not_of('\t'));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        out.push_back(line);
    }
    return out;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> guard(capturedLock);
    captured.clear();
}

int countLines(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

int indexOf(const std::vector<std::string>& lines, const std::string& line)
{
    const auto found = std::find(lines.begin(), lines.end(), line);
    return found == lines.end() ? -1 : static_cast<int>(found - lines.begin());
}
