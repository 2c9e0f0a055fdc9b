// Keeps filters from reading a document while the object lives: on Windows
// a handle on it that shares nothing; on Linux, which has no mandatory
// locks, its read permission taken away (for root too, on this thread).
#pragma once

#include <memory>
#include <string>

class DocumentLock {
public:
    explicit DocumentLock(const std::string& path);
    ~DocumentLock();

    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

    bool isHeld() const;

    // What the filter's failed open of a locked document is logged as.
    static const char* openResult();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
