// The batch report: one JSON object a line for each document, written as
// the documents finish.
#pragma once

#include <mutex>
#include <string>

#include "host/DocumentOutcome.h"
#include "host/TextOutput.h"

class BatchReport {
public:
    // path: UTF-8; an existing file is replaced.
    bool create(const std::string& path);
    const std::string& error() const { return m_output.error(); }

    // Safe from any thread. False once a line could not be written.
    bool write(const DocumentOutcome& outcome);
    bool isOk() const { return m_ok; }

    // The line for one document, without its line end: path, status,
    // output (null when none was written), output_bytes, milliseconds,
    // fields (null when the format does not mark field names), log and
    // error (null when there is none). Text that
    // is not UTF-8 comes out with U+FFFD in its place.
    static std::string line(const DocumentOutcome& outcome);

private:
    TextOutput m_output;
    std::mutex m_lock;
    bool m_ok = true;
};
