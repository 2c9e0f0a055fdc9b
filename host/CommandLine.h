// osvconvert's arguments: what to convert, how, and where to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/Shard.h"

struct CommandOptions {
    std::int32_t outputFormat = 0;
    std::string plugin;  // empty: the library beside the program
    std::string output;  // empty: standard output
    bool log = false;
    bool info = false;
    bool help = false;
    bool version = false;
    std::string file;
    // Filters in separate host processes, each call bounded (0: the
    // library's own bound).
    bool isolate = false;
    std::int32_t timeoutMs = 0;
    // Batch mode: the input folder (empty: one document); output is then
    // the output folder.
    std::string batch;
    int jobs = 0;  // documents at once; 0: one per core
    std::string report;
    bool skipExisting = false;
    // The share of the documents this run converts (all of them by default).
    Shard shard;
    bool sharded = false;
};

class CommandLine {
public:
    // arguments: UTF-8, without the program's name. False with a one-line
    // error when they do not make a command.
    bool parse(const std::vector<std::string>& arguments);

    const CommandOptions& options() const { return m_options; }
    const std::string& error() const { return m_error; }

    static std::string usage();

private:
    bool fail(const std::string& message);
    // The value of the option at index (after "=" or in the next argument).
    bool takeValue(const std::vector<std::string>& arguments, std::size_t& index,
                   const std::string& inlineValue, bool hasInlineValue, std::string& value);
    // A whole number from 1 to limit, for the option name.
    bool takeCount(const std::string& name, const std::string& value, std::int64_t limit,
                   std::int64_t& count);
    // What one mode's options allow and need of each other.
    bool checkBatch(const std::vector<std::string>& files);
    bool checkSingle(const std::vector<std::string>& files);

    CommandOptions m_options;
    std::string m_error;
};
