// Title and author of a summary set that names a code page of its own, as
// 8-bit texts in that code page: the documents the converter's tests write
// as compound files under Wine and serve through the test storage provider
// on Linux, and what they convert to in UTF-8 (code 107), the same bytes on
// both: the author first, in the order Wine's storage lists a title and
// author written in that order.
#pragma once

#include <cstdint>
#include <ostream>

struct CodePageNames {
    const char* label;
    std::uint16_t codePage;
    const char* title;
    const char* author;
    const char* utf8;
};

inline void PrintTo(const CodePageNames& names, std::ostream* os)
{
    *os << names.label;
}

inline const CodePageNames codePageNames[] = {
    // "日本語の報告", "山田 太郎"
    {"ShiftJis", 932, "\x93\xFA\x96{\x8C\xEA\x82\xCC\x95\xF1\x8D\x90",
     "\x8E"
     "R\x93"
     "c \x91\xBE\x98Y",
     " Author: \t\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E\t\r\n"
     "Title: \t\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\xA0\xB1\xE5\x91\x8A\t\r\n \r\nBody of "
     "the document."},
    // "Годовой отчёт", "Иван Петров"
    {"Cyrillic", 1251, "\xC3\xEE\xE4\xEE\xE2\xEE\xE9 \xEE\xF2\xF7\xB8\xF2",
     "\xC8\xE2\xE0\xED \xCF\xE5\xF2\xF0\xEE\xE2",
     " Author: \t\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2\t\r\n"
     "Title: \t\xD0\x93\xD0\xBE\xD0\xB4\xD0\xBE\xD0\xB2\xD0\xBE\xD0\xB9 "
     "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82\t\r\n"
     " \r\nBody of the document."},
    // "Рџ" in 1251 is "П" in UTF-8: the code page wins.
    {"CyrillicThatLooksLikeUtf8", 1251, "\xD0\x9F", "\xC8\xE2\xE0\xED",
     " Author: \t\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\t\r\nTitle: \t\xD0\xA0\xD1\x9F\t\r\n \r\nBody of the "
     "document."},
};
