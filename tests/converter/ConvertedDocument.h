// Documents for the IFilter converter's tests: an engine record naming a
// file, and a file converted in one output code.
#pragma once

#include <cstdint>
#include <string>

#include "support/FakeEngineStream.h"
#include "support/ReaderBytes.h"

// An engine record for a document whose file is path.
class Document {
public:
    explicit Document(const std::string& path, const char* temporaryName = nullptr) : m_path(path)
    {
        m_stream.record().fileName = m_path.c_str();
        m_stream.record().temporaryName = temporaryName;
    }
    const InputStreamRecord* record() { return &m_stream.record(); }

private:
    std::string m_path;
    FakeEngineStream m_stream{""};
};

// The converted bytes of the file at path in one output code; the
// converter must open it, convert it to the end and release its filter.
std::string convertFile(const std::string& path, std::int32_t code);
