// The record of how a document went: the worst end wins, the first cause of
// it stays, and its texts stay one bounded line whatever they held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/DocumentOutcome.h"

namespace {

struct Note {
    OutcomeStatus status;
    const char* reason;
};

struct PrecedenceCase {
    const char* label;
    std::vector<Note> notes;
    OutcomeStatus status;
    const char* reason;
};

void PrintTo(const PrecedenceCase& c, std::ostream* out)
{
    *out << c.label;
}

class OutcomePrecedence : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(OutcomePrecedence, TheWorstEndAndItsFirstCauseStay)
{
    DDocumentOutcome outcome;
    for (const Note& note : GetParam().notes)
        outcome.note(note.status, "GetChunk", E_FAIL, nullptr, note.reason);
    EXPECT_EQ(outcome.status(), GetParam().status);
    EXPECT_STREQ(outcome.reason(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, OutcomePrecedence,
    ::testing::Values(PrecedenceCase{"None", {}, OutcomeStatus::converted, ""},
                      PrecedenceCase{"FailedOverNoFilter",
                                     {{OutcomeStatus::failed, "host"}, {OutcomeStatus::noFilter, "open"}},
                                     OutcomeStatus::failed,
                                     "host"},
                      PrecedenceCase{"NoFilterThenFailed",
                                     {{OutcomeStatus::noFilter, "open"}, {OutcomeStatus::failed, "init"}},
                                     OutcomeStatus::failed,
                                     "init"},
                      PrecedenceCase{"FirstOfTheSameKind",
                                     {{OutcomeStatus::crashed, "first"}, {OutcomeStatus::crashed, "second"}},
                                     OutcomeStatus::crashed,
                                     "first"},
                      PrecedenceCase{
                          "TimeoutOverCrash",
                          {{OutcomeStatus::crashed, "ended"}, {OutcomeStatus::timedOut, "timed out"}},
                          OutcomeStatus::timedOut,
                          "timed out"},
                      PrecedenceCase{"CrashOverStopAndLostOutput",
                                     {{OutcomeStatus::stopped, "limit"},
                                      {OutcomeStatus::crashed, "fault"},
                                      {OutcomeStatus::failed, "lost"}},
                                     OutcomeStatus::crashed,
                                     "fault"},
                      PrecedenceCase{"ConvertedNotedChangesNothing",
                                     {{OutcomeStatus::converted, "nothing"}},
                                     OutcomeStatus::converted,
                                     ""}),
    [](const ::testing::TestParamInfo<PrecedenceCase>& info) { return std::string(info.param.label); });

TEST(DocumentOutcome, TextsBecomeOneLineCutAtACharacter)
{
    DDocumentOutcome outcome;
    // A forged second line, a TAB, DEL, and 300 bytes of two-byte characters.
    std::string reason = "GetChunk crashed: x\r\nFilter host timed out\t\x7f";
    for (int i = 0; i < 150; ++i) reason += "\xc3\xa9";
    outcome.note(OutcomeStatus::crashed, "Get\nChunk", E_FAIL, "SIG\rSEGV", reason.c_str());
    const std::string kept = outcome.reason();
    EXPECT_EQ(kept.substr(0, 44), "GetChunk crashed: x  Filter host timed out  ");
    EXPECT_EQ(kept.find_first_of("\r\n\t\x7f"), std::string::npos);
    // 44 bytes before the characters; a character that would not fit whole is left out.
    EXPECT_EQ(kept.size(), 44 + 2 * ((DDocumentOutcome::reasonBytes - 1 - 44) / 2));
    EXPECT_STREQ(outcome.call(), "Get Chunk");
    EXPECT_STREQ(outcome.fault(), "SIG SEGV");
    EXPECT_EQ(outcome.result(), E_FAIL);
}

TEST(DocumentOutcome, NotesGoToTheScopesRecordAndBack)
{
    DDocumentOutcome outer, inner;
    noteOutcome(OutcomeStatus::failed, nullptr, S_OK, nullptr, "nowhere");
    {
        DocumentOutcomeScope outerScope(&outer);
        {
            DocumentOutcomeScope innerScope(&inner);
            noteOutcomeResult(OutcomeStatus::failed, "Init", static_cast<HRESULT>(0x80041703),
                              "IFilter::Init");
        }
        noteOutcome(OutcomeStatus::noFilter, "LoadIFilter", S_OK, nullptr, "outer");
    }
    EXPECT_EQ(currentDocumentOutcome(), nullptr);
    EXPECT_EQ(inner.status(), OutcomeStatus::failed);
    EXPECT_STREQ(inner.reason(), "IFilter::Init returned FILTER_E_ACCESS(0x80041703)");
    EXPECT_STREQ(inner.call(), "Init");
    EXPECT_EQ(outer.status(), OutcomeStatus::noFilter);
    EXPECT_STREQ(outer.reason(), "outer");
}

}  // namespace
