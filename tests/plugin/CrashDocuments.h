// Documents of crashing chunk scripts through the built library, for the
// crash-containment tests: each test writes its scripts into a folder of its
// own and converts them as the engine does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "PluginHarness.h"
#include "converter/ScriptFilterInstalled.h"
#include "engine/OutputFormatCodes.h"
#include "support/ScratchFolder.h"

class CrashDocuments : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin().isLoaded()) << plugin().error(); }

    // The whole conversion of a document whose file holds script; "(no
    // handle)" when it does not open.
    std::string convert(const std::string& name, const std::string& script,
                        std::int32_t code = OutputFormatCode::html)
    {
        EngineDocument doc(m_folder.write(name, script), script, code);
        void* opened = doc.open();
        if (opened == nullptr) return "(no handle)";
        Handle handle(opened);
        return readToEnd(handle.get());
    }

    ScratchFolder m_folder{"plugin-crash"};
    ScriptFilterInstalled m_filter;
};
