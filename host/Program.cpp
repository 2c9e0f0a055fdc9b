/*
 * Gets the command line and the program's own location from Windows as UTF-16 and hands them on as
 * UTF-8.
 */
#include "host/Program.h"

#include "platform/Platform.h"
#include "text/DString.h"

namespace {

std::string utf8Of(const WCHAR* text)
{
    DString converted(text);
    return std::string(converted.text(), static_cast<std::size_t>(converted.length()));
}

}  // namespace

std::vector<std::string> programArguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    // A failed split looks the same to the caller as a command line without arguments.
    if (split == nullptr) return arguments;
    // Starts at 1 to leave out the program's name.
    for (int i = 1; i < count; ++i) arguments.push_back(utf8Of(split[i]));
    LocalFree(split);
    return arguments;
}

std::string programFolder()
{
    std::vector<WCHAR> path(1024);
    while (true) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::string();
        // A length equal to the buffer size means the path was cut off, so the buffer doubles and
        // the call is repeated.
        if (length < path.size()) break;
        path.resize(path.size() * 2);
    }
    const std::string full = utf8Of(path.data());
    const std::size_t separator = full.find_last_of("\\/");
    // Keeps the trailing separator, so a file name can be appended directly.
    return separator == std::string::npos ? std::string() : full.substr(0, separator + 1);
}
