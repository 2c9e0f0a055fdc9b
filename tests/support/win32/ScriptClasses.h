// Windows only: the chunk-script server's other classes as the test prefix
// registers them (tests/wine/CMakeLists.txt), each for an extension of its
// own. LoadIFilter cannot make most of them; ".cks" itself is "Both".
#pragma once

#include <ostream>

struct ScriptClass {
    const char* label;      // for test names: "Apartment"
    const char* extension;  // with its dot: ".cksapt"
};

extern const ScriptClass scriptClasses[6];

void PrintTo(const ScriptClass& c, std::ostream* os);
