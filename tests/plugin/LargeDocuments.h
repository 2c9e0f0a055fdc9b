// Large generated documents that mix every kind of character the stages
// treat apart: ASCII runs, two-, three- and four-byte UTF-8, markup and RTF
// characters, controls, the C1 range, no-break spaces, noncharacters, every
// line end, ill-formed bytes, long lines that text pieces and decoding
// pieces cut inside characters, many paragraphs. The same text every time.
#pragma once

#include <cstddef>
#include <string>

// UTF-8 text (with a byte-order mark and some ill-formed bytes) of about
// size bytes, for the plain-text filter.
std::string plainTextDocument(std::size_t size);
// UTF-16LE text with its byte-order mark: pairs, lone halves, NUL units,
// every line end, and an odd byte at the end.
std::string utf16TextDocument(std::size_t units);
// A chunk script of about `chunks` text chunks with every break type, text
// in pieces (pairs split between pieces and by the 1024-unit offer, NUL
// units, lone halves), value chunks among them, failing calls.
std::string chunkScriptDocument(int chunks);

// A document file opened through the exported entry point and read in
// blocks of changing sizes, some far larger than any buffer of the reader.
struct ConvertedDocument {
    bool opened = false;
    std::string bytes;
    // The progress value of each block, in order.
    std::string progress;
};
ConvertedDocument convertThroughEntry(const std::string& path, int code);
