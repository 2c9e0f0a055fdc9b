// osvconvert: converts one document, or every document under a folder,
// through the plug-in library, driving it as the engine does, and writes the
// text out.
#include <cstring>
#include <string>

#include "host/BatchRun.h"
#include "host/CommandLine.h"
#include "host/DocInfoText.h"
#include "host/EngineFileStream.h"
#include "host/ExitStatus.h"
#include "host/FilterIsolation.h"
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

// Hands the status back, so that a caller can report and leave in one statement.
int report(int status, const std::string& message)
{
    standardError().write("osvconvert: " + message + "\n");
    return status;
}

// The plug-in's debug lines, one a line, with the system's line end dropped.
void writeLogLine(const char* line)
{
    // A null line is logged as an empty one, because a std::string cannot be built from null.
    std::string text = line != nullptr ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    standardError().write(text + "\n");
}

int convert(const CommandOptions& options, const ViewerInfo& viewer, const EngineFileStream& input)
{
    // The viewer is opened before the output, so a document the plug-in declines neither creates a
    // file nor empties an existing one.
    ViewerSession session(viewer);
    if (!session.open(input.record(), options.outputFormat))
        return report(exitNoFilter, "no filter converts " + options.file + " (the plug-in declined it)");

    TextOutput output;
    const bool opened = options.output.empty() ? output.useStandard(STD_OUTPUT_HANDLE, "standard output")
                                               : output.create(options.output);
    if (!opened) return report(exitOutputFailed, output.error());

    // The bar needs a terminal and at least 8388608 bytes of input; a redirected standard error
    // thus gets no carriage returns.
    const bool showProgress = standardError().isConsole() && input.size() >= largeDocument;
    ProgressBar bar(standardError());
    // The sink returns the result of the write, so a failed write ends the reading at once, and
    // false here means that the output failed.
    const bool written = session.readAll([&](const char* bytes, std::int32_t count, std::int32_t progress) {
        if (showProgress) bar.show(progress);
        return output.write(bytes, static_cast<std::size_t>(count));
    });
    // Wipes the bar before any message below, which would otherwise land on its line. Nothing
    // happens when no bar was drawn.
    bar.finish();
    if (!written) return report(exitOutputFailed, output.error());

    // Goes to standard error, so that it does not mix with converted text on standard output.
    if (options.info) standardError().write(describeDocInfo(session.info()));
    return exitConverted;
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

// Settles the cases in order: bad arguments, help, versions, a batch, then a single document. Each
// step returns its own exit status, and help is answered without touching the plug-in.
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

    // Without a plug-in option the library is expected in the program's own folder.
    const std::string pluginPath =
        options.plugin.empty() ? programFolder() + OSV_PLUGIN_FILE_NAME : options.plugin;
    if (options.version) return showVersions(pluginPath);

    // Applied ahead of both the batch and the single conversion, before either loads the plug-in.
    applyFilterIsolation(options.isolate, options.timeoutMs);
    if (!options.batch.empty()) {
        PluginLibrary plugin(pluginPath);
        if (!plugin.isLoaded()) return report(exitUnloadablePlugin, plugin.error());
        return BatchRun(options, plugin, standardError()).run();
    }

    // The input is opened first, so an unreadable file is reported without loading the library.
    // Being declared first, it also outlives the plug-in object.
    EngineFileStream input;
    if (!input.open(options.file)) return report(exitUnreadableInput, input.error());

    PluginLibrary plugin(pluginPath);
    if (!plugin.isLoaded()) return report(exitUnloadablePlugin, plugin.error());

    if (options.log) plugin.setDebugLog(&writeLogLine);
    // The session lives inside convert(), so its viewer is destroyed before the log function is
    // taken away, and lines logged during that destruction still appear.
    const int status = convert(options, plugin.info(), input);
    // The library outlives no line function of ours.
    if (options.log) plugin.setDebugLog(nullptr);
    return status;
}
