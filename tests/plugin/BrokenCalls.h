// The calls into a filter, each with a chunk script that breaks it ("%"
// stands for the line that does: "crash get-chunk null-write", "hang
// get-chunk") and the script that ends where the broken call ends the
// document; none for a document that does not open. For the tests of
// filters that crash in process and of filters in hosts that crash or hang.
#pragma once

#include <string>

struct BrokenCall {
    const char* label;
    const char* call;  // in the script's line: "get-chunk"
    const char* name;  // in the log: "GetChunk"
    const char* script;
    const char* endsThere;
};

extern const BrokenCall brokenCalls[6];

// script with its "%" replaced by line.
std::string withLine(const char* script, const std::string& line);
