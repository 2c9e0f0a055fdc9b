// Documents opened, read and destroyed through the exported entry point in
// this process, with a temporary folder of their own, for the file-fault
// tests of both platforms (IoFaultTest.cpp) and of Linux (posix/).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "converter/ScriptFilterInstalled.h"
#include "plugin/PluginEntry.h"
#include "support/FakeEngineStream.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/SpillFiles.h"
#include "support/SpillThresholdSetting.h"
#include "support/TemporaryFolderSetting.h"
#include "ViewerText.h"

// About 88 KiB of UTF-8 output in three paragraphs.
inline const std::string longScript =
    "chunk text none\ntext/repeat=30000 a\nchunk text eop\ntext/repeat=30000 b\nchunk text eop\n"
    "text/repeat=30000 c\n";

struct Viewed {
    bool opened = false;
    // The process held a spill file while the handle was open.
    bool spilled = false;
    std::string text;
    // The log lines without thread number, indentation and line end.
    std::vector<std::string> messages;
};

// The file's bytes; the file is closed again, so that a test may remove it.
inline std::string fileBytes(const std::string& path)
{
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The messages one to a line, for a failure's report.
inline std::string joined(const std::vector<std::string>& messages)
{
    std::string text;
    for (const std::string& message : messages) text += message + "\n";
    return text;
}

class IoFault : public ::testing::Test {
protected:
    IoFault()
        : m_temporary((m_folder.path() / "tmp").string()),
          m_temporarySetting((m_folder.path() / "tmp" / "").string())
    {
        std::filesystem::create_directory(m_temporary);
        oslMakeViewerInfo(0, &m_viewer);
    }

    Viewed view(const std::string& path, std::int32_t code)
    {
        FakeEngineStream stream(fileBytes(path));
        stream.record().fileName = path.c_str();
        ViewerRequest request;
        std::memset(&request, 0, sizeof request);
        request.input = &stream.record();
        request.outputFormat = code;

        Viewed viewed;
        m_capture.clear();
        void* handle = m_viewer.makeViewerFn(&request);
        viewed.opened = handle != nullptr;
        viewed.spilled = !heldSpillFiles(m_temporary).empty();
        if (handle != nullptr) {
            viewed.text = readViewerText(m_viewer, handle);
            m_viewer.destroyFn(handle);
        }
        viewed.messages = m_capture.messages();
        return viewed;
    }

    ScratchFolder m_folder{"plugin-io-fault"};
    std::string m_temporary;
    TemporaryFolderSetting m_temporarySetting;
    ScriptFilterInstalled m_filters;
    LogCapture m_capture;
    ViewerInfo m_viewer{};
};
