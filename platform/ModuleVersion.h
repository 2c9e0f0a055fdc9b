// The version a loaded library carries, for osvconvert --version: on Windows
// its version resource, on Linux the text it exports as osvLibraryVersion.
// Programs link it; the plug-in library itself does not need it.
#pragma once

#include <string>

#include "platform/Platform.h"

// Dotted numbers ("0.1.0"), or empty when the library carries no version.
// A Windows file version's fourth part is left off while it is 0, so that
// both platforms give the project's three-part version.
std::string moduleVersion(HMODULE module);
