// osvconvert: converts one document, or every document under a folder,
// through the plug-in library, driving it as the engine does, and writes the
// text out.
#include <cstring>
#include <string>

#include "host/BatchRun.h"
#include "host/CommandLine.h"
#include "host/ConsoleText.h"
#include "host/DocInfoText.h"
#include "host/EngineFileStream.h"
#include "host/ExitStatus.h"
#include "host/FilterIsolation.h"
#include "host/LogLines.h"
#include "host/PluginLibrary.h"
#include "host/Program.h"
#include "host/ProgressBar.h"
#include "host/TextOutput.h"
#include "host/ViewerSession.h"

namespace {

// Below this a conversion is over before a bar would mean anything.
constexpr std::int64_t largeDocument = 8 * 1024 * 1024;

// The one standard error output, shared by reports, log lines, the progress bar and the document
// information.
TextOutput& standardError()
{
    static TextOutput output;
    // The static initialiser runs useStandard() once, on the first call. Its result is not needed,
    // because a write to an unusable handle just returns false.
    static const bool ready = output.useStandard(STD_ERROR_HANDLE, "standard error");
    static_cast<void>(ready);
    return output;
}

void warn(const std::string& message)
{
    standardError().write("osvconvert: " + escapeControls(message) + "\n");
}

int report(int status, const std::string& message)
{
    warn(message);
    return status;
}

int convert(const CommandOptions& options, const PluginLibrary& plugin, const EngineFileStream& input)
{
    ViewerSession session(plugin);
    const bool converts = session.open(input.record(), options.outputFormat);
    const DocumentVerdict& verdict = session.verdict();
    if (!converts) {
        if (verdict.status == DocumentStatus::noFilter)
            return report(exitNoFilter, "no filter converts " + options.file + " (the plug-in declined it)");
        return report(exitFailed, "cannot convert " + options.file + ": " +
                                      (verdict.reason.empty() ? "the plug-in declined it" : verdict.reason));
    }

    TextOutput output;
    const bool opened = options.output.empty() ? output.useStandard(STD_OUTPUT_HANDLE, "standard output")
                                               : output.create(options.output);
    if (!opened) return report(exitOutputFailed, output.error());

    const bool showProgress = standardError().isConsole() && input.size() >= largeDocument;
    ProgressBar bar(standardError());
    const bool written = session.readAll([&](const char* bytes, std::int32_t count, std::int32_t progress) {
        if (showProgress) bar.show(progress);
        return output.write(bytes, static_cast<std::size_t>(count));
    });
    bar.finish();
    if (!written) return report(exitOutputFailed, output.error());

    if (options.info) standardError().write(describeDocInfo(session.info()));
    if (verdict.status == DocumentStatus::converted) return exitConverted;
    // The text so far is written; the caller learns that it is not all.
    const std::string what = options.file + " converted only in part (" + statusName(verdict.status) + ")";
    return report(isPartial(verdict.status) ? exitPartlyConverted : exitFailed,
                  verdict.reason.empty() ? what : what + ": " + verdict.reason);
}

// osvconvert's version, then the plug-in's with its build stamp; a plug-in
// that cannot be loaded is reported after the first line.
int showVersions(const std::string& pluginPath)
{
    TextOutput output;
    if (!output.useStandard(STD_OUTPUT_HANDLE, "standard output") ||
        !output.write("osvconvert " OSV_VERSION "\n"))
        return report(exitOutputFailed, output.error());
    const PluginLibrary plugin(pluginPath);
    if (!plugin.isLoaded()) return report(exitUnloadablePlugin, plugin.error());
    const std::string version = plugin.version();
    const std::string line = "plug-in library " +
                             (version.empty() ? std::string("without a version") : version) + " (built " +
                             plugin.buildStamp() + "): " + pluginPath + "\n";
    return output.write(line) ? exitConverted : report(exitOutputFailed, output.error());
}

}  // namespace

int main()
{
    CommandLine commandLine;
    if (!commandLine.parse(programArguments())) return report(exitBadArguments, commandLine.error());
    const CommandOptions& options = commandLine.options();
    if (options.help) {
        TextOutput output;
        const bool written =
            output.useStandard(STD_OUTPUT_HANDLE, "standard output") && output.write(CommandLine::usage());
        return written ? exitConverted : report(exitOutputFailed, output.error());
    }

    const std::string pluginPath =
        options.plugin.empty() ? programFolder() + OSV_PLUGIN_FILE_NAME : options.plugin;
    if (options.version) return showVersions(pluginPath);

    applyFilterIsolation(options.isolate, options.timeoutMs);
    EngineFileStream input;
    if (options.batch.empty() && !input.open(options.file)) return report(exitUnreadableInput, input.error());

    PluginLibrary plugin(pluginPath);
    if (!plugin.isLoaded()) return report(exitUnloadablePlugin, plugin.error());
    // An older library tells how a document went only in its debug log.
    const bool readsLog = plugin.outcomeFunction() == nullptr;
    if (readsLog)
        warn(pluginPath +
             " has no osvDocumentOutcome (an older plug-in library): the statuses come from "
             "its debug log");
    if (options.log) echoLogLines(&standardError());
    if (readsLog || options.log) plugin.setDebugLog(&takeLogLine);
    const int status = options.batch.empty() ? convert(options, plugin, input)
                                             : BatchRun(options, plugin, standardError()).run();
    // The library outlives no line function of ours.
    if (readsLog || options.log) plugin.setDebugLog(nullptr);
    echoLogLines(nullptr);
    return status;
}
