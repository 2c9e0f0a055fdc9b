// The chunk-script filter behind LoadIFilter for ".cks" files while the
// object lives. On Linux registered in process (converter/posix/) or, for
// the library loaded by path, found as a filter module (plugin/posix/); on
// Windows registered in the Wine prefix before the tests run, which the
// object checks (converter/win32/).
#pragma once

#include <string>
#include <vector>

class ScriptFilterInstalled {
public:
    ScriptFilterInstalled();
    ~ScriptFilterInstalled();

    ScriptFilterInstalled(const ScriptFilterInstalled&) = delete;
    ScriptFilterInstalled& operator=(const ScriptFilterInstalled&) = delete;
};

// Whether ".txt" files have a filter of their own: the built-in one on Linux;
// none in the test prefix on Windows.
bool hasPlainTextFilter();

// Extensions whose script filter is a class that only a single-threaded
// apartment may call, so that it runs on an apartment thread of its own:
// on Windows the prefix registers some (tests/wine/); none on Linux, where
// filters are made by path.
struct ApartmentScriptExtension {
    std::string label;      // for test names
    std::string extension;  // with its dot
};
std::vector<ApartmentScriptExtension> apartmentScriptExtensions();
