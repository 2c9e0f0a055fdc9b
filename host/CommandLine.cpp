#include "host/CommandLine.h"

#include "host/OutputFormats.h"

bool CommandLine::fail(const std::string& message)
{
    // The message quotes arguments: their control characters are escaped,
    // so that it stays one line and a terminal shows it as written.
    m_error.clear();
    for (const char c : message) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            m_error += "\\x";
            m_error += hex[byte >> 4];
            m_error += hex[byte & 15];
        } else {
            m_error += c;
        }
    }
    return false;
}

bool CommandLine::takeValue(const std::vector<std::string>& arguments, std::size_t& index,
                            const std::string& inlineValue, bool hasInlineValue, std::string& value)
{
    if (hasInlineValue) {
        value = inlineValue;
        return true;
    }
    if (index + 1 >= arguments.size()) return fail(arguments[index] + " needs a value");
    value = arguments[++index];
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
                                                      : nullptr;
        if (flag != nullptr) {
            if (hasInlineValue) return fail(name + " takes no value");
            *flag = true;
            continue;
        }
        std::string value;
        if (name == "--format") {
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
    if (files.empty()) return fail("no document given (see --help)");
    if (files.size() > 1) return fail("one document at a time, not " + std::to_string(files.size()));
    m_options.file = files[0];
    return true;
}

std::string CommandLine::usage()
{
    return "usage: osvconvert [--format CODE|NAME] [--plugin PATH] [-o FILE] [--log] [--info] FILE\n"
           "       osvconvert [--plugin PATH] --version\n"
           "\n"
           "Converts FILE through the plug-in library, as the engine does, and writes\n"
           "the text to standard output or FILE.\n"
           "\n"
           "  --format CODE|NAME  output format, by name or by the engine's code\n"
           "                      (a number is taken as a code; default: html)\n"
           "  --plugin PATH       the plug-in library (default: the one beside osvconvert)\n"
           "  -o, --output FILE   write the text to FILE instead of standard output\n"
           "  --log               the plug-in's debug log on standard error\n"
           "  --info              the document information on standard error afterwards\n"
           "  --version           the versions of osvconvert and of the plug-in library\n"
           "  -h, --help          this text\n"
           "\n"
           "Output formats:\n" +
           describeOutputFormats() +
           "\n"
           "Exit status: 0 converted, 2 bad arguments, 3 the document cannot be read,\n"
           "4 the plug-in cannot be loaded, 5 no filter for the document,\n"
           "6 the output cannot be written.\n";
}
