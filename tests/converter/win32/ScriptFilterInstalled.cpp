#include "converter/ScriptFilterInstalled.h"

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "support/win32/ScriptClasses.h"

ScriptFilterInstalled::ScriptFilterInstalled()
{
    WCHAR handler[64];
    DWORD bytes = sizeof handler;
    EXPECT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, L".cks\\PersistentHandler", nullptr, RRF_RT_REG_SZ, nullptr,
                           handler, &bytes),
              ERROR_SUCCESS)
        << "no persistent handler for .cks: the test wine.register_chunk_script_filter registers it";
}

ScriptFilterInstalled::~ScriptFilterInstalled() = default;

bool hasPlainTextFilter()
{
    return false;
}

std::vector<ApartmentScriptExtension> apartmentScriptExtensions()
{
    return {{scriptClasses[0].label, scriptClasses[0].extension}};
}
