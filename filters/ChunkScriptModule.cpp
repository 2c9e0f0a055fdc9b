// The chunk-script filter as a Linux filter module.
#include "FilterModule.h"
#include "filters/CChunkScriptFilter.h"

namespace {

const char* const extensions[] = {".cks", nullptr};

const OsvFilterModule module = {osvFilterModuleVersion, extensions, &CChunkScriptFilter::create};

}  // namespace

extern "C" __attribute__((visibility("default"))) const OsvFilterModule* osvFilterModule()
{
    return &module;
}
