// The batch's progress line, summary table and report lines, from outcomes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/BatchReport.h"
#include "host/BatchTally.h"

namespace {

// Feeds hand-built outcomes to the code that reports on a batch and compares the exact text that
// comes back. The tally tests create a BatchTally with the expected number of files and bytes, add
// outcomes one at a time, and ask for a progress line or summary at a chosen elapsed time, so no
// clock is involved. The report tests bypass the tally and turn a single outcome into a line of
// JSON. This helper fills in what the tally tests need, and withFields adds the rest for the
// report.
DocumentOutcome outcome(const std::string& path, DocumentStatus status, std::uint64_t inputBytes,
                        const std::string& logLine = "", const std::string& error = "")
{
    DocumentOutcome result;
    result.path = path;
    result.status = status;
    result.inputBytes = inputBytes;
    result.logLine = logLine;
    result.error = error;
    return result;
}

BatchTally tallyOf(std::size_t files)
{
    BatchTally tally;
    tally.setTotal(files);
    return tally;
}

TEST(BatchProgress, CountsFilesBytesRateTimeLeftAndTheCountsSoFar)
{
    BatchTally tally = tallyOf(10);
    EXPECT_EQ(tally.progressLine(0), "0/10 files, 0.0 KiB, 0.0 docs/s, 0 converted");
    tally.add(outcome("a", DocumentStatus::converted, 1024 * 1024));
    tally.add(outcome("b", DocumentStatus::crashed, 0, "GetChunk crashed: SIGSEGV"));
    // Two of ten in 2 s: 8 s more.
    EXPECT_EQ(tally.progressLine(2), "2/10 files, 1.0 MiB, 1.0 docs/s, 0:08 left, 1 converted, 1 crashed");
    tally.add(outcome("c", DocumentStatus::noFilter, 3 * 1024 * 1024 * 1024ull));
    EXPECT_EQ(tally.progressLine(4000),
              "3/10 files, 3.0 GiB, 0.0 docs/s, 2:35:33 left, 1 converted, 1 no filter, 1 crashed");
}

TEST(BatchProgress, WithoutTheTotalYetShowsWhatIsDone)
{
    BatchTally tally;
    tally.add(outcome("a", DocumentStatus::converted, 3 * 1024 * 1024));
    tally.add(outcome("b", DocumentStatus::stopped, 0, "Document stopped after 5 ms: its time limit"));
    EXPECT_EQ(tally.progressLine(2), "2 files, 3.0 MiB, 1.0 docs/s, 1 converted, 1 stopped");
    tally.setTotal(4);
    EXPECT_EQ(tally.progressLine(2), "2/4 files, 3.0 MiB, 1.0 docs/s, 0:02 left, 1 converted, 1 stopped");
}

TEST(BatchSummary, CountsEveryStatusAndListsWhatWentWrong)
{
    BatchTally tally = tallyOf(17);
    tally.add(outcome("a.txt", DocumentStatus::converted, 10));
    tally.add(
        outcome("b.xyz", DocumentStatus::noFilter, 10, "Open returned REGDB_E_CLASSNOTREG(0x80040154) b"));
    tally.add(outcome("c.cks", DocumentStatus::crashed, 10, "GetChunk crashed: SIGSEGV"));
    tally.add(outcome("d.cks", DocumentStatus::timedOut, 10, "Filter host timed out after 5 ms in GetText"));
    tally.add(outcome("e", DocumentStatus::failed, 0, "", "cannot read the folder: access denied"));
    tally.add(outcome("s.txt", DocumentStatus::stopped, 10,
                      "Document stopped at 4096 MiB of output: its output limit"));
    for (int i = 0; i < 11; ++i)
        tally.add(outcome("f" + std::to_string(i), DocumentStatus::failed, 1,
                          "IFilter::Init returned E_FAIL(0x80004005)"));
    EXPECT_FALSE(tally.allWell());
    std::string listed;
    for (int i = 0; i < 9; ++i)
        listed += "    f" + std::to_string(i) + ": IFilter::Init returned E_FAIL(0x80004005)\n";
    EXPECT_EQ(tally.summary(2, false, false),
              "osvconvert: 17 documents\n"
              "  converted    1\n"
              "  no filter    1\n"
              "  failed       12\n"
              "    e: cannot read the folder: access denied\n" +
                  listed +
                  "    ... and 2 more\n"
                  "  stopped      1\n"
                  "    s.txt: Document stopped at 4096 MiB of output: its output limit\n"
                  "  crashed      1\n"
                  "    c.cks: GetChunk crashed: SIGSEGV\n"
                  "  timed out    1\n"
                  "    d.cks: Filter host timed out after 5 ms in GetText\n"
                  "  total time   2.00 s (8.5 documents per second)\n");
}

TEST(BatchSummary, WritesTheControlCharactersOfPathsAndReasonsEscaped)
{
    BatchTally tally;
    tally.add(outcome("x\nGetChunk crashed: SIGSEGV.cks", DocumentStatus::crashed, 1,
                      "GetText crashed: SIGSEGV\r\x1b[2J"));
    tally.add(outcome("y\r.cks", DocumentStatus::failed, 1, "", "cannot read y\r.cks\x7f: no such file"));
    const std::string summary = tally.summary(1, false, false);
    EXPECT_NE(summary.find("    y\\x0D.cks: cannot read y\\x0D.cks\\x7F: no such file\n"), std::string::npos)
        << summary;
    EXPECT_NE(
        summary.find("    x\\x0AGetChunk crashed: SIGSEGV.cks: GetText crashed: SIGSEGV\\x0D\\x1B[2J\n"),
        std::string::npos)
        << summary;
    EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 10) << summary;
    EXPECT_EQ(summary.find('\r'), std::string::npos);
}

TEST(BatchSummary, SaysWhatAnInterruptionLeftAndShowsSkipped)
{
    BatchTally tally = tallyOf(5);
    tally.add(outcome("a", DocumentStatus::converted, 10));
    tally.add(outcome("b", DocumentStatus::skipped, 10));
    EXPECT_TRUE(tally.allWell());
    EXPECT_EQ(tally.summary(0.5, true, true),
              "osvconvert: interrupted after 2 of 5 documents\n"
              "  converted    1\n"
              "  no filter    0\n"
              "  failed       0\n"
              "  stopped      0\n"
              "  crashed      0\n"
              "  timed out    0\n"
              "  skipped      1\n"
              "  not started  3\n"
              "  total time   0.50 s (4.0 documents per second)\n");
    // Before the count knew the total.
    BatchTally early;
    early.add(outcome("a", DocumentStatus::converted, 10));
    EXPECT_EQ(early.summary(0.5, true, false).substr(0, 49),
              "osvconvert: interrupted after 1 documents\n  conve");
    EXPECT_EQ(early.summary(0.5, true, false).find("not started"), std::string::npos);
}

struct ReportCase {
    const char* name;
    DocumentOutcome outcome;
    const char* line;
};

DocumentOutcome withFields(DocumentOutcome result, std::vector<std::string> names, std::uint64_t bytes,
                           std::int64_t milliseconds)
{
    result.output = result.path + ".html";
    result.hasFieldNames = true;
    result.fieldNames = std::move(names);
    result.outputBytes = bytes;
    result.milliseconds = milliseconds;
    return result;
}

DocumentOutcome withOutput(DocumentOutcome result, const std::string& output, std::uint64_t bytes)
{
    result.output = output;
    result.outputBytes = bytes;
    return result;
}

class BatchReportLine : public ::testing::TestWithParam<ReportCase> {};

TEST_P(BatchReportLine, IsOneJsonObject)
{
    EXPECT_EQ(BatchReport::line(GetParam().outcome), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BatchReportLine,
    ::testing::Values(
        ReportCase{"Converted",
                   withFields(outcome("sub/caf\xC3\xA9.cks", DocumentStatus::converted, 5),
                              {"Title", "A \"B\""}, 744, 12),
                   "{\"path\":\"sub/caf\xC3\xA9.cks\",\"status\":\"converted\","
                   "\"output\":\"sub/caf\xC3\xA9.cks.html\",\"output_bytes\":744,"
                   "\"milliseconds\":12,\"fields\":[\"Title\",\"A \\\"B\\\"\"],\"log\":null,\"error\":null}"},
        ReportCase{
            "NoFieldMarks",
            outcome("a.txt", DocumentStatus::noFilter, 1, "Open returned X(0x80040154) C:\\in\\a.txt"),
            "{\"path\":\"a.txt\",\"status\":\"no_filter\",\"output\":null,\"output_bytes\":0,"
            "\"milliseconds\":0,"
            "\"fields\":null,\"log\":\"Open returned X(0x80040154) C:\\\\in\\\\a.txt\",\"error\":null}"},
        ReportCase{"Partial",
                   withOutput(outcome("c.cks", DocumentStatus::timedOut, 9,
                                      "Filter host timed out after 5 ms in GetText"),
                              "c.cks.txt.partial", 40),
                   "{\"path\":\"c.cks\",\"status\":\"timed_out\",\"output\":\"c.cks.txt.partial\","
                   "\"output_bytes\":40,\"milliseconds\":0,\"fields\":null,"
                   "\"log\":\"Filter host timed out after 5 ms in GetText\",\"error\":null}"},
        ReportCase{"NotUtf8",
                   outcome("bad\xFFname\x01", DocumentStatus::failed, 1, "",
                           "cannot read bad\xFFname\x01: no such file"),
                   "{\"path\":\"bad\xEF\xBF\xBDname\\u0001\",\"status\":\"failed\",\"output\":null,\"output_"
                   "bytes\":0,"
                   "\"milliseconds\":0,\"fields\":null,\"log\":null,\"error\":\"cannot read "
                   "bad\xEF\xBF\xBDname\\u0001: no such file\"}"}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

}  // namespace
