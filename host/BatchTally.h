// The counts of a batch so far, and the texts made of them: the progress
// line on a terminal and the summary table at the end. It keeps only what
// the summary lists, so it does not grow with the batch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/DocumentOutcome.h"

class BatchTally {
public:
    // The number of documents, once the count ahead of the workers knows it.
    void setTotal(std::size_t files);
    bool knowsTotal() const { return m_knowsTotal; }

    void add(const DocumentOutcome& outcome);
    std::size_t done() const { return m_done; }
    std::size_t count(DocumentStatus status) const { return m_counts[static_cast<int>(status)]; }
    // Whether every document so far converted, had no filter or was skipped.
    bool allWell() const;

    // seconds: since the batch started.
    std::string progressLine(double seconds) const;
    // interrupted: the batch stopped before the documents not yet done.
    std::string summary(double seconds, bool interrupted, bool showSkipped) const;

    // Documents listed under a status in the summary; the report has all.
    static constexpr std::size_t listedReasons = 10;

private:
    struct Reason {
        DocumentStatus status;
        std::string text;
    };

    bool m_knowsTotal = false;
    std::size_t m_totalFiles = 0;
    std::size_t m_done = 0;
    std::uint64_t m_doneBytes = 0;
    std::size_t m_counts[documentStatusCount] = {};
    std::vector<Reason> m_reasons;
};
