// The vector paths of the text kernels (text/TextKernels.h) against the
// reference kernels, and the converters and string operations built on
// them under each path: for the unit tests and the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/TextKernels.h"

// Text of the pieces the kernels tell apart, one piece for each byte of
// choices: ASCII, LF, CR, NUL, characters of two to four bytes at the edges
// of their ranges, the C1 range, runs long enough to cross blocks, and
// ill-formed sequences (cut, overlong, encoded surrogates, beyond U+10FFFF,
// bytes that lead nothing).
std::string kernelUtf8(const std::uint8_t* choices, std::size_t count);
// Units of every kind the same way: ASCII, one and two more bytes in UTF-8,
// surrogate pairs, lone high and low surrogates, runs across blocks.
std::u16string kernelUtf16(const std::uint8_t* choices, std::size_t count);

// What path's kernels, and the converters and string operations under it,
// do otherwise than the reference on the text: from every start within the
// first blocks and for every length up to a few blocks and the whole, into
// exactly sized blocks (what a sanitizer sees read or written outside them
// is its to report), and nothing written past the output. Empty when they
// agree. The process's path is the same again afterwards.
std::string kernelDifferences(VectorPath path, const std::string& utf8, const std::u16string& utf16);
