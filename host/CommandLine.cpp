#include "host/CommandLine.h"

#include "host/ConsoleText.h"
#include "host/OutputFormats.h"

namespace {

// More documents at once than this only adds threads that wait.
constexpr std::int64_t mostJobs = 1024;

}  // namespace

bool CommandLine::fail(const std::string& message)
{
    // The message quotes arguments.
    m_error = escapeControls(message);
    return false;
}

bool CommandLine::takeValue(const std::vector<std::string>& arguments, std::size_t& index,
                            const std::string& inlineValue, bool hasInlineValue, std::string& value)
{
    // An inline value may be empty, as in "--report=", so callers that need text test for that
    // themselves.
    if (hasInlineValue) {
        value = inlineValue;
        return true;
    }
    if (index + 1 >= arguments.size()) return fail(arguments[index] + " needs a value");
    // Moves the caller's index onto the value, so the loop in parse() does not read it again as an
    // argument. The value is taken as it stands, even with a leading dash: "-o --log" names the
    // output "--log".
    value = arguments[++index];
    return true;
}

bool CommandLine::takeCount(const std::string& name, const std::string& value, std::int64_t limit,
                            std::int64_t& count)
{
    // Ten digits at most keep std::stoll from overflowing, and the digit test keeps it from
    // throwing. Signs, blanks and trailing letters are refused here too.
    const bool digits =
        !value.empty() && value.size() <= 10 && value.find_first_not_of("0123456789") == std::string::npos;
    // Text that is no number becomes 0, which the range test below refuses, so one message serves
    // both cases. With a limit of 1024, "8x" and "2000" both end there.
    count = digits ? std::stoll(value) : 0;
    if (count < 1 || count > limit)
        return fail(name + " needs a whole number from 1 to " + std::to_string(limit) + ", not \"" + value +
                    "\"");
    return true;
}

bool CommandLine::checkBatch(const std::vector<std::string>& files)
{
    if (!files.empty()) return fail("--batch converts a folder and takes no document (" + files[0] + ")");
    // For a single document an empty output means standard output; a folder of outputs has no such
    // default.
    if (m_options.output.empty()) return fail("--batch needs -o OUT_DIR");
    if (m_options.info) return fail("--info is for one document, not with --batch");
    return true;
}

bool CommandLine::checkSingle(const std::vector<std::string>& files)
{
    const char* batchOnly = m_options.jobs != 0         ? "-j"
                            : !m_options.report.empty() ? "--report"
                            : m_options.skipExisting    ? "--skip-existing"
                            : m_options.sharded         ? "--shard"
                                                        : nullptr;
    if (batchOnly != nullptr) return fail(std::string(batchOnly) + " needs --batch");
    if (files.empty()) return fail("no document given (see --help)");
    if (files.size() > 1) return fail("one document at a time, not " + std::to_string(files.size()));
    m_options.file = files[0];
    return true;
}

bool CommandLine::parse(const std::vector<std::string>& arguments)
{
    m_options = CommandOptions();
    m_error.clear();
    bool optionsEnded = false;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const bool hasInlineValue = argument.compare(0, 2, "--") == 0 && equals != std::string::npos;
        const std::string name = hasInlineValue ? argument.substr(0, equals) : argument;
        const std::string inlineValue = hasInlineValue ? argument.substr(equals + 1) : std::string();
        bool* flag = name == "--help" || name == "-h" ? &m_options.help
                     : name == "--version"            ? &m_options.version
                     : name == "--log"                ? &m_options.log
                     : name == "--info"               ? &m_options.info
                     : name == "--isolate"            ? &m_options.isolate
                     : name == "--skip-existing"      ? &m_options.skipExisting
                                                      : nullptr;
        if (flag != nullptr) {
            if (hasInlineValue) return fail(name + " takes no value");
            *flag = true;
            continue;
        }
        std::string value;
        std::int64_t count = 0;
        if (name.size() > 2 && name.compare(0, 2, "-j") == 0 && name[2] != '-') {
            // -jN, as make takes it.
            if (!takeCount("-j", name.substr(2), mostJobs, count)) return false;
            m_options.jobs = static_cast<int>(count);
        } else if (name == "-j" || name == "--jobs") {
            if (!takeValue(arguments, i, inlineValue, hasInlineValue, value)) return false;
            if (!takeCount(name, value, mostJobs, count)) return false;
            m_options.jobs = static_cast<int>(count);
        } else if (name == "--timeout") {
            if (!takeValue(arguments, i, inlineValue, hasInlineValue, value)) return false;
            if (!takeCount(name, value, INT32_MAX, count)) return false;
            m_options.timeoutMs = static_cast<std::int32_t>(count);
        } else if (name == "--batch") {
            if (!takeValue(arguments, i, inlineValue, hasInlineValue, value)) return false;
            if (value.empty()) return fail("--batch needs a folder");
            m_options.batch = value;
        } else if (name == "--shard") {
            if (!takeValue(arguments, i, inlineValue, hasInlineValue, value)) return false;
            if (!m_options.shard.parse(value))
                return fail("--shard needs I/N, whole numbers with 0 <= I < N, not \"" + value + "\"");
            m_options.sharded = true;
        } else if (name == "--report") {
            if (!takeValue(arguments, i, inlineValue, hasInlineValue, value)) return false;
            if (value.empty()) return fail("--report needs a file name");
            m_options.report = value;
        } else if (name == "--format") {
            if (!takeValue(arguments, i, inlineValue, hasInlineValue, value)) return false;
            if (!parseOutputFormat(value, m_options.outputFormat))
                return fail("unknown output format \"" + value + "\" (see --help)");
        } else if (name == "--plugin") {
            if (!takeValue(arguments, i, inlineValue, hasInlineValue, value)) return false;
            if (value.empty()) return fail("--plugin needs a path");
            m_options.plugin = value;
        } else if (name == "-o" || name == "--output") {
            if (!takeValue(arguments, i, inlineValue, hasInlineValue, value)) return false;
            if (value.empty()) return fail(name + " needs a file name");
            m_options.output = value;
        } else {
            return fail("unknown option " + name + " (see --help)");
        }
    }
    if (m_options.help || m_options.version) return true;
    return m_options.batch.empty() ? checkSingle(files) : checkBatch(files);
}

std::string CommandLine::usage()
{
    return "usage: osvconvert [--format CODE|NAME] [--plugin PATH] [-o FILE] [--log] [--info]\n"
           "                  [--isolate] [--timeout MS] FILE\n"
           "       osvconvert --batch IN_DIR -o OUT_DIR [--format CODE|NAME] [-j N] [--isolate]\n"
           "                  [--timeout MS] [--report FILE] [--skip-existing] [--shard I/N]\n"
           "                  [--plugin PATH] [--log]\n"
           "       osvconvert [--plugin PATH] --version\n"
           "\n"
           "Converts FILE through the plug-in library, as the engine does, and writes\n"
           "the text to standard output or FILE. With --batch, converts every file\n"
           "under IN_DIR (symbolic links are not followed) and writes each output to\n"
           "OUT_DIR at the same relative path with the format's extension appended;\n"
           "files that no filter takes are counted, not written, and the text of a\n"
           "document that crashed, timed out or was stopped goes to NAME.partial.\n"
           "\n"
           "  --format CODE|NAME  output format, by name or by the engine's code\n"
           "                      (a number is taken as a code; default: html)\n"
           "  --plugin PATH       the plug-in library (default: the one beside osvconvert)\n"
           "  -o, --output FILE   write the text to FILE instead of standard output\n"
           "  --log               the plug-in's debug log on standard error\n"
           "  --info              the document information on standard error afterwards\n"
           "  --isolate           run the filters in separate filter-host processes\n"
           "  --timeout MS        bound each call into an isolated filter to MS milliseconds\n"
           "  --batch IN_DIR      convert the whole folder IN_DIR into the folder -o names\n"
           "  -j, --jobs N        with --batch: N documents at once (default: one per core)\n"
           "  --report FILE       with --batch: one JSON object per document in FILE\n"
           "  --skip-existing     with --batch: leave outputs that are newer than their source\n"
           "  --shard I/N         with --batch: only the documents of share I of N (0 <= I < N),\n"
           "                      by a hash of their paths; N runs convert the tree between them\n"
           "  --version           the versions of osvconvert and of the plug-in library\n"
           "  -h, --help          this text\n"
           "\n"
           "Output formats:\n" +
           describeOutputFormats() +
           "\n"
           "Exit status: 0 converted, 2 bad arguments, 3 the document (or IN_DIR) cannot\n"
           "be read, 4 the plug-in cannot be loaded, 5 no filter for the document,\n"
           "6 the output (OUT_DIR, the report) cannot be written, 7 the document was\n"
           "converted only in part (it crashed, timed out or was stopped: the text so far\n"
           "is written) or some documents of a batch failed, crashed, timed out or were\n"
           "stopped, 8 the filter refused the document, 130 a batch stopped by Ctrl-C.\n";
}
