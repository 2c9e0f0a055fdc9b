// A document's bounds: what the environment gives (0 for none, a time of at
// least the call timeout, values that are no numbers ignored and said so
// once in the log), the deadline others may ask for, and how often asking
// reads the clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "isolation/Deadline.h"
#include "isolation/DocumentBound.h"
#include "isolation/FilterIsolation.h"
#include "isolation/FilterIsolationSettings.h"
#include "platform/Platform.h"
#include "support/LogCapture.h"

namespace {

struct SettingsCase {
    const char* name;
    const char* timeout;      // OSV_DOCUMENT_TIMEOUT_MS, null: unset
    const char* maxOutput;    // OSV_DOCUMENT_MAX_OUTPUT_MB
    const char* callTimeout;  // OSV_FILTER_TIMEOUT_MS
    std::uint32_t timeLimitMs;
    std::uint64_t outputLimitBytes;
    bool timeoutIgnored, maxOutputIgnored;
};

class DocumentBoundSettings : public ::testing::TestWithParam<SettingsCase> {
protected:
    ~DocumentBoundSettings() override
    {
        for (const char* name :
             {"OSV_DOCUMENT_TIMEOUT_MS", "OSV_DOCUMENT_MAX_OUTPUT_MB", "OSV_FILTER_TIMEOUT_MS"})
            _putenv_s(name, "");
    }
};

void setOrClear(const char* name, const char* value)
{
    _putenv_s(name, value != nullptr ? value : "");
}

TEST_P(DocumentBoundSettings, ComeFromTheEnvironment)
{
    const SettingsCase& c = GetParam();
    setOrClear("OSV_DOCUMENT_TIMEOUT_MS", c.timeout);
    setOrClear("OSV_DOCUMENT_MAX_OUTPUT_MB", c.maxOutput);
    setOrClear("OSV_FILTER_TIMEOUT_MS", c.callTimeout);
    const FilterIsolationSettings settings = FilterIsolationSettings::fromEnvironment();
    EXPECT_EQ(settings.documentTimeLimitMs(), c.timeLimitMs);
    EXPECT_EQ(settings.documentOutputLimitBytes(), c.outputLimitBytes);
    EXPECT_EQ(settings.documentTimeoutIgnored, c.timeoutIgnored);
    EXPECT_EQ(settings.documentMaxOutputIgnored, c.maxOutputIgnored);
}

constexpr std::uint64_t MiB = 1 << 20;

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentBoundSettings,
    ::testing::Values(SettingsCase{"Defaults", nullptr, nullptr, nullptr, 300000, 4096 * MiB, false, false},
                      SettingsCase{"ZeroIsNone", "0", "0", nullptr, 0, 0, false, false},
                      SettingsCase{"Given", "250", "3", "100", 250, 3 * MiB, false, false},
                      SettingsCase{"RaisedToTheCallTimeout", "250", nullptr, "400", 400, 4096 * MiB, false,
                                   false},
                      SettingsCase{"NoneStaysNone", "0", nullptr, "400", 0, 4096 * MiB, false, false},
                      SettingsCase{"NotNumbers", "soon", "-1", nullptr, 300000, 4096 * MiB, true, true},
                      SettingsCase{"TrailingText", "300ms", "1 ", nullptr, 300000, 4096 * MiB, true, true},
                      SettingsCase{"TooLargeIsTheLargest", "99999999999999999999", "99999999999999999999",
                                   nullptr, 0x7FFFFFFF, std::uint64_t(1) << 62, false, false}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

TEST(DocumentBound, IgnoredSettingsAreLoggedOnceWhenTheLogIsOn)
{
    FilterIsolationSettings settings;
    settings.documentTimeoutIgnored = true;
    settings.documentMaxOutputIgnored = true;
    configureFilterIsolation(settings);
    DDocumentBound bound;
    startDocumentBound(bound);
    std::vector<std::string> lines;
    {
        LogCapture capture;
        startDocumentBound(bound);
        startDocumentBound(bound);
        lines = capture.messages();
    }
    configureFilterIsolation(FilterIsolationSettings());
    EXPECT_EQ(lines, (std::vector<std::string>{"OSV_DOCUMENT_TIMEOUT_MS is not a number: ignored",
                                               "OSV_DOCUMENT_MAX_OUTPUT_MB is not a number: ignored"}));
}

TEST(DocumentBound, DeadlineIsTheStartAndTheLimit)
{
    const ULONGLONG started = GetTickCount64();
    DDocumentBound bound;
    bound.start(started, 5000, 0);
    EXPECT_TRUE(bound.hasDeadline());
    EXPECT_EQ(bound.deadline(), started + 5000);
    EXPECT_LE(bound.millisecondsLeft(), 5000u);
    EXPECT_GT(bound.millisecondsLeft(), 4000u);
    EXPECT_FALSE(bound.passed(0, "GetChunk"));
    // A host that holds to it says it has passed.
    bound.expire();
    EXPECT_LE(bound.deadline(), GetTickCount64());
    EXPECT_EQ(bound.millisecondsLeft(), 1u);
    bound.start(started - 10000, 5000, 0);
    // Past: still a wait, the shortest.
    EXPECT_EQ(bound.millisecondsLeft(), 1u);
    bound.start(started, 0, 0);
    EXPECT_FALSE(bound.hasDeadline());
    EXPECT_EQ(bound.deadline(), DDocumentBound::noDeadline);
    EXPECT_EQ(bound.millisecondsLeft(), 0u);
    bound.expire();
    EXPECT_FALSE(bound.passed(INT64_MAX - 1, "GetChunk"));
}

TEST(Deadline, NoneNeverPassesAndAPastOneAtTheFirstAsk)
{
    DDeadline deadline;
    for (int ask = 0; ask < 1000; ++ask) ASSERT_FALSE(deadline.passed());
    deadline.set(GetTickCount64() - 1);
    EXPECT_TRUE(deadline.passed());
    deadline.set(GetTickCount64() + 60000);
    for (int ask = 0; ask < 1000; ++ask) ASSERT_FALSE(deadline.passed());
    deadline.bringForward();
    EXPECT_TRUE(deadline.passed());
}

// Quick asks read the clock every few asks: at most 16 asks late.
TEST(Deadline, QuickAsksSeeItPassSixteenAsksLateAtMost)
{
    DDeadline deadline;
    const ULONGLONG at = GetTickCount64() + 30;
    deadline.set(at);
    int late = 0;
    while (!deadline.passed()) {
        if (GetTickCount64() >= at) ++late;
    }
    EXPECT_LE(late, DDeadline::mostAsksPerRead);
}

// Asks a tick or more apart read the clock each time.
TEST(Deadline, SlowAsksSeeItPassAtTheFirstAskAfter)
{
    DDeadline deadline;
    const ULONGLONG at = GetTickCount64() + 100;
    deadline.set(at);
    for (;;) {
        Sleep(20);
        const bool due = GetTickCount64() >= at;
        const bool passed = deadline.passed();
        if (due) {
            EXPECT_TRUE(passed);
            break;
        }
        EXPECT_FALSE(passed);
    }
}

TEST(DocumentBound, ScopesNest)
{
    DDocumentBound outer, inner;
    EXPECT_EQ(currentDocumentBound(), nullptr);
    {
        DocumentBoundScope first(&outer);
        {
            DocumentBoundScope second(&inner);
            EXPECT_EQ(currentDocumentBound(), &inner);
        }
        EXPECT_EQ(currentDocumentBound(), &outer);
    }
    EXPECT_EQ(currentDocumentBound(), nullptr);
}

}  // namespace
