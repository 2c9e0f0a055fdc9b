// An engine input stream over bytes in memory, with the engine's callbacks,
// recording how it is called.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/HostRecords.h"

class FakeEngineStream {
public:
    explicit FakeEngineStream(std::string bytes) : m_bytes(std::move(bytes))
    {
        std::memset(&m_record, 0, sizeof m_record);
        m_record.fileName = "C:\\docs\\report.txt";
        m_record.size32 = static_cast<std::int32_t>(m_bytes.size());
        m_record.userData = this;
        m_record.seek = &seek32;
        m_record.read = &read;
        m_record.close = &close;
        m_record.sizeField = InputStreamRecord::completeSize;
        m_record.size64 = static_cast<std::int64_t>(m_bytes.size());
        m_record.seek64 = &seek64;
    }

    InputStreamRecord& record() { return m_record; }
    // The counts the read callback was asked for, in order.
    const std::vector<std::int32_t>& reads() const { return m_reads; }
    int seeks32() const { return m_seeks32; }
    int seeks64() const { return m_seeks64; }
    int closes() const { return m_closes; }

private:
    static FakeEngineStream& self(void* userData) { return *static_cast<FakeEngineStream*>(userData); }

    static void seek32(void* userData, std::int32_t position)
    {
        self(userData).m_position = position;
        ++self(userData).m_seeks32;
    }

    static void seek64(void* userData, std::int64_t position)
    {
        self(userData).m_position = position;
        ++self(userData).m_seeks64;
    }

    static std::int32_t read(void* userData, void* buffer, std::int32_t count)
    {
        FakeEngineStream& stream = self(userData);
        stream.m_reads.push_back(count);
        const std::int64_t left = static_cast<std::int64_t>(stream.m_bytes.size()) - stream.m_position;
        const std::int32_t n = static_cast<std::int32_t>(count < left ? count : left);
        if (n <= 0) return 0;
        std::memcpy(buffer, stream.m_bytes.data() + stream.m_position, static_cast<std::size_t>(n));
        stream.m_position += n;
        return n;
    }

    static void close(void* userData) { ++self(userData).m_closes; }

    std::string m_bytes;
    InputStreamRecord m_record;
    std::int64_t m_position = 0;
    std::vector<std::int32_t> m_reads;
    int m_seeks32 = 0;
    int m_seeks64 = 0;
    int m_closes = 0;
};
