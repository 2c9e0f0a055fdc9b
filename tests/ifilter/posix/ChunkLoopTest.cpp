// The chunk loop driven by chunk scripts: the error budget and that of
// unavailable embeddings and links, break types, text pieces and pieces
// without units, values and the chunk dump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posix/ScriptedDocument.h"
#include "support/LogCapture.h"

namespace {

// Each test hands a script to run(), then compares the events m_client recorded with the expected
// list. Log checks need a LogCapture made before run(), since it has to be there when the lines
// are written. ScriptedFilters::last() gives access to the filter's own call counts, which show
// how often the loop asked and not only what it passed on.
class ChunkLoop : public ::testing::Test {
protected:
    // Opens the script as a document and runs the loop over it.
    void run(const std::string& script)
    {
        // The same file name is written each time, so a test may call run() more than once. A
        // failed ASSERT_TRUE returns from run() only; the calling test goes on to its own checks.
        const std::string path = writeScript(m_folder, "doc.cks", script);
        ASSERT_TRUE(m_client.open(path.c_str()));
        EXPECT_TRUE(m_client.parse());
    }

    // A braced list with commas cannot stand directly in EXPECT_EQ, because the preprocessor would
    // split it into several macro arguments. Inside the parentheses of this call it stays one
    // argument.
    std::vector<std::string> events(std::initializer_list<std::string> list) { return list; }

    // Members are destroyed in reverse order: the client goes first, then the filters, then the
    // folder with the script.
    ScratchFolder m_folder{"chunkloop"};
    ScriptedFilters m_filters;
    RecordingClient m_client;
};

TEST_F(ChunkLoop, GivesUpOnTheSixtyFifthFailedGetChunk)
{
    LogCapture capture;
    run("chunk-error FILTER_E_ACCESS x1000\n");
    // The script offers 1,000 failures, so it is the budget that stops the loop: 64 failures are
    // tolerated and the 65th ends it. That last failure is still logged before the line about
    // giving up.
    EXPECT_EQ(ScriptedFilters::last()->getChunkCalls(), 65);
    const std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(countLines(lines, "\tIFilter::GetChunk returned FILTER_E_ACCESS(0x80041703)\r\n"), 65);
    EXPECT_EQ(countLines(lines, "\tGiving up -- too many errors\r\n"), 1);
    EXPECT_EQ(m_client.m_events, events({"begin"}));
}

TEST_F(ChunkLoop, SixtyFourFailuresAreToleratedAcrossTheDocument)
{
    // 30 and 34 failures make 64 in all, just within the budget, although two codes are mixed and
    // a good chunk lies between them. The text after the last failure must therefore still arrive.
    run("chunk-error FILTER_E_ACCESS x30\n"
        "chunk text none\ntext one\n"
        "chunk-error FILTER_E_PASSWORD x34\n"
        "chunk text eow\ntext two\n");
    EXPECT_EQ(m_client.m_events, events({"begin", "text:one", "eow", "text:two"}));
    // 30 failures, a chunk, 34 failures, a chunk, and the final call that reports the end of the
    // chunks.
    EXPECT_EQ(ScriptedFilters::last()->getChunkCalls(), 30 + 1 + 34 + 1 + 1);
}

// An embedding or link no filter reads is no failure: none of them spends
// the budget of 64, wherever it stands.
TEST_F(ChunkLoop, UnavailableEmbeddingsAndLinksSpendNoErrorBudget)
{
    std::string script = "chunk-error FILTER_E_ACCESS x64\n";
    for (int slide = 1; slide <= 100; ++slide) {
        script += "chunk text eop\ntext Slide " + std::to_string(slide) + "\n";
        script += slide % 2 ? "chunk-error FILTER_E_EMBEDDING_UNAVAILABLE\n"
                            : "chunk-error FILTER_E_LINK_UNAVAILABLE\n";
    }
    LogCapture capture;
    run(script);
    EXPECT_EQ(m_client.m_events.size(), 1u + 2 * 100);
    EXPECT_EQ(m_client.m_events.back(), "text:Slide 100");
    EXPECT_EQ(ScriptedFilters::last()->getChunkCalls(), 64 + 200 + 1);
    EXPECT_EQ(countLines(capture.lines(), "\tGiving up -- too many errors\r\n"), 0);
}

struct UnavailableCase {
    const char* name;
    std::string script;
    std::vector<std::string> events;
    int getChunkCalls;
    int givingUp;
};

class UnavailableBudget : public ChunkLoop, public ::testing::WithParamInterface<UnavailableCase> {};

int givingUpLines = 0;
void countGivingUp(const char* line)
{
    if (std::string(line) == "\tGiving up -- too many unavailable embeddings or links\r\n") ++givingUpLines;
}

// 100,000 in a row without a chunk between are borne, of either kind; the
// next one ends the document. A chunk starts the count again.
TEST_P(UnavailableBudget, IsOneHundredThousandInARow)
{
    const UnavailableCase& c = GetParam();
    givingUpLines = 0;
    setHostLogCallback(&countGivingUp);
    run(c.script);
    setHostLogCallback(nullptr);
    EXPECT_EQ(m_client.m_events, c.events);
    EXPECT_EQ(ScriptedFilters::last()->getChunkCalls(), c.getChunkCalls);
    EXPECT_EQ(givingUpLines, c.givingUp);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnavailableBudget,
    ::testing::Values(
        UnavailableCase{
            "AllBorne",
            "chunk-error FILTER_E_EMBEDDING_UNAVAILABLE x60000\nchunk-error FILTER_E_LINK_UNAVAILABLE "
            "x40000\nchunk text none\ntext after\n",
            {"begin", "text:after"},
            100000 + 2,
            0},
        UnavailableCase{
            "OneTooMany",
            "chunk-error FILTER_E_EMBEDDING_UNAVAILABLE x60000\nchunk-error FILTER_E_LINK_UNAVAILABLE "
            "x40001\nchunk text none\ntext lost\n",
            {"begin"},
            100001,
            1},
        UnavailableCase{"OtherErrorsAreNoChunk",
                        "chunk-error FILTER_E_EMBEDDING_UNAVAILABLE x50000\nchunk-error FILTER_E_ACCESS\n"
                        "chunk-error FILTER_E_EMBEDDING_UNAVAILABLE x50001\nchunk text none\ntext lost\n",
                        {"begin"},
                        100002,
                        1},
        UnavailableCase{"AChunkStartsTheCountAgain",
                        "chunk-error FILTER_E_EMBEDDING_UNAVAILABLE x100000\nchunk text none\ntext a\n"
                        "chunk-error FILTER_E_EMBEDDING_UNAVAILABLE x100000\nchunk text none\ntext b\n",
                        {"begin", "text:a", "text:b"},
                        200000 + 3,
                        0}),
    [](const ::testing::TestParamInfo<UnavailableCase>& info) { return std::string(info.param.name); });

// n text events without text, then those of texts.
std::vector<std::string> emptyThen(int n, std::initializer_list<std::string> texts = {})
{
    std::vector<std::string> events(static_cast<std::size_t>(n), "text:");
    for (const std::string& text : texts) events.push_back("text:" + text);
    return events;
}

struct EmptyPiecesCase {
    const char* name;
    const char* pieces;               // the lines of the middle chunk's text
    std::vector<std::string> events;  // its text events
    int getTextCalls;                 // for the middle chunk
    int givingUp;
};

class EmptyPieces : public ChunkLoop, public ::testing::WithParamInterface<EmptyPiecesCase> {};

// Pieces that never come: after 64 answers in a row that succeed without
// units the chunk's text ends, and the document goes on.
TEST_P(EmptyPieces, EndTheChunksTextAfterSixtyFour)
{
    const EmptyPiecesCase& c = GetParam();
    LogCapture capture;
    run(std::string("chunk text none\ntext before\nchunk text eop\n") + c.pieces +
        "chunk text eop\ntext after\n");
    std::vector<std::string> expected = {"begin", "text:before", "eop"};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    expected.insert(expected.end(), {"eop", "text:after"});
    EXPECT_EQ(m_client.m_events, expected);
    EXPECT_EQ(ScriptedFilters::last()->getTextCalls(), 2 + c.getTextCalls + 2);
    EXPECT_EQ(countLines(capture.lines(), "\tGiving up on the chunk's text -- no units in 64 pieces\r\n"),
              c.givingUp);
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmptyPieces,
    ::testing::Values(
        EmptyPiecesCase{"Endless", "text/pieces=endless\n", emptyThen(64), 64, 1},
        EmptyPiecesCase{"EndlessLastText", "text/pieces=endless,result=FILTER_S_LAST_TEXT\n", emptyThen(64),
                        64, 1},
        EmptyPiecesCase{"SixtyThreeThenText", "text/pieces=63\ntext kept\n", emptyThen(63, {"kept"}), 65, 0},
        EmptyPiecesCase{"TextBetweenStartsTheCountAgain", "text/pieces=40\ntext kept\ntext/pieces=40\n",
                        joined(emptyThen(40, {"kept"}), emptyThen(40)), 82, 0},
        EmptyPiecesCase{"SixtyFourThenTextLost", "text/pieces=64\ntext lost\n", emptyThen(64), 64, 1}),
    [](const ::testing::TestParamInfo<EmptyPiecesCase>& info) { return std::string(info.param.name); });

TEST_F(ChunkLoop, EFailFirstEndsAtOnce)
{
    // E_FAIL is not counted against the budget like the filter errors above. One such result ends
    // the loop, and the text chunk behind it is never asked for.
    run("chunk-error E_FAIL\nchunk text none\ntext never\n");
    EXPECT_EQ(m_client.m_events, events({"begin"}));
    EXPECT_EQ(ScriptedFilters::last()->getChunkCalls(), 1);
}

TEST_F(ChunkLoop, EndOfChunksKeepsWhatWasRead)
{
    run("chunk text none\ntext kept\n");
    EXPECT_EQ(m_client.m_events, events({"begin", "text:kept"}));
    // One call returns the chunk and the second reports that there are no more.
    EXPECT_EQ(ScriptedFilters::last()->getChunkCalls(), 2);
}

TEST_F(ChunkLoop, BreakTypesBecomeEvents)
{
    // A break event comes before the text of the chunk that carries it. Six chunks give only four
    // break events, as "none" and the unnamed type 9 add nothing, yet the text of both is still
    // delivered.
    run("chunk text eow\ntext a\n"
        "chunk text eos\ntext b\n"
        "chunk text eop\ntext c\n"
        "chunk text eoc\ntext d\n"
        "chunk text none\ntext e\n"
        "chunk text 9\ntext f\n");
    EXPECT_EQ(m_client.m_events, events({"begin", "eow", "text:a", "eos", "text:b", "eop", "text:c", "eoc",
                                         "text:d", "text:e", "text:f"}));
}

// Filters may set flag bits and break types beyond the ones named.
TEST_F(ChunkLoop, FlagsAndBreakTypesBeyondTheNamedOnes)
{
    // Flags are tested bit by bit. 9 is 8 + 1, so the text bit is set; 0xfffffffa has the value
    // bit 2 set but not 1 or 4, so a value is read; 8 has none of them, so only its break is
    // passed on. The break type is compared whole: 0x80000003 ends in the 3 of a paragraph break
    // but makes no event.
    run("chunk 9 eop\ntext text\n"
        "chunk 0xfffffffa 0x80000003 name=Kind\nvalue LPWSTR value\n"
        "chunk 8 eow\ntext none\n");
    EXPECT_EQ(m_client.m_events, events({"begin", "eop", "text:text", "property:Kind=value", "eow"}));
}

TEST_F(ChunkLoop, TextArrivesInTheOfferedPieces)
{
    LogCapture capture;
    // 2,058 units are read as 1,024 + 1,024 + 10. The fourth GetText call is the one that finds no
    // text left.
    run("chunk text none\ntext/repeat=2058 x\n");
    ASSERT_EQ(m_client.m_events.size(), 4u);
    EXPECT_EQ(m_client.m_events[1], "text:" + std::string(1024, 'x'));
    EXPECT_EQ(m_client.m_events[2], "text:" + std::string(1024, 'x'));
    EXPECT_EQ(m_client.m_events[3], "text:" + std::string(10, 'x'));
    EXPECT_EQ(ScriptedFilters::last()->getTextCalls(), 4);
    const std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(countLines(lines, "\tChars:  1,024 (0x400)\r\n"), 2);
    // A short piece is logged whole after three spaces; the shortened form below has two spaces
    // and dots between its ends.
    EXPECT_EQ(countLines(lines, "\tText:   xxxxxxxxxx \r\n"), 1);
    EXPECT_EQ(countLines(lines, "\tText:  " + std::string(32, 'x') + "..." + std::string(32, 'x') + " \r\n"),
              2);
}

TEST_F(ChunkLoop, LongPiecesAreLoggedByTheirEnds)
{
    LogCapture capture;
    std::string text;
    // Neighbouring letters differ, so a cut that is off by one unit changes the logged line.
    for (int i = 0; i < 70; ++i) text += static_cast<char>('A' + i % 26);
    // The first chunk has 70 units and is logged as units 0 to 31 and 37 to 68, which leaves out
    // unit 69. The second has exactly 64, the longest piece that is still logged whole.
    run("chunk text none\ntext " + text + "\nchunk text none\ntext " + text.substr(0, 64) + "\n");
    // More than 64 units: the first 32, "...", then the 32 that end one before the last.
    EXPECT_EQ(
        countLines(capture.lines(), "\tText:  " + text.substr(0, 32) + "..." + text.substr(37, 32) + " \r\n"),
        1);
    EXPECT_EQ(countLines(capture.lines(), "\tText:   " + text.substr(0, 64) + " \r\n"), 1);
}

TEST_F(ChunkLoop, LastTextCountsAsTextAndFailuresEndOnlyTheirChunk)
{
    LogCapture capture;
    // FILTER_S_LAST_TEXT is a success code that comes with text, so "one" must be delivered. The
    // failure in the second chunk drops the rest of that chunk, "lost" included, but the loop goes
    // on to the third.
    run("chunk text none\ntext/result=FILTER_S_LAST_TEXT one\n"
        "chunk text eow\ntext two\ntext-error FILTER_E_ACCESS\ntext lost\n"
        "chunk text eow\ntext three\n");
    EXPECT_EQ(m_client.m_events, events({"begin", "text:one", "eow", "text:two", "eow", "text:three"}));
    EXPECT_EQ(countLines(capture.lines(), "\tIFilter::GetText returned FILTER_E_ACCESS(0x80041703)\r\n"), 1);
}

TEST_F(ChunkLoop, ValuesAreNamedByIdOrName)
{
    LogCapture capture;
    run("chunk value none propid=2\nvalue LPWSTR Hello\n"
        "chunk value none propid=2\nvalue LPWSTR\n"
        "chunk value none propid=4 guid=d5cdd505-2e9c-101b-9397-08002b2cf9ae\nvalue LPSTR Ann\n"
        "chunk value none name=Custom\\sName\nvalue I4 -7\n"
        "chunk value none propid=99\nvalue LPWSTR orphan\n"
        "chunk value none propid=3\nvalue R8 2.5\n"
        "chunk value none propid=5\nvalue LPWSTR \\s\\t\n");
    EXPECT_EQ(m_client.m_events,
              events({"begin", "property:Title=Hello",
                      "property:{D5CDD505-2E9C-101B-9397-08002B2CF9AE} 4=Ann", "property:Custom Name=-7"}));
    const std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(countLines(lines, "\tField:  name=  Title\r\n"), 2);
    EXPECT_EQ(countLines(lines, "\t        value= Hello\r\n"), 1);
    EXPECT_EQ(countLines(lines, "\tUnrecognized property id:  99 (0x63)\r\n"), 1);
}

TEST_F(ChunkLoop, FailedOrMissingValuesAreSkipped)
{
    LogCapture capture;
    // The first call fails, the second succeeds but hands over a null pointer, and the third chunk
    // is owned by the filter, so its value is not asked for. That makes three GetValue calls for
    // four chunks. None of this stops the fourth chunk, whose break is passed on before its value.
    run("chunk value none propid=2\nvalue-error FILTER_E_ACCESS\n"
        "chunk value none propid=2\nvalue-null\n"
        "chunk owned none propid=2\nvalue LPWSTR never\n"
        "chunk value eow propid=3\nvalue LPWSTR Topic\n");
    EXPECT_EQ(m_client.m_events, events({"begin", "eow", "property:Subject=Topic"}));
    EXPECT_EQ(ScriptedFilters::last()->getValueCalls(), 3);
    const std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(countLines(lines, "\tIFilter::GetValue returned FILTER_E_ACCESS(0x80041703)\r\n"), 1);
    // The S_OK line belongs to the null value; the good value at the end does not write one.
    EXPECT_EQ(countLines(lines, "\tIFilter::GetValue returned S_OK(0x0)\r\n"), 1);
}

TEST_F(ChunkLoop, BoolAndLargeUnsignedValuesRenderAsMinusOne)
{
    // VARIANT_TRUE is stored as -1 and is rendered as that number. 4294967295 has all 32 bits set,
    // which reads as -1 when taken as signed.
    run("chunk value none name=Flag\nvalue BOOL true\n"
        "chunk value none name=Count\nvalue UI4 4294967295\n"
        "chunk value none name=Saved\nvalue FILETIME 2011-01-01T09:13:23Z\n");
    EXPECT_EQ(m_client.m_events, events({"begin", "property:Flag=-1", "property:Count=-1",
                                         "property:Saved=2011-01-01 09:13:23Z"}));
}

TEST_F(ChunkLoop, DumpsEveryChunk)
{
    LogCapture capture;
    // The first chunk sets nearly every field, to show that each lands on its own line of the
    // dump. The second gives a property set, and the third has flags 7, the sum of text 1, value 2
    // and owned 4.
    run("chunk text eop id=7 locale=1033 source=3 start=4 length=5\ntext a\n"
        "chunk value none propid=2 guid=f29f85e0-4ff9-1068-ab91-08002b27b3d9\nvalue LPWSTR T\n"
        "chunk 7 none name=Owner\nvalue LPWSTR N\n");
    const std::vector<std::string> lines = capture.lines();
    const int first = indexOf(lines, "\tChunk: \r\n");
    // The line before the dump is read next, so an index of 0 would not do either.
    ASSERT_GE(first, 1);
    EXPECT_EQ(lines[first - 1], "\tGetChunk returned 0 (0x0)\r\n");
    const std::vector<std::string> dump(lines.begin() + first, lines.begin() + first + 10);
    EXPECT_EQ(dump, (std::vector<std::string>{
                        "\tChunk: \r\n", "\t  Id:              7 (0x7)\r\n",
                        "\t  Flags:           1 CHUNK_TEXT\r\n", "\t  Break type:      3 (0x3)\r\n",
                        "\t  Locale:          1,033 (0x409)\r\n", "\t  idChunkSource:   3 (0x3)\r\n",
                        "\t  cwcStartSource:  4 (0x4)\r\n", "\t  cwcLenSource:    5 (0x5)\r\n",
                        "\t  PropertyID:      19 (0x13)\r\n",
                        "\t  guidPropSet:     PSGUID_STORAGE = b725f130-47ef-101a-a5f102608c9eebac\r\n"}));
    // The last two groups of the guid are logged without a hyphen between them: ab91-08002b27b3d9
    // appears as ab9108002b27b3d9.
    EXPECT_EQ(countLines(lines, "\t  guidPropSet:     f29f85e0-4ff9-1068-ab9108002b27b3d9\r\n"), 1);
    // After the failed call at the end the dump shows the last chunk again.
    EXPECT_EQ(countLines(lines, "\t  Flags:           7 CHUNK_TEXT CHUNK_VALUE CHUNK_FILTER_OWNED_VALUE\r\n"),
              2);
    EXPECT_EQ(countLines(lines, "\t  PropertyName:    Owner\r\n"), 2);
    // The third chunk gives no id in the script and reports 3, while the 7 given for the first
    // chunk is used as it stands.
    EXPECT_EQ(countLines(lines, "\t  Id:              3 (0x3)\r\n"), 2);
}

TEST_F(ChunkLoop, OlePropertiesAreAskedForFirst)
{
    LogCapture capture;
    const std::string path = writeScript(m_folder, "ole.cks", "init-flags ole\nchunk text none\ntext a\n");
    ASSERT_TRUE(m_client.open(path.c_str()));
    const std::vector<std::string> opened = capture.lines();
    const int flags = indexOf(opened, "Flags:  1 (0x1)\r\n");
    ASSERT_GE(flags, 0);
    // The name of the flag is expected on the next line, so that line has to exist before it is
    // read.
    ASSERT_LT(flags + 1, static_cast<int>(opened.size()));
    EXPECT_EQ(opened[flags + 1], "    -> IFILTER_FLAGS_OLE_PROPERTIES\r\n");
    m_client.parse();
    const std::vector<std::string> lines = capture.lines();
    // The script is a plain file and no OLE storage, so the attempt to read properties fails. It
    // must come before the first GetChunk, and the failure must not keep the text from being read.
    const int unable = indexOf(lines, "\t\tUnable to open " + path + "\r\n");
    ASSERT_GE(unable, 0);
    EXPECT_LT(unable, indexOf(lines, "\tCalling GetChunk...\r\n"));
    EXPECT_EQ(m_client.m_events, events({"begin", "text:a"}));
}

// What the filter hands over is never lost or read past.
TEST_F(ChunkLoop, SurrogatePairSplitByThePieceLimitStaysWhole)
{
    // U+1F600 takes two UTF-16 units, D83D and DE00. After 1,023 letters only one unit of the
    // 1,024 is left, so the first event has to end with the letters and the second has to start
    // with the whole pair.
    run("chunk text none\ntext/repeat=1023 a\ntext \\U0001F600b\n");
    EXPECT_EQ(m_client.m_text, std::string(1023, 'a') + "\xF0\x9F\x98\x80" + "b");
    ASSERT_EQ(m_client.m_events.size(), 3u);
    EXPECT_EQ(m_client.m_events[1], "text:" + std::string(1023, 'a'));
    // The literal is in two parts because b is a hex digit and would otherwise be taken into the
    // \x80 escape.
    EXPECT_EQ(m_client.m_events[2],
              "text:\xF0\x9F\x98\x80"
              "b");
}

TEST_F(ChunkLoop, PairSplitBetweenScriptPiecesIsJoined)
{
    // The high half ends one piece and the low half starts the next. The joined text is compared,
    // so it does not matter here which event carries the pair.
    run("chunk text none\ntext x\\ud83d\ntext \\ude00y\n");
    EXPECT_EQ(m_client.m_text, "x\xF0\x9F\x98\x80y");
}

TEST_F(ChunkLoop, HighSurrogateEndingTheChunkIsPassedOnAlone)
{
    // A half pair is not carried into the next chunk. When its chunk ends it becomes an event of
    // its own, with D83D written as the three bytes ED A0 BD, and "z" follows separately.
    run("chunk text none\ntext x\\ud83d\nchunk text none\ntext z\n");
    EXPECT_EQ(m_client.m_events, events({"begin", "text:x", "text:\xED\xA0\xBD", "text:z"}));
}

TEST_F(ChunkLoop, NulUnitsAreDropped)
{
    // The third piece holds nothing but a NUL; it still makes an event, with empty text.
    run("chunk text none\ntext \\0abc\ntext a\\0b\\0\\0c\ntext \\0\n");
    EXPECT_EQ(m_client.m_events, events({"begin", "text:abc", "text:abc", "text:"}));
}

// A NUL at every place of pieces around a block's length, in text that
// goes through the converter (it starts with an accent).
TEST_F(ChunkLoop, NulUnitsAreDroppedWhereverTheyStand)
{
    // The lengths are 15, 24 and 33.
    for (std::size_t length = 15; length <= 33; length += 9) {
        for (std::size_t at = 0; at < length; ++at) {
            std::string script = "chunk text none\ntext ";
            std::string expected;
            for (std::size_t i = 0; i < length; ++i) {
                const bool accent = i == 0;
                // The NUL is chosen before the accent, so with at == 0 it takes the accent's place
                // and the text is plain letters after it.
                script += i == at ? "\\0" : accent ? "\\u00e9" : "z";
                if (i != at) expected += accent ? "\xC3\xA9" : "z";
            }
            // The same client records every round, so the events of the round before have to go
            // first.
            m_client.m_events.clear();
            run(script + "\n");
            EXPECT_EQ(m_client.m_events, events({"begin", "text:" + expected})) << length << " " << at;
        }
    }
}

TEST_F(ChunkLoop, OverstatedCountsAreCutToWhatWasOffered)
{
    // The filter claims 5,000 units where 1,024 were offered. Believing it would read past the end
    // of the buffer.
    run("chunk text none\ntext/repeat=1024,claim=5000 q\n");
    ASSERT_EQ(m_client.m_events.size(), 2u);
    EXPECT_EQ(m_client.m_events[1], "text:" + std::string(1024, 'q'));
}

// Units a filter claims but does not write read as NUL, whatever an earlier
// piece, of this chunk or of one before, left in the buffer (also past what
// it claimed); so does the unit after the units offered.
TEST_F(ChunkLoop, ClaimedUnitsTheFilterDidNotWriteAreNul)
{
    // "xy" with a claim of 8 would show "xycdefgh" if the units of the first piece were still
    // there; as NULs the other six are dropped. A claim of 2 for "tuvwxyz" passes on only "tu",
    // and the unclaimed rest must not show up behind "k" in the next chunk.
    run("chunk text none\ntext abcdefghij\ntext/claim=8 xy\ntext/repeat=1024 r\ntext/claim=3 s\n"
        "chunk text eop\ntext/claim=2 tuvwxyz\nchunk text eop\ntext/claim=7 k\n");
    EXPECT_EQ(m_client.m_events,
              events({"begin", "text:abcdefghij", "text:xy", "text:" + std::string(1024, 'r'), "text:s",
                      "eop", "text:tu", "eop", "text:k"}));
}

TEST_F(ChunkLoop, EightBitValuesBecomeUtf8)
{
    // A lone E9 byte is not valid UTF-8 and is read as an 8-bit character, while the second value
    // is already UTF-8 and keeps its bytes. 80 becomes the euro sign, as in Windows-1252.
    run("chunk value none propid=2\nvalue LPSTR Caf\\xe9\n"
        "chunk value none propid=3\nvalue LPSTR Café\n"
        "chunk value none propid=4\nvalue LPSTR \\x80uro\n");
    EXPECT_EQ(m_client.m_events, events({"begin", "property:Title=Caf\xC3\xA9",
                                         "property:Subject=Caf\xC3\xA9", "property:Author=\xE2\x82\xACuro"}));
}

TEST_F(ChunkLoop, NullStringPointersRenderEmpty)
{
    LogCapture capture;
    // Three string types are tried with a null pointer. Each is logged with an empty value and
    // makes no event, and the good value after them still arrives.
    run("chunk value none propid=2\nvalue LPWSTR @null\n"
        "chunk value none propid=3\nvalue BSTR @null\n"
        "chunk value none propid=4\nvalue LPSTR @null\n"
        "chunk value none propid=5\nvalue BSTR Words\n");
    EXPECT_EQ(m_client.m_events, events({"begin", "property:Keywords=Words"}));
    EXPECT_EQ(countLines(capture.lines(), "\t        value= \r\n"), 3);
}

}  // namespace
