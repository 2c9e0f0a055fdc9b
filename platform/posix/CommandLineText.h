// Inside the POSIX layer, not part of the surface: the program's arguments
// (from the kernel's argument list) as one Windows command line, which
// CommandLineToArgvW splits back into the same arguments.
#pragma once

#include <string>
#include <vector>

namespace posix_command_line {

// The first argument, the program's name, is read without escapes: it is
// quoted when it holds a blank, and loses any double quote it holds.
std::u16string joinArguments(const std::vector<std::u16string>& arguments);

}  // namespace posix_command_line
