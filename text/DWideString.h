// A UTF-16 string, for the IFilter, COM and the wide Win32 calls.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

class DWideString {
public:
    DWideString();
    explicit DWideString(const char* utf8);
    ~DWideString();

    DWideString(const DWideString&) = delete;
    DWideString& operator=(const DWideString&) = delete;

    const WCHAR* text() const { return m_text; }
    int length() const { return m_length; }
    int capacity() const { return m_capacity; }

    // Room for n units (exactly n + 1 with the NUL); the capacity, or 0
    // when memory is refused.
    int reserve(int n);
    void assignUtf8(const char* text, int byteCount = -1);
    void assignAnsi(const char* text);
    void appendAnsi(const char* text);
    void appendWide(const WCHAR* utf16, int count = -1);
    void insertWide(const WCHAR* utf16, int position);
    void remove(int position, int count);

private:
    struct Storage {
        std::int64_t units = 0;
        WCHAR* block = nullptr;
        bool owned = false;
        // Where the string lives when the heap refuses even the first block.
        WCHAR fallback[3] = {0, 0, 0};
    };

    void start(int units);
    void setLength(int n);
    void addAnsi(const char* text);

    WCHAR* m_text = nullptr;
    int m_length = 0;
    int m_capacity = 0;
    Storage m_storage;
};
