// osvconvert's command line, the whole way the program reads it: on Linux
// the kernel's arguments joined into one Windows command line and split
// again by CommandLineToArgvW (the same arguments must come back, and as
// UTF-8 the same bytes), then parsed into options (a command that parses
// means what its options say, written out again in a canonical form), and
// any line at all split by the Windows rules. Also the document information
// that --info prints, from any record.
//
// Input: a byte of choice, then the payload.
//   byte 0 % 3: 0 the payload is the argument list (arguments separated by
//           NUL bytes, the program's path first); 1 the payload is a command
//           line in UTF-16 units (little-endian, to the first NUL); 2 the
//           payload is a document-information record
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CommandLineText.h"
#include "FilesCommon.h"
#include "FuzzFailure.h"
#include "FuzzInput.h"
#include "ReferenceText.h"
#include "host/CommandLine.h"
#include "host/DocInfoText.h"
#include "platform/Platform.h"
#include "text/DString.h"

namespace {

std::vector<std::u16string> splitLine(const std::u16string& line)
{
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(reinterpret_cast<const WCHAR*>(line.c_str()), &count);
    if (split == nullptr || count < 1) fuzzFailure("CommandLineToArgvW gave no arguments");
    std::vector<std::u16string> arguments;
    for (int i = 0; i < count; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(split[i]));
    if (split[count] != nullptr) fuzzFailure("the argument list is not ended by a null pointer");
    LocalFree(split);
    return arguments;
}

// The program's name cannot carry a double quote in the line.
void withoutQuotes(std::u16string& name)
{
    name.erase(std::remove(name.begin(), name.end(), u'"'), name.end());
}

// As the program takes its arguments: UTF-8 of each.
std::vector<std::string> utf8Arguments(const std::vector<std::u16string>& wide)
{
    std::vector<std::string> arguments;
    for (std::size_t i = 1; i < wide.size(); ++i) {
        const DString utf8(reinterpret_cast<const WCHAR*>(wide[i].c_str()));
        arguments.emplace_back(utf8.text(), static_cast<std::size_t>(utf8.length()));
    }
    return arguments;
}

bool sameOptions(const CommandOptions& a, const CommandOptions& b)
{
    return a.outputFormat == b.outputFormat && a.plugin == b.plugin && a.output == b.output &&
           a.log == b.log && a.info == b.info && a.help == b.help && a.version == b.version &&
           a.file == b.file && a.isolate == b.isolate && a.timeoutMs == b.timeoutMs && a.batch == b.batch &&
           a.jobs == b.jobs && a.report == b.report && a.skipExisting == b.skipExisting &&
           a.sharded == b.sharded && a.shard.index() == b.shard.index() && a.shard.count() == b.shard.count();
}

std::string joined(const std::vector<std::string>& arguments)
{
    std::string out;
    for (const std::string& argument : arguments) out += "[" + escapedBytes(argument, 60) + "] ";
    return out;
}

// A command means what its options say: written out again in one form of
// each option, it parses to the same options. A command that does not
// parse says why in one line.
void checkParse(const std::vector<std::string>& arguments)
{
    CommandLine commandLine;
    if (!commandLine.parse(arguments)) {
        const std::string& error = commandLine.error();
        if (error.empty() || error.find('\n') != std::string::npos)
            fuzzFailure("the command " + joined(arguments) + "failed with the error \"" +
                        escapedBytes(error) + "\"");
        return;
    }
    const CommandOptions options = commandLine.options();
    std::vector<std::string> canonical;
    if (options.outputFormat != 0) canonical.push_back("--format=" + std::to_string(options.outputFormat));
    if (!options.plugin.empty()) canonical.push_back("--plugin=" + options.plugin);
    if (!options.output.empty()) canonical.push_back("--output=" + options.output);
    if (options.log) canonical.push_back("--log");
    if (options.info) canonical.push_back("--info");
    if (options.help) canonical.push_back("--help");
    if (options.version) canonical.push_back("--version");
    if (options.isolate) canonical.push_back("--isolate");
    if (options.timeoutMs != 0) canonical.push_back("--timeout=" + std::to_string(options.timeoutMs));
    if (!options.batch.empty()) canonical.push_back("--batch=" + options.batch);
    if (options.jobs != 0) canonical.push_back("--jobs=" + std::to_string(options.jobs));
    if (!options.report.empty()) canonical.push_back("--report=" + options.report);
    if (options.skipExisting) canonical.push_back("--skip-existing");
    if (options.sharded)
        canonical.push_back("--shard=" + std::to_string(options.shard.index()) + "/" +
                            std::to_string(options.shard.count()));
    if (!options.help && !options.version && options.batch.empty()) {
        canonical.push_back("--");
        canonical.push_back(options.file);
    } else if (!options.file.empty()) {
        fuzzFailure("the command " + joined(arguments) +
                    "took a document beside --help, --version or --batch");
    }
    CommandLine again;
    if (!again.parse(canonical) || !sameOptions(again.options(), options))
        fuzzFailure("the command " + joined(arguments) + "differs from its canonical form " +
                    joined(canonical) + again.error());
}

// The kernel's arguments, through the Windows command line and back.
void checkArguments(const std::string& payload)
{
    std::vector<std::string> bytes;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = payload.find('\0', start);
        bytes.push_back(payload.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::vector<std::u16string> wide;
    for (const std::string& argument : bytes) wide.push_back(posix_files::wideFromPosix(argument));
    const std::u16string line = posix_command_line::joinArguments(wide);
    // An empty line stands for the program's path alone.
    if (line.empty()) return;
    std::vector<std::u16string> back = splitLine(line);
    withoutQuotes(wide[0]);
    if (back != wide)
        fuzzFailure("the arguments " + joined(bytes) + "came back as " + std::to_string(back.size()) +
                    " others");
    const std::vector<std::string> utf8 = utf8Arguments(back);
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        if (reference::isWellFormedUtf8(bytes[i]) && utf8[i - 1] != bytes[i])
            fuzzFailure("the argument \"" + escapedBytes(bytes[i]) + "\" came back as \"" +
                        escapedBytes(utf8[i - 1]) + "\"");
    }
    checkParse(utf8);
}

// Any line: split, joined and split again, it gives the same arguments
// (an empty line stands for the program's path instead).
void checkLine(const std::string& payload)
{
    std::u16string line = reference::unitsOf(payload);
    line = line.substr(0, line.find(u'\0'));
    const std::vector<std::u16string> arguments = splitLine(line);
    std::vector<std::u16string> expected = arguments;
    withoutQuotes(expected[0]);
    const std::u16string again = posix_command_line::joinArguments(arguments);
    if (!line.empty() && !again.empty() && splitLine(again) != expected)
        fuzzFailure("a command line split, joined and split again changed");
    checkParse(utf8Arguments(arguments));
}

// The record as --info prints it: every field under its label, in order,
// whatever the fields hold.
void checkDocInfo(const std::string& payload)
{
    DocInfoRecord info;
    std::memset(&info, 0, sizeof info);
    std::memcpy(&info, payload.data(), payload.size() < sizeof info ? payload.size() : sizeof info);
    const std::string text = describeDocInfo(info);
    std::size_t at = 0;
    for (const char* label : {"file name:   ", "second name: ", "size:        ", "first time:  ",
                              "second time: ", "type:        ", "flags:       ", "record size: "}) {
        at = text.find(label, at);
        if (at == std::string::npos || text.find('\0') != std::string::npos)
            fuzzFailure("the document information without its " + std::string(label) + "line: \"" +
                        escapedBytes(text, 2000) + "\"");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const int mode = input.byte() % 3;
    const std::string payload = input.rest();
    if (mode == 0) checkArguments(payload);
    if (mode == 1) checkLine(payload);
    if (mode == 2) checkDocInfo(payload);
    return 0;
}
