#include "support/LogCapture.h"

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

void LogCapture::clear()
{
    std::lock_guard<std::mutex> guard(capturedLock);
    captured.clear();
}
