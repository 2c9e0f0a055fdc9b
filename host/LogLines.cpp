#include "host/LogLines.h"

#include <atomic>
#include <string>

namespace {

// A worker converts one document at a time, and the log calls its line
// function on the thread that logs, so this attributes every line to its
// document.
thread_local DocumentLog* currentDocument = nullptr;
std::atomic<TextOutput*> echoOutput{nullptr};

}  // namespace

void takeLogLine(const char* line)
{
    if (line == nullptr) return;
    if (currentDocument != nullptr) currentDocument->take(line);
    TextOutput* echo = echoOutput.load();
    if (echo == nullptr) return;
    // The log emits one line at a time, so lines do not mix.
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    echo->write(text + "\n");
}

void echoLogLines(TextOutput* echo)
{
    echoOutput.store(echo);
}

DocumentLogScope::DocumentLogScope(DocumentLog* log) : m_previous(currentDocument)
{
    currentDocument = log;
}

DocumentLogScope::~DocumentLogScope()
{
    currentDocument = m_previous;
}
