#include "converter/ScriptFilterInstalled.h"

#include "FilterRegistry.h"
#include "filters/CChunkScriptFilter.h"

ScriptFilterInstalled::ScriptFilterInstalled()
{
    registerInProcessFilter(".cks", &CChunkScriptFilter::create);
}

ScriptFilterInstalled::~ScriptFilterInstalled()
{
    registerInProcessFilter(".cks", nullptr);
}

bool hasPlainTextFilter()
{
    return true;
}

std::vector<ApartmentScriptExtension> apartmentScriptExtensions()
{
    return {};
}
