#include "host/BatchRun.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "host/ConsoleText.h"
#include "host/EngineFileStream.h"
#include "host/ExitStatus.h"
#include "host/FieldNameScanner.h"
#include "host/OutputFormats.h"
#include "host/ViewerSession.h"

namespace fs = std::filesystem;

namespace {

// Comparing with std::errc matches by condition, not by raw number, so a system code fits when its
// category maps it there. Anything else falls back to the library's own message.
std::string reasonOf(const std::error_code& error)
{
    return error == std::errc::no_such_file_or_directory                            ? "no such folder"
           : error == std::errc::permission_denied                                  ? "access denied"
           : error == std::errc::file_exists || error == std::errc::not_a_directory ? "a file has the name"
           : error == std::errc::no_space_on_device                                 ? "the disk is full"
                                                                                    : error.message();
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

// Below this the progress line would only flicker.
constexpr std::chrono::milliseconds progressInterval(100);
// How long the summary of a stopped batch waits for the count's total.
constexpr std::chrono::seconds countGrace(1);
// Documents the walk may be ahead of the workers: enough that none waits,
// and that they find documents of several folders to spread over.
constexpr std::size_t leastQueued = 2048;
// What a partial output's name adds to the final one.
constexpr char partialSuffix[] = ".partial";

std::size_t workerCount(int jobs)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return jobs > 0 ? static_cast<std::size_t>(jobs) : cores;
}

}  // namespace

BatchRun::BatchRun(const CommandOptions& options, const PluginLibrary& plugin, TextOutput& messages)
    : m_options(options),
      m_plugin(plugin),
      m_messages(messages),
      m_queue(std::max(leastQueued, 16 * workerCount(options.jobs)))
{
}

int BatchRun::fail(int status, const std::string& message)
{
    m_messages.write("osvconvert: " + escapeControls(message) + "\n");
    return status;
}

double BatchRun::seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

bool BatchRun::openOutputRoot(std::string& error)
{
    // The folders of OUT_DIR's own path are the user's: made as named.
    const fs::path root = fs::u8path(m_options.output);
    std::error_code code;
    fs::create_directories(root, code);
    std::string reason;
    if (code || !fs::is_directory(root, code)) {
        reason = reasonOf(code ? code : std::make_error_code(std::errc::file_exists));
    } else if (m_outputRoot.openRoot(m_options.output, reason)) {
        return true;
    }
    error = "cannot create the folder " + m_options.output + ": " + reason;
    return false;
}

int BatchRun::run()
{
    m_start = std::chrono::steady_clock::now();
    m_extension = outputExtension(m_options.outputFormat);
    std::string error;
    if (!m_tree.open(m_options.batch, error)) return fail(exitUnreadableInput, error);
    if (!openOutputRoot(error)) return fail(exitOutputFailed, error);
    if (m_outputRoot.identity() == m_tree.rootIdentity())
        return fail(exitBadArguments, "the output folder " + m_options.output +
                                          " is the input folder: its outputs would be taken as input");
    // Outputs appear while the walk runs: the output folder is no input,
    // whatever path leads to it.
    m_tree.exclude(m_outputRoot.identity());
    m_reporting = !m_options.report.empty();
    if (m_reporting && !m_report.create(m_options.report)) return fail(exitOutputFailed, m_report.error());

    const std::size_t workers = workerCount(m_options.jobs);
    std::thread walker([this] { walk(); });
    std::thread counter([this] { count(); });
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < workers; ++i) threads.emplace_back([this] { work(); });
    waitForWorkers(workers);
    m_queue.close();
    for (std::thread& thread : threads) thread.join();
    walker.join();
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, countGrace, [this] { return m_countDone; });
    }
    m_countAbandoned = true;
    counter.join();

    const bool interrupted = m_stop.requested() && !m_queue.drained();
    m_messages.write(m_tally.summary(seconds(), interrupted, m_options.skipExisting));
    if (interrupted) return exitInterrupted;
    if (m_reporting && !m_report.isOk())
        return fail(exitOutputFailed, "the report is incomplete: " + m_report.error());
    return m_tally.allWell() ? exitConverted : exitSomeFailed;
}

void BatchRun::walk()
{
    // With each document's size and time, which its input record needs:
    // looked at here, beside the workers.
    const bool whole = m_tree.walk(
        [this](TreeDocument& document) {
            if (m_stop.requested()) return false;
            return !m_options.shard.takes(document.relative) || m_queue.push(std::move(document));
        },
        true);
    if (whole) m_queue.finish();
}

void BatchRun::count()
{
    // Names only: no look at any file.
    std::size_t files = 0;
    const bool whole = m_tree.walk(
        [&](TreeDocument& document) {
            if (m_countAbandoned) return false;
            if (m_options.shard.takes(document.relative)) ++files;
            return true;
        },
        false);
    const std::lock_guard<std::mutex> lock(m_lock);
    if (whole) m_tally.setTotal(files);
    m_countDone = true;
    m_changed.notify_all();
}

void BatchRun::waitForWorkers(std::size_t workers)
{
    const bool showProgress = !m_options.log && m_messages.isConsole();
    std::size_t shownWidth = 0;
    std::unique_lock<std::mutex> lock(m_lock);
    while (m_workersDone < workers) {
        m_changed.wait_for(lock, progressInterval);
        // The walk may wait for room that no worker will make now.
        if (m_stop.requested()) m_queue.close();
        if (!showProgress) continue;
        const std::string line = m_tally.progressLine(seconds());
        // Blanks over what a longer line before left.
        const std::string blanks(shownWidth > line.size() ? shownWidth - line.size() : 0, ' ');
        m_messages.write("\r" + line + blanks);
        shownWidth = line.size();
    }
    if (shownWidth > 0) m_messages.write("\r" + std::string(shownWidth, ' ') + "\r");
}

void BatchRun::work()
{
    OutputPlace place(m_outputRoot);
    TreeDocument document;
    DocumentQueue::Hold hold;
    while (!m_stop.requested() && m_queue.pop(document, hold)) finish(convert(document, place));
    const std::lock_guard<std::mutex> lock(m_lock);
    ++m_workersDone;
    m_changed.notify_all();
}

void BatchRun::finish(const DocumentOutcome& outcome)
{
    // Written outside m_lock, as the report has a lock of its own. A failed write does not stop
    // the batch; run() asks isOk() at the end.
    if (m_reporting) m_report.write(outcome);
    const std::lock_guard<std::mutex> lock(m_lock);
    m_tally.add(outcome);
}

bool BatchRun::isFresh(const TreeDocument& document, OutputPlace& place, DocumentOutcome& outcome) const
{
    std::string reason;
    const OutputFolder* folder = place.enter(document.folder(), false, reason);
    const std::string name = document.name() + m_extension;
    std::int64_t written = 0;
    std::uint64_t size = 0;
    if (folder == nullptr || !folder->fileStamp(name, written, size) || written <= document.lastWrite)
        return false;
    outcome.status = DocumentStatus::skipped;
    outcome.output = joined(document.folder(), name);
    outcome.outputBytes = size;
    return true;
}

DocumentOutcome BatchRun::convert(const TreeDocument& document, OutputPlace& place)
{
    const auto started = std::chrono::steady_clock::now();
    DocumentOutcome outcome;
    outcome.path = document.relative;
    outcome.inputBytes = document.size;
    if (!document.failure.empty()) {
        outcome.error = document.failure;
        return outcome;
    }
    if (m_options.skipExisting && isFresh(document, place, outcome)) return outcome;

    // The plug-in opens the document by its name: the stream is only
    // opened if the plug-in reads it.
    EngineFileStream input;
    input.describe(document.source, static_cast<std::int64_t>(document.size), document.lastWrite);
    {
        ViewerSession session(m_plugin);
        const bool opened = session.open(input.record(), m_options.outputFormat);
        outcome.status = session.verdict().status;
        outcome.logLine = session.verdict().reason;
        if (opened && !writeOutput(session, document, place, outcome))
            outcome.status = DocumentStatus::failed;
    }
    // A declined document that went away or cannot be read is osvconvert's
    // to explain, not a matter of filters.
    const bool declined =
        outcome.status == DocumentStatus::noFilter || outcome.status == DocumentStatus::failed;
    EngineFileStream readable;
    if (declined && outcome.error.empty() && !readable.open(document.source)) {
        outcome.status = DocumentStatus::failed;
        outcome.logLine.clear();
        outcome.error = readable.error();
    }
    if (outcome.status == DocumentStatus::failed && outcome.error.empty() && outcome.logLine.empty())
        outcome.error = "the plug-in declined the document";
    outcome.milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    return outcome;
}

bool BatchRun::writeOutput(ViewerSession& session, const TreeDocument& document, OutputPlace& place,
                           DocumentOutcome& outcome)
{
    const OutputFolder* folder = place.enter(document.folder(), true, outcome.error);
    if (folder == nullptr) return false;
    const std::string name = document.name() + m_extension;
    // Whatever did not convert whole is never under the final name.
    const bool partial = outcome.status != DocumentStatus::converted;
    const std::string written = partial ? name + partialSuffix : name;
    OutputFile file;
    std::string reason;
    if (!folder->create(written, file, reason)) {
        outcome.error = "cannot create the output " + folder->pathOf(written) + ": " + reason;
        return false;
    }
    FieldNameScanner fields(m_options.outputFormat);
    const bool read = session.readAll([&](const char* bytes, std::int32_t count, std::int32_t) {
        fields.scan(bytes, static_cast<std::size_t>(count));
        outcome.outputBytes += static_cast<std::uint64_t>(count);
        return file.write(bytes, static_cast<std::size_t>(count), reason);
    });
    if (!read || !file.commit(written, reason)) {
        outcome.error = std::string(read ? "cannot rename the output to " : "cannot write the output ") +
                        folder->pathOf(written) + ": " + reason;
        outcome.outputBytes = 0;
        return false;
    }
    // A complete conversion leaves no partial text of an earlier run beside
    // it; a folder made in this run has none.
    if (!partial && !folder->isNew()) folder->remove(name + partialSuffix);
    outcome.output = joined(document.folder(), written);
    outcome.hasFieldNames = fields.marksNames();
    outcome.fieldNames = fields.names();
    return true;
}
