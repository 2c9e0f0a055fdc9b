#include "host/BatchTally.h"

#include <cstdio>

#include "host/ConsoleText.h"

namespace {

// Statuses in the order the texts give them.
constexpr DocumentStatus shownStatuses[] = {
    DocumentStatus::converted, DocumentStatus::noFilter, DocumentStatus::failed, DocumentStatus::stopped,
    DocumentStatus::crashed,   DocumentStatus::timedOut, DocumentStatus::skipped};

std::string formatted(const char* format, double value)
{
    char text[32];
    // Cuts a result longer than 31 characters instead of overrunning the buffer.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// bytes in the unit that suits them.
std::string bytesText(std::uint64_t bytes)
{
    const double kib = 1024.0;
    const double value = static_cast<double>(bytes);
    const double scale = value < kib * kib ? kib : value < kib * kib * kib ? kib * kib : kib * kib * kib;
    const char* unit = scale == kib ? " KiB" : scale == kib * kib ? " MiB" : " GiB";
    return formatted("%.1f", value / scale) + unit;
}

// "m:ss", or "h:mm:ss" from an hour on.
std::string durationText(double seconds)
{
    // Rounds to the nearest second and takes a negative time as 0: 59.6 gives "1:00", 3725 gives
    // "1:02:05".
    const long long whole = seconds < 0 ? 0 : static_cast<long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string padded(std::string text, std::size_t width)
{
    // Only lengthens; a text already wider than the column stays whole.
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

}  // namespace

void BatchTally::setTotal(std::size_t files)
{
    m_knowsTotal = true;
    m_totalFiles = files;
}

void BatchTally::add(const DocumentOutcome& outcome)
{
    ++m_done;
    m_doneBytes += outcome.inputBytes;
    const std::size_t counted = ++m_counts[static_cast<int>(outcome.status)];
    const bool explained = outcome.status != DocumentStatus::converted &&
                           outcome.status != DocumentStatus::noFilter &&
                           outcome.status != DocumentStatus::skipped;
    if (!explained || counted > listedReasons) return;
    const std::string& why = !outcome.error.empty() ? outcome.error : outcome.logLine;
    // Paths and reasons come from documents and their filters.
    m_reasons.push_back({outcome.status, escapeControls(outcome.path + ": " + why)});
}

bool BatchTally::allWell() const
{
    return count(DocumentStatus::failed) == 0 && count(DocumentStatus::stopped) == 0 &&
           count(DocumentStatus::crashed) == 0 && count(DocumentStatus::timedOut) == 0;
}

std::string BatchTally::progressLine(double seconds) const
{
    const double rate = seconds > 0 ? static_cast<double>(m_done) / seconds : 0;
    std::string line = std::to_string(m_done);
    if (m_knowsTotal) line += "/" + std::to_string(m_totalFiles);
    line += " files, " + bytesText(m_doneBytes) + ", " + formatted("%.1f", rate) + " docs/s";
    if (m_knowsTotal && rate > 0 && m_totalFiles > m_done)
        line += ", " + durationText(static_cast<double>(m_totalFiles - m_done) / rate) + " left";
    for (const DocumentStatus status : shownStatuses) {
        if (count(status) > 0 || status == DocumentStatus::converted)
            line += ", " + std::to_string(count(status)) + " " + statusName(status);
    }
    return line;
}

std::string BatchTally::summary(double seconds, bool interrupted, bool showSkipped) const
{
    std::string text = "osvconvert: ";
    if (interrupted && m_knowsTotal)
        text += "interrupted after " + std::to_string(m_done) + " of " + std::to_string(m_totalFiles) +
                " documents\n";
    else if (interrupted) text += "interrupted after " + std::to_string(m_done) + " documents\n";
    else text += std::to_string(m_done) + " documents\n";
    for (const DocumentStatus status : shownStatuses) {
        if (status == DocumentStatus::skipped && !showSkipped) continue;
        text += "  " + padded(statusName(status), 13) + std::to_string(count(status)) + "\n";
        std::size_t listed = 0;
        for (const Reason& reason : m_reasons) {
            if (reason.status != status) continue;
            text += "    " + reason.text + "\n";
            ++listed;
        }
        if (count(status) > listed && listed > 0)
            text += "    ... and " + std::to_string(count(status) - listed) + " more\n";
    }
    if (interrupted && m_knowsTotal && m_totalFiles >= m_done)
        text += "  " + padded("not started", 13) + std::to_string(m_totalFiles - m_done) + "\n";
    const double rate = seconds > 0 ? static_cast<double>(m_done) / seconds : 0;
    text += "  " + padded("total time", 13) + formatted("%.2f s", seconds) + " (" + formatted("%.1f", rate) +
            " documents per second)\n";
    return text;
}
