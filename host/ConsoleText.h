// Text osvconvert writes to a terminal that may quote what others chose
// (file names, arguments, the library's reasons).
#pragma once

#include <string>

// text with each C0 control character and DEL written as \xHH, so that it
// stays on its line and a terminal shows it as written.
std::string escapeControls(const std::string& text);
