// Windows only: the documents of the tests under Wine, written for the
// converter's tests and for the library's and osvconvert's alike, and what
// they convert to in UTF-8 (code 107).
#pragma once

#include <cstdint>
#include <string>

// UTF-8 to UTF-16.
std::wstring wide(const std::string& utf8);

// The chunk script of every compound document: one text chunk.
extern const char bodyScript[];

// Wine keeps one section per property-set stream, and the user-defined set
// shares its stream with the document-summary set; a compound document
// under Wine holds one of the two, so each has a document of its own.

// Summary set (title, author, keywords, a FILETIME date and an R8 value,
// written byte by byte for the R8) and document-summary set (company,
// category and an id without a name). The path, for chaining.
std::string writeReport(const std::string& path);
// Wine lists a set's properties in an order of its own, and opening the
// user-defined set opens the document-summary stream again, so that
// stream's properties come twice.
extern const char reportUtf8[];

// A title and the user-defined set with its named properties. (Wine
// cannot read back a set whose third name has an odd length.)
std::string writeCustom(const std::string& path);
extern const char customUtf8[];

// The output of writeReport's and writeCustom's documents in one output
// code: the body, every named property (none in code 234, which writes no
// field block), and neither the unnamed id nor the R8 value.
void expectReportAndCustomFields(const std::string& output, std::int32_t code);

// Title and author in one property set, 8-bit in code page 1252 ("Café
// Müller", "Renée Groß") or the same in UTF-16.
std::string writeNames(const std::string& path, bool ansi);
extern const char namesUtf8[];

// The title and author of names (support/CodePageNames.h) in a summary set
// of their code page. Wine reads such a set's 8-bit texts as they stand only
// in a process whose ANSI code page is the set's (it converts them to the
// ANSI code page), so tests of these documents run in such a locale.
struct CodePageNames;
std::string writeCodePageNames(const std::string& path, const CodePageNames& names);

// A title ("Found") alone; written through the "\\?\" form, so the full
// path may be longer than 260 characters.
std::string writeTitled(const std::string& path);
extern const char titledUtf8[];

// A title and a set that is listed but cannot be opened.
std::string writeBroken(const std::string& path);
