/*
 * Checks the debug log through two routes. The free functions write to the process-wide log, which
 * is off until a LogCapture installs itself as the host callback and collects the lines. The
 * fixture tests build their own DebugLog objects, which write to files in a scratch folder that is
 * then read back. Indentation depth is kept by the log and not by the capture, so it survives from
 * one capture to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "diag/DebugLog.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

using Lines = std::vector<std::string>;

// The UTF-8 byte order mark and a line break, which a fresh log file holds before its first logged
// line. Appending does not write it again.
const std::string bom = "\xEF\xBB\xBF\r\n";

// The last component of a library path, whose separators may be "\" or "/".
std::string fileNameOf(const std::string& path)
{
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so a bare file name
    // comes back whole.
    return path.substr(path.find_last_of("\\/") + 1);
}

TEST(DebugLogOff, NothingHappensWithoutAHostCallback)
{
    ASSERT_NE(DebugLog::current(), nullptr);
    EXPECT_FALSE(isLogEnabled());
    EXPECT_FALSE(DebugLog::current()->isFileOpen());
    logLine("dropped");
    logText("dropped", "too");
    DebugLogScope scope("dropped", "scope");
    EXPECT_FALSE(DebugLog::current()->isFileOpen());
    EXPECT_EQ(fileNameOf(DebugLog::current()->path()), "debug.log");
}

struct FormatCase {
    const char* name;
    // A lambda without captures converts to this plain pointer, so each case can carry its own
    // call.
    void (*log)();
    const char* line;
};

class DebugLogFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DebugLogFormats, AssembleTheLine)
{
    // The capture has to exist before the call, since the log drops lines while it has no callback
    // and no file.
    LogCapture capture;
    GetParam().log();
    EXPECT_EQ(capture.lines(), Lines{GetParam().line});
}

// Hexadecimal digits are grouped in fours from the right and a negative number shows its magnitude
// behind a minus sign: -2147215616 has the magnitude 0x7ffbe900, hence "0x-7ffb e900". Null texts
// count as empty but keep the separating space.
INSTANTIATE_TEST_SUITE_P(
    Cases, DebugLogFormats,
    ::testing::Values(
        FormatCase{"Line", [] { logLine("plain"); }, "plain\r\n"},
        FormatCase{"Text", [] { logText("label", "text"); }, "label text\r\n"},
        FormatCase{"TextWithNulls", [] { logText(nullptr, nullptr); }, " \r\n"},
        FormatCase{"Text3", [] { logText3("a", "b", "c"); }, "a b c\r\n"},
        FormatCase{"IntZero", [] { logInt("x", 0); }, "x 0 (0x0)\r\n"},
        FormatCase{"IntNegative", [] { logInt("x", -2147215616); }, "x -2,147,215,616 (0x-7ffb e900)\r\n"},
        FormatCase{"UInt", [] { logUInt("x", 1024); }, "x 1,024 (0x400)\r\n"},
        FormatCase{"UIntGroups", [] { logUInt("x", 65536); }, "x 65,536 (0x1 0000)\r\n"},
        FormatCase{"Wide", [] { logWide("w", OSV_WIDE("caf\u00e9"), OSV_WIDE("x")); }, "w caf\xC3\xA9 x\r\n"},
        FormatCase{"WideWithoutSecond", [] { logWide("w", OSV_WIDE("one"), nullptr); }, "w one \r\n"},
        FormatCase{"EndsInLineFeedAlready", [] { logLine("a\n"); }, "a\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DebugLog, MessagesAreSplitAtLineBreaks)
{
    LogCapture capture;
    logLine("a\r\n\r\nb");
    // Pieces that are empty or hold only blanks are dropped, so the " \t" between the two line
    // feeds yields no line, and the final "\r" adds none after "y".
    logLine("x\n \t\ny\r");
    EXPECT_EQ(capture.lines(), (Lines{"a\r\n", "b\r\n", "x\r\n", "y\r\n"}));
}

TEST(DebugLog, ScopesIndentTheLinesBetween)
{
    LogCapture capture;
    {
        // The opening line is written before the depth grows and the closing line after it
        // shrinks, so both stand at the same indentation. A scope without a second text still
        // keeps the space, as in "<inner >".
        DebugLogScope outer("outer", "doc.txt");
        logLine("one");
        {
            DebugLogScope inner("inner");
            logLine("two");
        }
    }
    logLine("three");
    EXPECT_EQ(capture.lines(), (Lines{"<outer doc.txt>\r\n", "\tone\r\n", "\t<inner >\r\n", "\t\ttwo\r\n",
                                      "\t</inner >\r\n", "</outer doc.txt>\r\n", "three\r\n"}));
}

TEST(DebugLog, IndentationStopsAtTenTabsAndResetsPastTwenty)
{
    LogCapture capture;
    std::vector<std::unique_ptr<DebugLogScope>> scopes;
    std::vector<std::string> seen;
    for (int depth = 0; depth < 22; ++depth) {
        capture.clear();
        // Logged before this pass opens its scope, so seen[depth] is the line written with exactly
        // that many scopes open. The scope's own opening line is discarded by clear() on the next
        // pass.
        logLine("x");
        seen.push_back(capture.lines().at(0));
        scopes.push_back(std::make_unique<DebugLogScope>("s"));
    }
    // Depths 10, 11 and 20 all give ten tabs, while depth 21 is past the limit and starts again
    // with none.
    EXPECT_EQ(seen[10], std::string(10, '\t') + "x\r\n");
    EXPECT_EQ(seen[11], std::string(10, '\t') + "x\r\n");
    EXPECT_EQ(seen[20], std::string(10, '\t') + "x\r\n");
    EXPECT_EQ(seen[21], "x\r\n");
    EXPECT_EQ(seen[3], "\t\t\tx\r\n");
}

TEST(DebugLog, HostCallbackSwitchesTheLogOnAndOff)
{
    {
        LogCapture capture;
        EXPECT_TRUE(isLogEnabled());
        logLine("on");
        EXPECT_EQ(capture.lines(), Lines{"on\r\n"});
    }
    // The end of the block destroyed the capture, and this log has no open file to keep it on.
    EXPECT_FALSE(isLogEnabled());
    logLine("off");
}

TEST(DebugLog, ScopeClosedAfterTheLogCameOnStillSubtracts)
{
    // Opened while the log is off, this scope adds nothing to the depth. Closing it with the log
    // on writes the closing line and subtracts one, taking the depth from 0 to -1.
    auto scope = std::make_unique<DebugLogScope>("opened-while-off");
    LogCapture capture;
    scope.reset();
    {
        DebugLogScope again("next");
    }
    logLine("after");
    // The depth is now -1, which indents like 0.
    EXPECT_EQ(capture.lines(),
              (Lines{"</opened-while-off >\r\n", "<next >\r\n", "</next >\r\n", "after\r\n"}));
    // Makes up for the unmatched subtraction. From -1 the next scope would only reach 0, and
    // "inside" would lose its tab.
    DebugLog::current()->addDepth(1);
    capture.clear();
    {
        DebugLogScope balanced("balanced");
        logLine("inside");
    }
    EXPECT_EQ(capture.lines(), (Lines{"<balanced >\r\n", "\tinside\r\n", "</balanced >\r\n"}));
}

class DebugLogFile : public ::testing::Test {
protected:
    ScratchFolder folder{"debuglog"};
};

TEST_F(DebugLogFile, EnabledNowWritesAFreshFileWithAByteOrderMark)
{
    DebugLog log("trace.log", folder.text().c_str(), nullptr, DebugLog::LOG_ENABLE_NOW);
    ASSERT_TRUE(log.isEnabled());
    // Constructing a log does not make it the process-wide one.
    EXPECT_NE(DebugLog::current(), &log);
    log.writeLine("first");
    log.writeLine("second");
    EXPECT_EQ(folder.read("trace.log"), bom + "first\r\nsecond\r\n");

    // This text is a command and not a message: it cuts the file back to its byte order mark, is
    // not written itself and leaves the log on.
    log.writeLine("$TRUNC");
    EXPECT_TRUE(log.isEnabled());
    EXPECT_EQ(folder.read("trace.log"), bom);
    log.writeLine("third");
    EXPECT_EQ(folder.read("trace.log"), bom + "third\r\n");
}

TEST_F(DebugLogFile, AppendModeKeepsWhatIsThere)
{
    {
        // The block ends the first log before the second opens the same file, so "old" has to come
        // from disk.
        DebugLog first("trace.log", folder.text().c_str(), nullptr, DebugLog::LOG_ENABLE_NOW);
        first.writeLine("old");
    }
    DebugLog log("trace.log", folder.text().c_str(), nullptr,
                 DebugLog::LOG_ENABLE_NOW | DebugLog::LOG_APPEND | DebugLog::LOG_REOPEN_EACH_LINE);
    log.writeLine("new");
    // Reopening after each line leaves every line on disk at once.
    EXPECT_EQ(folder.read("trace.log"), bom + "old\r\nnew\r\n");
    log.writeLine("newer");
    EXPECT_EQ(folder.read("trace.log"), bom + "old\r\nnew\r\nnewer\r\n");
}

TEST_F(DebugLogFile, UnopenableNameFallsBackToAStampedName)
{
    // A null name stands for "debug.log", and a folder of that name keeps it from being opened as
    // a file. The log then puts one to eight digits before the extension, and path() reports the
    // name really in use.
    std::filesystem::create_directory(folder.path() / "debug.log");
    DebugLog log(nullptr, folder.text().c_str(), nullptr, DebugLog::LOG_ENABLE_NOW);
    ASSERT_TRUE(log.isEnabled());
    const std::string name = fileNameOf(log.path());
    EXPECT_TRUE(std::regex_match(name, std::regex("debug[0-9]{1,8}\\.log"))) << name;
    log.writeLine("here");
    EXPECT_EQ(folder.read(name), bom + "here\r\n");
}

TEST_F(DebugLogFile, FolderThatCannotHoldTheFileLeavesTheLogOff)
{
    // Neither folder level exists and the log does not create them, so a stamped name cannot help
    // either.
    const std::string missing = (folder.path() / "no" / "such").string();
    DebugLog log("trace.log", missing.c_str(), nullptr, DebugLog::LOG_ENABLE_NOW);
    EXPECT_FALSE(log.isEnabled());
    EXPECT_FALSE(log.isFileOpen());
}

TEST_F(DebugLogFile, FolderMayNameAnEnvironmentVariable)
{
    ASSERT_EQ(_putenv_s("OSV_TEST_LOG_FOLDER", folder.text().c_str()), 0);
    DebugLog fromVariable("env.log", "%OSV_TEST_LOG_FOLDER%", nullptr, 0);
    EXPECT_EQ(std::string(fromVariable.path()), folder.text() + "\\env.log");
    _putenv_s("OSV_TEST_LOG_FOLDER", "");

    DebugLog literal("env.log", "%OSV_TEST_LOG_FOLDER%", nullptr, 0);
    // A reference that cannot be resolved stays in the path as written. Only its own 21 characters
    // are compared.
    EXPECT_EQ(std::string(literal.path()).substr(0, 21), "%OSV_TEST_LOG_FOLDER%");
}

TEST_F(DebugLogFile, SwitchesFromTheEnvironmentAndTheRegistry)
{
    const std::string where = folder.text();
    _putenv_s("OSV_TEST_LOG_SWITCH", "");
    // The third argument names an environment variable or a registry key, depending on the flag.
    // It is consulted during construction, so the variable must be set before the log is built.
    DebugLog unset("a.log", where.c_str(), "OSV_TEST_LOG_SWITCH", DebugLog::LOG_ENABLE_IF_ENV);
    EXPECT_FALSE(unset.isEnabled());

    ASSERT_EQ(_putenv_s("OSV_TEST_LOG_SWITCH", "1"), 0);
    DebugLog set("b.log", where.c_str(), "OSV_TEST_LOG_SWITCH", DebugLog::LOG_ENABLE_IF_ENV);
    EXPECT_TRUE(set.isEnabled());
    _putenv_s("OSV_TEST_LOG_SWITCH", "");

    DebugLog registry("c.log", where.c_str(), "Software\\OsvTestNoSuchKey", DebugLog::LOG_ENABLE_IF_REGISTRY);
    EXPECT_FALSE(registry.isEnabled());
    // A log that stays off does not write even the byte order mark.
    EXPECT_EQ(folder.read("c.log"), "");
}

TEST_F(DebugLogFile, NullCallbackKeepsALogWithAnOpenFileOn)
{
    DebugLog log("trace.log", folder.text().c_str(), nullptr, DebugLog::LOG_ENABLE_NOW);
    log.setHostLogCallback(&LogCapture::receive);
    // Removing the callback turns a log off only if it has no open file: this one stays on, while
    // "quiet" below has neither.
    log.setHostLogCallback(nullptr);
    EXPECT_TRUE(log.isEnabled());

    DebugLog quiet("quiet.log", folder.text().c_str(), nullptr, 0);
    quiet.setHostLogCallback(nullptr);
    EXPECT_FALSE(quiet.isEnabled());
}

}  // namespace
