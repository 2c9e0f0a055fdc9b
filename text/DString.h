// The library's 8-bit string: growable, always NUL-terminated, over a heap
// buffer or a caller-supplied one. Text is UTF-8 or ANSI bytes, as filled.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

class DString {
public:
    // Heap buffer of capacity + 1 bytes; without memory, no buffer and capacity 0.
    explicit DString(std::int64_t capacity);
    // Over the caller's buffer of `size` bytes; a null or tiny one means a heap
    // buffer of capacity max(size, 512).
    DString(char* externalBuffer, std::int64_t size);
    // As above, or wrapping text already in the buffer when holdsText is set.
    DString(char* externalBuffer, std::int64_t size, bool holdsText, bool exactLength);
    explicit DString(const char* text);
    explicit DString(const WCHAR* utf16);
    virtual ~DString();

    DString(const DString&) = delete;
    DString& operator=(const DString&) = delete;

    virtual bool reserve(std::int64_t n);
    void reserveOrThrow(std::int64_t n);

    std::int64_t length() const { return m_length; }
    std::int64_t capacity() const { return m_capacity; }
    bool ownsBuffer() const { return m_ownsBuffer; }
    bool isEmpty() const { return m_length == 0; }
    // The text; "" while the string has no buffer.
    const char* text() const { return m_buffer ? m_buffer : ""; }

    void clear();
    void append(const char* text);
    void append(const char* text, std::int64_t n);
    void appendChar(char c);
    void assign(const char* text);
    void assign(const DString& other);
    void assignUtf16(const WCHAR* utf16, std::int64_t count);
    // The same for count units none of which is NUL: the length is where
    // the conversion ends, with no scan for a NUL.
    void assignUtf16WithoutNul(const WCHAR* utf16, std::int64_t count);
    void assignUtf16(const WCHAR* utf16);
    void assignUtf16AsAnsi(const WCHAR* utf16, std::int64_t count);
    void truncate(std::int64_t n);
    void remove(std::int64_t position, std::int64_t count);
    std::int64_t find(const char* text, std::int64_t start) const;
    void replaceAll(const char* text, const char* replacement);
    void trimRight();
    // The variable's value in this string, or null when unset or blank.
    const char* getEnv(const char* name);

    void appendInt(std::int32_t value);
    void appendInt64(std::int64_t value);
    void appendUInt(std::uint32_t value);
    void appendHex(std::int32_t value);
    void appendZeroPadded(std::uint32_t value, int width);
    void appendDouble(double value, const char* format);
    void appendGrouped(std::int64_t value, const char* separator = ",");
    void appendHexGrouped(std::int64_t value, const char* separator = ",");
    void appendDate(int year, int month, int day, char separatorChar);
    void appendTime(int hour, int minute, int second);

private:
    void takeExternal(char* externalBuffer, std::int64_t size);
    void allocateOwned(std::int64_t capacity);
    void growFor(std::int64_t n);
    // The text of count units, ASCII copied, the rest converted; true when
    // converted, with the length where the conversion ended.
    bool assignAsciiOrConvert(const WCHAR* utf16, std::int64_t count);
    void appendGroupedDigits(const char* digits, int groupSize, const char* separator);

    std::int64_t m_length = 0;
    std::int64_t m_capacity = 0;
    char* m_buffer = nullptr;
    bool m_ownsBuffer = false;
};

// True for space and the controls TAB, LF, VT, FF, CR.
inline bool isBlankChar(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// True for a null text, an empty one or one made only of blanks.
bool isBlankText(const char* text);
