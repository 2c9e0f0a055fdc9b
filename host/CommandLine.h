// osvconvert's arguments: what to convert, how, and where to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CommandOptions {
    std::int32_t outputFormat = 0;
    std::string plugin;  // empty: the library beside the program
    std::string output;  // empty: standard output
    bool log = false;
    bool info = false;
    bool help = false;
    bool version = false;
    std::string file;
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

    CommandOptions m_options;
    std::string m_error;
};
