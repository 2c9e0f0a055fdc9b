// Kept in an executable of its own: once a second thread has logged, every
// later line of the process carries a thread prefix.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "diag/DebugLog.h"
#include "support/LogCapture.h"

namespace {

using Lines = std::vector<std::string>;

TEST(DebugLogThreads, WholeLinesPrefixesAndIndentationPerThread)
{
    LogCapture capture;
    // Only one thread has logged so far, so this line must come out without a prefix.
    logLine("alone");

    constexpr int threads = 8;
    constexpr int rounds = 40;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            const std::string tag = "w" + std::to_string(t);
            for (int r = 0; r < rounds; ++r) {
                // Each round writes six lines: two openings, two texts and two closings. Locals
                // are destroyed in reverse order, so the inner scope closes first.
                DebugLogScope outer("outer", tag.c_str());
                logText("body", tag.c_str());
                DebugLogScope inner("inner", tag.c_str());
                logText("deep", tag.c_str());
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    logLine("together");

    const Lines lines = capture.lines();
    // The two lines of the main thread plus 8 * 40 * 6 make 1922, so a lost or split line shows up
    // here.
    ASSERT_EQ(lines.size(), 2u + threads * rounds * 6u);
    EXPECT_EQ(lines.front(), "alone\r\n");
    EXPECT_EQ(lines.back(), "[1]  together\r\n");

    // Lines mixed from two threads would not match this shape. The groups are thread number, tabs,
    // kind of line and worker tag.
    const std::regex shape(R"(\[(\d+)\]  (\t*)(<outer|body|<inner|deep|</inner|</outer) ?(w\d)>?\r\n)");
    const std::map<std::string, std::size_t> tabs = {{"<outer", 0}, {"body", 1},    {"<inner", 1},
                                                     {"deep", 2},   {"</inner", 1}, {"</outer", 0}};
    std::map<std::string, std::string> numberOfTag;
    std::map<std::string, int> linesOfTag;
    // Skips the first and last lines, which the main thread wrote.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, shape)) << lines[i];
        EXPECT_EQ(match[2].length(), static_cast<long>(tabs.at(match[3]))) << lines[i];
        const std::string tag = match[4];
        // The first line seen for a tag fixes its thread number, and all later ones must agree.
        // Which worker gets which number is left open.
        if (numberOfTag.count(tag) == 0) numberOfTag[tag] = match[1];
        EXPECT_EQ(numberOfTag[tag], match[1].str()) << lines[i];
        ++linesOfTag[tag];
    }
    EXPECT_EQ(numberOfTag.size(), static_cast<std::size_t>(threads));
    for (const auto& entry : linesOfTag) EXPECT_EQ(entry.second, rounds * 6) << entry.first;
    // The main thread counts as well and has number 1, having logged first.
    EXPECT_EQ(DebugLog::current()->threadCount(), threads + 1);
}

}  // namespace
