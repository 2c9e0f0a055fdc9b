// What the running program knows of itself: its arguments and its folder.
#pragma once

#include <string>
#include <vector>

// The arguments after the program's name, in UTF-8 whatever the system's
// code page.
std::vector<std::string> programArguments();
// The folder holding the program, with its separator at the end.
std::string programFolder();
