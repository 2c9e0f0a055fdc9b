// Byte and unit views of the library's strings, for comparing in tests.
#pragma once

#include <string>

#include "platform/Platform.h"
#include "text/DString.h"
#include "text/DWideString.h"

using WideText = std::basic_string<WCHAR>;

inline std::string bytesOf(const DString& s)
{
    return std::string(s.text(), static_cast<std::size_t>(s.length()));
}

inline WideText unitsOf(const DWideString& s)
{
    return WideText(s.text(), static_cast<std::size_t>(s.length()));
}

// A readable form of bytes for failure messages: "41 c3 a9".
inline std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}
