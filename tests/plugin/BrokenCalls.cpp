/*
 * Holds a table that pairs chunk scripts, each with one placeholder line, with the script that
 * yields the same text up to the break, and fills that placeholder in. The header's extern
 * declaration gives the const array external linkage.
 */
#include "BrokenCalls.h"

const BrokenCall brokenCalls[6] = {
    {"Load", "load", "LoadIFilter", "%\nchunk text none\ntext one\n", nullptr},
    {"Init", "init", "Init", "%\nchunk text none\ntext one\n", nullptr},
    {"GetChunk", "get-chunk", "GetChunk", "chunk text none\ntext one\n%\nchunk text eop\ntext two\n",
     "chunk text none\ntext one\n"},
    {"GetText", "get-text", "GetText", "chunk text none\ntext one\nchunk text eop\ntext two\n%\ntext three\n",
     "chunk text none\ntext one\nchunk text eop\ntext two\n"},
    // The title is still a pending field when the call breaks.
    {"GetValue", "get-value", "GetValue",
     "chunk text none\ntext one\nchunk value none propid=2\nvalue LPWSTR Title\nchunk value none propid=4\n"
     "%\nvalue LPWSTR Author\nchunk text eop\ntext two\n",
     "chunk text none\ntext one\nchunk value none propid=2\nvalue LPWSTR Title\n"},
    {"Release", "release", "Release", "chunk text none\ntext one\nchunk text eop\ntext two\n%\n",
     "chunk text none\ntext one\nchunk text eop\ntext two\n"},
};

std::string withLine(const char* script, const std::string& line)
{
    std::string out = script;
    // Just the first "%" is replaced, and a script without one comes back unchanged. The newline
    // after "%" stays, so the line is passed without its own.
    const std::size_t at = out.find('%');
    if (at != std::string::npos) out.replace(at, 1, line);
    return out;
}
