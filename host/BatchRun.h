// osvconvert --batch: every document under a folder converted through the
// plug-in library, several at once, each output under the output folder at
// the same relative path with the format's extension appended. An output is
// written under a temporary name beside its final one and renamed when
// complete. The plug-in's debug log is on for the whole batch: it is the
// only place that tells a crash, a timeout or the reason of a refusal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "host/BatchReport.h"
#include "host/BatchTally.h"
#include "host/CommandLine.h"
#include "host/DocumentTree.h"
#include "host/PluginLibrary.h"
#include "host/StopRequest.h"
#include "host/TextOutput.h"

class BatchRun {
public:
    // messages: standard error, for the progress line and the summary.
    BatchRun(const CommandOptions& options, const PluginLibrary& plugin, TextOutput& messages);
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // The whole batch; the exit status (ExitStatus.h).
    int run();

    // What an output's temporary name adds to the final one.
    static const char* temporarySuffix() { return ".osvconvert-part"; }

private:
    int fail(int status, const std::string& message);
    bool prepare();
    // One worker thread: documents until none is left or a stop is asked.
    void work();
    DocumentOutcome convert(const TreeDocument& document);
    // The output written under its temporary name, then renamed; false
    // with outcome.error set when it could not be.
    bool writeOutput(class ViewerSession& session, const std::filesystem::path& target,
                     DocumentOutcome& outcome);
    bool isFresh(const TreeDocument& document, const std::filesystem::path& target) const;
    bool makeFolder(const std::filesystem::path& folder, std::string& error);
    void finish(const DocumentOutcome& outcome);
    void waitForWorkers(std::size_t workers);
    double seconds() const;

    const CommandOptions& m_options;
    const PluginLibrary& m_plugin;
    TextOutput& m_messages;
    std::filesystem::path m_outputRoot;
    const char* m_extension = "";
    DocumentTree m_tree;
    BatchReport m_report;
    bool m_reporting = false;
    StopRequest m_stop;

    std::mutex m_lock;  // guards everything below
    std::condition_variable m_changed;
    std::size_t m_next = 0;
    std::size_t m_workersDone = 0;
    BatchTally m_tally{0, 0};
    std::set<std::filesystem::path> m_folders;
    std::chrono::steady_clock::time_point m_start;
};
