// What a fuzz target finds besides the sanitizers' reports: a broken
// promise of the code under test. The message goes to standard error and the
// process aborts, which libFuzzer reports as a crash, keeping the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] inline void fuzzFailure(const std::string& message)
{
    std::fprintf(stderr, "fuzz target: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

// Bytes as C escapes, for messages about short texts.
inline std::string escapedBytes(const std::string& bytes, std::size_t limit = 200)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        }
    }
    if (bytes.size() > limit) out += "...";
    return out;
}
