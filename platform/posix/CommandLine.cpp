// The program's command line: rebuilt from the kernel's argument list with
// Windows quoting, and split again by the Windows rules.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CommandLineText.h"
#include "FilesCommon.h"

namespace {

bool isBlank(char16_t unit)
{
    return unit == u' ' || unit == u'\t';
}

// One argument as CommandLineToArgvW reads it back.
void appendQuoted(std::u16string& line, const std::u16string& argument)
{
    // An empty argument has to be written as a pair of quotes, or it would vanish between the
    // blanks around it.
    if (!argument.empty() && argument.find_first_of(u" \t\n\v\"") == std::u16string::npos) {
        line += argument;
        return;
    }
    line += u'"';
    // Backslashes are held back until the unit after them is known, because they are escapes only
    // in front of a double quote.
    std::size_t backslashes = 0;
    for (char16_t unit : argument) {
        if (unit == u'\\') {
            ++backslashes;
            continue;
        }
        // One backslash and a quote become three backslashes and a quote: two that read back as
        // one, and one that escapes the quote. Before any other unit the run is written as it was.
        line.append(unit == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
        line += unit;
        backslashes = 0;
    }
    line.append(2 * backslashes, u'\\');
    line += u'"';
}

std::u16string buildCommandLine()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::u16string> arguments;
    std::size_t start = 0;
    while (start < bytes.size()) {
        // Arguments are separated by NUL bytes. Two in a row give an empty argument, which is kept
        // so that the later ones hold their positions.
        std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos) end = bytes.size();
        arguments.push_back(posix_files::wideFromPosix(bytes.substr(start, end - start)));
        start = end + 1;
    }
    return posix_command_line::joinArguments(arguments);
}

std::vector<std::u16string> splitCommandLine(const char16_t* line)
{
    std::vector<std::u16string> arguments;
    std::u16string current;
    const char16_t* p = line;
    // In the program's name a backslash is an ordinary unit, so "C:\a\" ends at its second quote
    // and gives C:\a\. An unclosed quote takes the rest of the line.
    if (*p == u'"') {
        for (++p; *p != 0 && *p != u'"'; ++p) current += *p;
        if (*p == u'"') ++p;
    } else {
        for (; *p != 0 && !isBlank(*p); ++p) current += *p;
    }
    // Added even when empty: a line that starts with a blank has an empty name, and its first word
    // becomes argument 1.
    arguments.push_back(current);

    while (true) {
        while (isBlank(*p)) ++p;
        if (*p == 0) break;
        current.clear();
        bool quoted = false;
        // Quotes may open and close inside an argument, and a blank ends it only outside them: a"
        // "b is the single argument a b.
        while (*p != 0 && (quoted || !isBlank(*p))) {
            std::size_t backslashes = 0;
            while (*p == u'\\') {
                ++backslashes;
                ++p;
            }
            if (*p == u'"') {
                // Half the run is kept, rounded down. Two backslashes and a quote give one
                // backslash and switch quoting; three give one backslash and a literal quote.
                current.append(backslashes / 2, u'\\');
                if (backslashes % 2 == 1) {
                    current += u'"';
                } else {
                    quoted = !quoted;
                }
                ++p;
            } else {
                current.append(backslashes, u'\\');
                // The run may have stopped at the end of the line or at a blank that ends the
                // argument. The test is repeated so that neither is taken as text; the outer loop
                // then stops on the same condition.
                if (*p != 0 && (quoted || !isBlank(*p))) current += *p++;
            }
        }
        arguments.push_back(current);
    }
    return arguments;
}

std::u16string programPath()
{
    std::vector<WCHAR> buffer(4096);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A length equal to the buffer's size means the path was cut off, so an empty path is returned
    // rather than part of one.
    return std::u16string(buffer.data(), length < buffer.size() ? length : 0);
}

}  // namespace

std::u16string posix_command_line::joinArguments(const std::vector<std::u16string>& arguments)
{
    std::u16string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string& argument = arguments[i];
        if (i > 0) {
            line += u' ';
            appendQuoted(line, argument);
            continue;
        }
        // The program's name is read without escapes, so a double quote in
        // it cannot be written: it is left out, or it would end the name
        // early and shift every argument after it.
        std::u16string name;
        for (char16_t unit : argument) {
            if (unit != u'"') name += unit;
        }
        // Blanks alone decide the quoting here, since splitCommandLine ends an unquoted name at a
        // space or a tab and at nothing else.
        line += name.find_first_of(u" \t") == std::u16string::npos ? name : u'"' + name + u'"';
    }
    return line;
}

LPWSTR GetCommandLineW()
{
    // The arguments do not change while the program runs.
    static std::u16string line = buildCommandLine();
    // Callers share this one buffer for the life of the program, and must not free it. A write
    // through the pointer would show up in later calls.
    return &line[0];
}

LPWSTR* CommandLineToArgvW(LPCWSTR line, int* count)
{
    if (count == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::u16string> arguments;
    // An empty line yields the running program's path as its one argument, not an empty list.
    if (line == nullptr || *line == 0) {
        arguments.push_back(programPath());
    } else {
        arguments = splitCommandLine(line);
    }
    // The pointers, then the texts, in one block.
    std::size_t bytes = (arguments.size() + 1) * sizeof(LPWSTR);
    for (const auto& argument : arguments) bytes += (argument.size() + 1) * sizeof(WCHAR);
    // For the arguments a and bc with 8-byte pointers this is 3 * 8 + (2 + 3) * 2 = 34 bytes.
    // Being one malloc block, it is released whole by a single LocalFree on the returned array;
    // the texts must not be freed separately.
    auto* block = static_cast<LPWSTR*>(std::malloc(bytes));
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The texts start after the extra slot for the closing null pointer. Pointers come first
    // because they need the stricter alignment.
    auto* text = reinterpret_cast<WCHAR*>(block + arguments.size() + 1);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        block[i] = text;
        std::memcpy(text, arguments[i].c_str(), (arguments[i].size() + 1) * sizeof(WCHAR));
        text += arguments[i].size() + 1;
    }
    block[arguments.size()] = nullptr;
    *count = static_cast<int>(arguments.size());
    return block;
}
