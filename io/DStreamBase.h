// The abstract byte stream that files (and the library's other streams) implement.
#pragma once

#include <cstdint>

class DStreamBase {
public:
    virtual ~DStreamBase() = default;

    virtual std::int64_t getLength() = 0;
    virtual std::int64_t getPosition() = 0;
    virtual std::int64_t read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t write(const void* data, std::int64_t count) = 0;
    // 0, or -1 on failure.
    virtual std::int32_t seek(std::int64_t position) = 0;
    virtual std::int32_t setLength(std::int64_t length) = 0;
    virtual bool isWritable() = 0;
    virtual bool isReadable() = 0;
    virtual bool isValid() = 0;
};
