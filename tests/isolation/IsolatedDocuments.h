// Documents through the built library with filters in filter hosts: the
// library is told to isolate filters, with a short call timeout, before it
// loads (OSV_ISOLATED_TEST_TIMEOUT_MS, per build); each test writes its
// scripts into a folder of its own, and no host may stay a zombie.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "PluginHarness.h"
#include "converter/ScriptFilterInstalled.h"
#include "engine/OutputFormatCodes.h"
#include "support/HostProcesses.h"
#include "support/ScratchFolder.h"

class IsolatedDocuments : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin().isLoaded()) << plugin().error(); }
    void TearDown() override { expectNoZombie(); }

    // The whole conversion of a document whose file holds script; "(no
    // handle)" when it does not open.
    std::string convert(const std::string& name, const std::string& script,
                        std::int32_t code = OutputFormatCode::html)
    {
        return convertDocument(m_folder.write(name, script), script, code);
    }

    static void expectNoZombie()
    {
        for (const HostProcess& host : hostProcesses()) EXPECT_FALSE(host.zombie) << "host " << host.id;
    }

    ScratchFolder m_folder{"isolated"};
    ScriptFilterInstalled m_filter;
};
