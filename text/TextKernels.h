// The loops over text that have vector paths: each path (plain C++, SSE2,
// AVX2) fills a record of the same functions, and one record serves the
// process, the widest that the processor has. The plain C++ record is the
// reference the others are tested against. Units are UTF-16 code units of
// any 16-bit type, read and written as their bytes. It includes nothing of
// ours, so that every folder may use it.
#pragma once

#include <cstddef>
#include <cstdint>

enum class VectorPath { scalar, sse2, avx2 };

// What ends a run of whole well-formed UTF-8 characters besides an
// ill-formed or cut sequence: flags of wellFormedUtf8Length.
enum Utf8RunStops : unsigned {
    stopAtLineFeed = 1,
    stopAtCarriageReturn = 2,
    // U+0080 to U+009F (C2 80 to C2 9F)
    stopAtC1 = 4,
};

// Where the plain-text filter's reading of lines stands between two bytes.
struct TextLineState {
    bool atLineStart;
    // The line before ended an empty line: an LF at a line start.
    bool emptyLineSeen;
};

struct TextKernels {
    // The UTF-8 form of units whose last is no high surrogate, a pair of
    // surrogates as one character and a half without its partner as its own
    // three bytes, into out, which has room for 3 bytes a unit; nothing is
    // written past the bytes returned.
    std::size_t (*utf16ToUtf8)(const std::uint16_t* units, std::size_t count, char* out);
    // How many bytes from the start are whole well-formed characters
    // (RFC 3629: no surrogates, nothing above U+10FFFF, no overlong forms)
    // before the first that stops flags out (Utf8RunStops).
    std::size_t (*wellFormedUtf8Length)(const char* bytes, std::size_t count, unsigned stops);
    // The UTF-16 form of count bytes of whole well-formed characters into
    // out, which has room for a unit a byte; nothing is written past the
    // units returned.
    std::size_t (*utf8ToUtf16)(const char* bytes, std::size_t count, std::uint16_t* out);
    // The bytes of the units from the start up to U+007F, into out, which has
    // room for count bytes: those past the bytes returned are scratch.
    std::size_t (*asciiToBytes)(const std::uint16_t* units, std::size_t count, char* out);
    // The plain-text filter's ASCII: the units of the bytes from the start
    // below 0x80 other than CR, up to the first after an empty line (where a
    // paragraph may end), into out, state following the LFs taken. Nothing
    // is written past the units returned.
    std::size_t (*asciiLinesToUtf16)(const char* bytes, std::size_t count, std::uint16_t* out,
                                     TextLineState& state);
};

// The kernels of the process's path: the widest the processor has, or the
// one OSV_TEST_VECTOR_PATH names (scalar, sse2 or avx2; tests only) when the
// processor has it.
const TextKernels& textKernels();
VectorPath vectorPath();
// A path's kernels, which run only where processorHas(path).
const TextKernels& textKernels(VectorPath path);
bool processorHas(VectorPath path);
const char* vectorPathName(VectorPath path);
// Tests: the process takes path's kernels from now on (the processor must
// have it).
void useVectorPath(VectorPath path);
