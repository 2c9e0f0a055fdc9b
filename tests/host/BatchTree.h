// The tree that osvconvert --batch converts in the batch tests, and the
// fixture that writes it and runs the batch: text documents, chunk scripts,
// hidden and nested files, non-ASCII names, a file no filter takes, one that
// crashes its filter and one it refuses.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "converter/ScriptFilterInstalled.h"
#include "support/ExpectedFaults.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

// Named apart: other shared test files use some of these names.
namespace batchtree {

inline constexpr int exitSomeFailed = 7;
inline constexpr int exitBadArguments = 2;

inline const char titleScript[] =
    "chunk value none propid=2 guid=f29f85e0-4ff9-1068-ab91-08002b27b3d9\n"
    "value LPWSTR Annual report\n"
    "chunk text eop\n"
    "text First paragraph.\n";
inline const char bodyScript[] = "chunk text eop\ntext Body of the document.\n";
inline const char crashScript[] =
    "chunk text eop\n"
    "text Before the fault.\n"
    "chunk text eop\n"
    "crash get-chunk null-write\n";

struct TreeFile {
    const char* path;
    std::string content;
};

// Text documents, chunk scripts, hidden and nested files, non-ASCII names,
// a file no filter takes, one that crashes its filter and one it refuses.
inline const std::vector<TreeFile> treeFiles = {
    {"notes.txt", "Plain notes & more\n\nSecond paragraph.\n"},
    {".hidden.cks", bodyScript},
    {"scripts/title.cks", titleScript},
    {"scripts/nested/deeper/two.cks", bodyScript},
    {"caf\xC3\xA9/r\xC3\xA9sum\xC3\xA9 \xC3\xBC.cks", titleScript},
    {"data/blob.bin", "no filter takes this"},
    {"crash/crash.cks", crashScript},
    {"bad.cks", "not a directive\n"},
};

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A batch report's objects by path.
inline std::map<std::string, nlohmann::json> reportLines(const fs::path& file)
{
    std::map<std::string, nlohmann::json> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json object = nlohmann::json::parse(line);
        lines[object["path"].get<std::string>()] = object;
    }
    return lines;
}

inline std::string nullWriteFault()
{
    for (const ExpectedFault& fault : expectedFaults()) {
        if (fault.label == "NullWrite") return fault.name;
    }
    return "";
}

class OsvconvertBatch : public ::testing::Test {
protected:
    OsvconvertBatch()
        : m_folder("osvconvert-batch"), m_in(m_folder.path() / "in"), m_out(m_folder.path() / "out")
    {
        for (const TreeFile& file : treeFiles) write(file.path, file.content);
        fs::create_directories(m_in / "empty");
    }

    void write(const std::string& relative, const std::string& content) const
    {
        const fs::path path = m_in / fs::u8path(relative);
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    // The path the batch hands the plug-in for a file of the tree.
    std::string source(const std::string& relative) const
    {
        fs::path path = m_in;
        for (const fs::path& part : fs::u8path(relative)) path /= part;
        return path.u8string();
    }

    ProgramResult batch(std::vector<std::string> arguments) const
    {
        const std::vector<std::string> head = {"--batch", m_in.u8string(), "-o", m_out.u8string()};
        arguments.insert(arguments.begin(), head.begin(), head.end());
        return runProgram(OSV_OSVCONVERT, arguments);
    }

    // Every file under an output folder, relative, with "/".
    static std::set<std::string> outputs(const fs::path& folder)
    {
        std::set<std::string> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) found.insert(fs::relative(entry.path(), folder).generic_u8string());
        }
        return found;
    }

    std::map<std::string, nlohmann::json> report(const fs::path& file) const { return reportLines(file); }

    // What became of each file of the tree: status and the library's reason.
    std::map<std::string, std::pair<std::string, std::string>> expectedStatuses() const
    {
        std::map<std::string, std::pair<std::string, std::string>> expected;
        const std::string converted = "converted";
        for (const TreeFile& file : treeFiles) expected[file.path] = {converted, ""};
        const std::string unregistered = "Open returned REGDB_E_CLASSNOTREG(0x80040154)";
        expected["data/blob.bin"] = {"no_filter", unregistered};
        if (!hasPlainTextFilter()) expected["notes.txt"] = {"no_filter", unregistered};
        expected["crash/crash.cks"] = {"crashed", "GetChunk crashed: " + nullWriteFault()};
        expected["bad.cks"] = {"failed", "Open returned FILTER_E_UNKNOWNFORMAT(0x8004170c)"};
        return expected;
    }

    // The output a document of the tree leaves: none, its final name, or
    // its partial text.
    static std::string outputOf(const std::string& path, const std::string& status, const char* extension)
    {
        if (status == "converted") return path + extension;
        if (status == "crashed" || status == "timed_out" || status == "stopped")
            return path + extension + ".partial";
        return "";
    }

    ScratchFolder m_folder;
    ScriptFilterInstalled m_filter;
    fs::path m_in;
    fs::path m_out;
};

}  // namespace batchtree
