// osvconvert --batch: every document under a folder converted through the
// plug-in library, several at once, each output under the output folder at
// the same relative path with the format's extension appended. A walk hands
// the documents to the workers through a bounded queue while a count ahead
// of them learns the total; each output is written under a temporary name
// and put in place when complete, and the text of a document that did not
// end well goes to NAME.partial, never under its final name. How each
// document went comes from the library's outcome record.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "host/BatchReport.h"
#include "host/BatchTally.h"
#include "host/CommandLine.h"
#include "host/DocumentQueue.h"
#include "host/DocumentTree.h"
#include "host/OutputFolder.h"
#include "host/OutputPlace.h"
#include "host/PluginLibrary.h"
#include "host/StopRequest.h"
#include "host/TextOutput.h"

class ViewerSession;

class BatchRun {
public:
    // messages: standard error, for the progress line and the summary.
    BatchRun(const CommandOptions& options, const PluginLibrary& plugin, TextOutput& messages);
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // The whole batch; the exit status (ExitStatus.h).
    int run();

private:
    int fail(int status, const std::string& message);
    bool openOutputRoot(std::string& error);
    // The walk into the queue, and the count of what it will hand over.
    void walk();
    void count();
    // One worker thread: documents until none is left or a stop is asked.
    void work();
    DocumentOutcome convert(const TreeDocument& document, OutputPlace& place);
    // With --skip-existing: a final output newer than its source.
    bool isFresh(const TreeDocument& document, OutputPlace& place, DocumentOutcome& outcome) const;
    // The output written under a temporary name, then put in place; false
    // with outcome.error set when it could not be.
    bool writeOutput(ViewerSession& session, const TreeDocument& document, OutputPlace& place,
                     DocumentOutcome& outcome);
    void finish(const DocumentOutcome& outcome);
    void waitForWorkers(std::size_t workers);
    double seconds() const;

    const CommandOptions& m_options;
    const PluginLibrary& m_plugin;
    TextOutput& m_messages;
    const char* m_extension = "";
    DocumentTree m_tree;
    OutputFolder m_outputRoot;
    DocumentQueue m_queue;
    BatchReport m_report;
    bool m_reporting = false;
    StopRequest m_stop;
    // The count goes on after a stop for a moment, for the summary's total.
    std::atomic<bool> m_countAbandoned{false};

    std::mutex m_lock;  // guards everything below
    std::condition_variable m_changed;
    std::size_t m_workersDone = 0;
    bool m_countDone = false;
    BatchTally m_tally;
    std::chrono::steady_clock::time_point m_start;
};
