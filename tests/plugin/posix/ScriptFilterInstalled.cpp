// For the library loaded by path, which keeps a filter registry of its own:
// the chunk-script filter module found through the search path, which a
// child process inherits too.
#include "converter/ScriptFilterInstalled.h"

#include <cstdlib>
#include <string>

#include "platform/Platform.h"

namespace {

std::string savedPath;

}  // namespace

ScriptFilterInstalled::ScriptFilterInstalled()
{
    const char* old = std::getenv("OSV_FILTER_PATH");
    savedPath = old != nullptr ? old : "";
    _putenv_s("OSV_FILTER_PATH", OSV_FILTER_MODULE_DIR);
}

ScriptFilterInstalled::~ScriptFilterInstalled()
{
    _putenv_s("OSV_FILTER_PATH", savedPath.c_str());
}

bool hasPlainTextFilter()
{
    return true;
}

std::vector<ApartmentScriptExtension> apartmentScriptExtensions()
{
    return {};
}
