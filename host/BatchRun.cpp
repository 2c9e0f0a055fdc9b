/*
 * Converts a folder tree with a pool of worker threads. run() lists the documents, makes the
 * output folder and the report, then starts the workers; each takes the next index, converts that
 * document and hands the outcome to finish(), which feeds the report and the tally. The calling
 * thread meanwhile redraws the progress line until the last worker has counted itself out. While
 * workers run, m_lock guards the index, the tally, the folder set and the worker count; the
 * plug-in's log lines find their document through a thread-local pointer instead.
 */
#include "host/BatchRun.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "host/DocumentLog.h"
#include "host/EngineFileStream.h"
#include "host/ExitStatus.h"
#include "host/FieldNameScanner.h"
#include "host/OutputFormats.h"
#include "host/ViewerSession.h"
#include "platform/Platform.h"
#include "text/DWideString.h"

namespace fs = std::filesystem;

namespace {

// The document that the calling thread converts. The log calls its line
// function on the thread that logs, and each worker converts one document
// at a time, so this attributes every line to its document.
thread_local DocumentLog* currentDocument = nullptr;
// With --log, every line goes to standard error too.
std::atomic<TextOutput*> logEcho{nullptr};

void takeLogLine(const char* line)
{
    if (line == nullptr) return;
    // Null on a thread that is not inside convert(); such a line goes only to the echo.
    if (currentDocument != nullptr) currentDocument->take(line);
    // Loaded once, so that the null test and the write use the same pointer.
    TextOutput* echo = logEcho.load();
    if (echo == nullptr) return;
    // The log emits one line at a time, so lines do not mix.
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    echo->write(text + "\n");
}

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

// The file's last change in 100 ns units, or -1. The system's own clock:
// the C++ library's is only as fine as seconds on Windows.
std::int64_t lastWriteTime(const fs::path& path)
{
    const std::string utf8 = path.u8string();
    DWideString widePath;
    widePath.assignUtf8(utf8.c_str(), static_cast<int>(utf8.size()));
    // Without FILE_SHARE_WRITE the call would fail on a file that is open for writing elsewhere.
    const HANDLE file = CreateFileW(widePath.text(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != FALSE;
    CloseHandle(file);
    if (!known) return -1;
    const FILETIME& time = information.ftLastWriteTime;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(time.dwHighDateTime) << 32 |
                                     time.dwLowDateTime);
}

// Below this the progress line would only flicker.
constexpr std::chrono::milliseconds progressInterval(100);

}  // namespace

// Keeps references to all three arguments, so they must outlive the object.
BatchRun::BatchRun(const CommandOptions& options, const PluginLibrary& plugin, TextOutput& messages)
    : m_options(options), m_plugin(plugin), m_messages(messages)
{
}

int BatchRun::fail(int status, const std::string& message)
{
    m_messages.write("osvconvert: " + message + "\n");
    return status;
}

double BatchRun::seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

// Takes m_lock itself, and std::mutex is not recursive, so no caller may hold it. The lock stays
// held during the creation, so workers that need the same folder at once make it one after the
// other.
bool BatchRun::makeFolder(const fs::path& folder, std::string& error)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_folders.count(folder) != 0) return true;
    std::error_code code;
    fs::create_directories(folder, code);
    // A path that exists as a file may leave code clear; file_exists then stands in, to give
    // reasonOf() something to name.
    if (code || !fs::is_directory(folder, code)) {
        error = "cannot create the folder " + folder.u8string() + ": " +
                reasonOf(code ? code : std::make_error_code(std::errc::file_exists));
        return false;
    }
    // Remembered only on success, so a folder that failed is tried again for the next document in
    // it.
    m_folders.insert(folder);
    return true;
}

int BatchRun::run()
{
    m_start = std::chrono::steady_clock::now();
    m_outputRoot = fs::u8path(m_options.output);
    m_extension = outputExtension(m_options.outputFormat);
    std::error_code code;
    // The output folder, when it lies inside the input folder, is not input.
    const fs::path excluded = fs::weakly_canonical(fs::absolute(m_outputRoot, code), code);
    if (!m_tree.walk(m_options.batch, excluded)) return fail(exitUnreadableInput, m_tree.error());
    std::string error;
    // Made before the report is opened, so the report may lie inside a new output folder.
    if (!makeFolder(m_outputRoot, error)) return fail(exitOutputFailed, error);
    m_reporting = !m_options.report.empty();
    if (m_reporting && !m_report.create(m_options.report)) return fail(exitOutputFailed, m_report.error());

    const std::vector<TreeDocument>& documents = m_tree.documents();
    // Unlistable folders count in the total: 10 documents and 2 such folders make 12, and the
    // count can still reach its end.
    m_tally = BatchTally(documents.size() + m_tree.failures().size(), m_tree.totalBytes());
    // Folders that could not be listed fail as documents do, so the count
    // and the report show them.
    for (const TreeFailure& failure : m_tree.failures()) {
        DocumentOutcome outcome;
        outcome.path = failure.relative;
        outcome.error = "cannot read the folder: " + failure.reason;
        finish(outcome);
    }

    // Set before the line function is installed, so the first line already finds the echo.
    if (m_options.log) logEcho.store(&m_messages);
    m_plugin.setDebugLog(&takeLogLine);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t jobs = m_options.jobs > 0 ? static_cast<std::size_t>(m_options.jobs) : cores;
    // Never more threads than documents: 8 jobs for 3 documents start 3. With no documents one
    // worker still starts, finds nothing and ends.
    const std::size_t workers = std::max<std::size_t>(1, std::min(jobs, documents.size()));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < workers; ++i) threads.emplace_back([this] { work(); });
    waitForWorkers(workers);
    // Still needed after the wait, because destroying a joinable std::thread ends the program.
    for (std::thread& thread : threads) thread.join();
    // The library outlives no line function of ours.
    m_plugin.setDebugLog(nullptr);
    logEcho.store(nullptr);

    // A stop that comes when the last document is already done does not count as an interruption.
    // The workers are joined, so the tally is read without the lock.
    const bool interrupted =
        m_stop.requested() && m_tally.done() < documents.size() + m_tree.failures().size();
    m_messages.write(m_tally.summary(seconds(), interrupted, m_options.skipExisting));
    if (interrupted) return exitInterrupted;
    if (m_reporting && !m_report.isOk())
        return fail(exitOutputFailed, "the report is incomplete: " + m_report.error());
    return m_tally.allWell() ? exitConverted : exitSomeFailed;
}

void BatchRun::waitForWorkers(std::size_t workers)
{
    // With --log the log lines go to the same stream and would break up a line that is redrawn in
    // place.
    const bool showProgress = !m_options.log && m_messages.isConsole();
    std::size_t shownWidth = 0;
    std::unique_lock<std::mutex> lock(m_lock);
    while (m_workersDone < workers) {
        // Gives up the lock while it waits and holds it again while the tally is read. An early
        // wake does no harm, as the loop tests the count itself.
        m_changed.wait_for(lock, progressInterval);
        if (!showProgress) continue;
        const std::string line = m_tally.progressLine(seconds());
        // Blanks over what a longer line before left.
        const std::string blanks(shownWidth > line.size() ? shownWidth - line.size() : 0, ' ');
        m_messages.write("\r" + line + blanks);
        shownWidth = line.size();
    }
    // Wipes the last progress line and returns to column 0, where the summary then starts.
    if (shownWidth > 0) m_messages.write("\r" + std::string(shownWidth, ' ') + "\r");
}

void BatchRun::work()
{
    const std::vector<TreeDocument>& documents = m_tree.documents();
    // Looked at only between documents, so a stop lets the ones under way finish.
    while (!m_stop.requested()) {
        std::size_t index = 0;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (m_next == documents.size()) break;
            index = m_next++;
        }
        finish(convert(documents[index]));
    }
    const std::lock_guard<std::mutex> lock(m_lock);
    // Reached after a stop too; without this count waitForWorkers() would never return.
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

bool BatchRun::isFresh(const TreeDocument& document, const fs::path& target) const
{
    const std::int64_t output = lastWriteTime(target);
    // A missing output gives -1 and is never fresh. Equal times are not fresh either, so such a
    // document is converted again.
    return output >= 0 && output > lastWriteTime(document.source);
}

DocumentOutcome BatchRun::convert(const TreeDocument& document)
{
    const auto started = std::chrono::steady_clock::now();
    DocumentOutcome outcome;
    outcome.path = document.relative;
    outcome.inputBytes = document.size;
    fs::path target = m_outputRoot / fs::u8path(document.relative);
    // Appended, not replaced, so a.doc and a.pdf in one folder keep separate outputs.
    target += m_extension;
    if (m_options.skipExisting && isFresh(document, target)) {
        std::error_code code;
        outcome.status = DocumentStatus::skipped;
        outcome.outputBytes = fs::file_size(target, code);
        return outcome;
    }

    EngineFileStream input;
    if (!input.open(document.source.u8string())) {
        outcome.error = input.error();
        return outcome;
    }
    DocumentLog log;
    // Points at a local, so it must be cleared before log goes out of scope.
    currentDocument = &log;
    bool opened = false;
    bool written = false;
    {
        // Destroyed while its lines still count as the document's.
        ViewerSession session(m_plugin.info());
        opened = session.open(input.record(), m_options.outputFormat);
        if (opened) written = writeOutput(session, target, outcome);
    }
    currentDocument = nullptr;
    // Once the document has opened, an output that could not be written makes it failed, whatever
    // the log says; otherwise the log decides.
    outcome.status = opened && !written ? DocumentStatus::failed : log.status(opened);
    outcome.logLine = log.explanation(opened);
    if (outcome.status == DocumentStatus::failed && outcome.error.empty() && outcome.logLine.empty())
        outcome.error = "the plug-in declined the document";
    outcome.milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    return outcome;
}

bool BatchRun::writeOutput(ViewerSession& session, const fs::path& target, DocumentOutcome& outcome)
{
    if (!makeFolder(target.parent_path(), outcome.error)) return false;
    // In the same folder as the target, so the rename does not have to cross to another volume.
    fs::path temporary = target;
    temporary += temporarySuffix();
    FieldNameScanner fields(m_options.outputFormat);
    bool written = false;
    {
        // The block ends the TextOutput's life before the rename or removal below, which an open
        // handle can block on Windows.
        TextOutput output;
        written = output.create(temporary.u8string()) &&
                  session.readAll([&](const char* bytes, std::int32_t count, std::int32_t) {
                      // Each chunk is scanned, counted and written in one pass, so the whole text
                      // need not be held here. The count may run ahead of a failed write; it is
                      // set back to 0 below.
                      fields.scan(bytes, static_cast<std::size_t>(count));
                      outcome.outputBytes += static_cast<std::uint64_t>(count);
                      return output.write(bytes, static_cast<std::size_t>(count));
                  });
        if (!written) outcome.error = output.error();
    }
    std::error_code code;
    if (written) {
        // Replaces an earlier output, which stays whole until this point.
        fs::rename(temporary, target, code);
        if (code) outcome.error = "cannot rename the output to " + target.u8string() + ": " + reasonOf(code);
    }
    if (!written || code) {
        // Overwrites code, so the rename's reason must already be in outcome.error.
        fs::remove(temporary, code);
        outcome.outputBytes = 0;
        return false;
    }
    outcome.hasFieldNames = fields.marksNames();
    outcome.fieldNames = fields.names();
    return true;
}
