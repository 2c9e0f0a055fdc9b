// The engine's output-format codes under the names the command line takes.
#pragma once

#include <cstdint>
#include <string>

// A format's name, or a number taken as the code itself. False for
// anything else, code untouched.
bool parseOutputFormat(const std::string& text, std::int32_t& code);
// One line per named format: name, code, what it produces.
std::string describeOutputFormats();
// The file extension of the format's output (".html", ".rtf", ".xml", ".txt").
const char* outputExtension(std::int32_t code);
