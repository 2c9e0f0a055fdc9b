// Points the system's temporary folder elsewhere for the life of the object.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"

class TemporaryFolderSetting {
public:
    explicit TemporaryFolderSetting(const std::string& folder)
    {
        for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
            const char* old = std::getenv(name);
            m_saved.push_back({name, old ? old : ""});
            _putenv_s(name, folder.c_str());
        }
    }
    ~TemporaryFolderSetting()
    {
        for (const auto& entry : m_saved) _putenv_s(entry.first.c_str(), entry.second.c_str());
    }

    TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
    TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> m_saved;
};
