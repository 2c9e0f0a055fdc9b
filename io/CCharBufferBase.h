// A byte buffer that a reader hands out from.
#pragma once

#include <cstdint>

class CCharBufferBase {
public:
    CCharBufferBase() = default;
    virtual ~CCharBufferBase();

    CCharBufferBase(const CCharBufferBase&) = delete;
    CCharBufferBase& operator=(const CCharBufferBase&) = delete;

    // Room for n bytes: keeps a large enough buffer, else a fresh one with
    // its first n bytes zero. False, with no buffer, when memory is short.
    bool ensureCapacity(std::int64_t n);

    std::int64_t capacity() const { return m_capacity; }

protected:
    std::int32_t m_ownsBuffer = 0;
    char* m_buffer = nullptr;
    std::int64_t m_capacity = 0;
};
