// A text writer that takes text as UTF-8, undecoded, where its characters
// pass as they are: whole characters of well-formed UTF-8, none of them LF,
// in the C1 range or a surrogate, a character above U+FFFF as its four
// bytes. It writes the bytes that writeRun and writeSurrogatePair write for
// the same characters.
#pragma once

#include <cstdint>

class IUtf8RunWriter {
public:
    virtual void writeUtf8Run(const char* bytes, std::int64_t count) = 0;

protected:
    ~IUtf8RunWriter() = default;
};
