// The file parser object over a scripted converter: how it drives the
// converter when opening, reading over several passes, repositioning and
// describing the document, and the progress it reports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScriptedConverter.h"
#include "plugin/CFileParserUsingConverter.h"
#include "support/FakeEngineStream.h"

namespace {

// The name and the last number, 9, come back from getDocInfo as typeName and typeNumber.
constexpr char scriptedName[] = "Scripted";
using ScriptedParser = FileParsers::CFileParserUsingConverter<ScriptedConverter, scriptedName, 7, 9>;

// Progress counts in thousandths. The expected total is produced * 1000 / converterProgress, and
// the result is delivered * 1000 / that total, both in integer division.
struct ProgressCase {
    const char* name;
    std::int64_t delivered;
    std::int64_t produced;
    std::int32_t converterProgress;
    std::int32_t expected;
};

class ProgressFormula : public ::testing::TestWithParam<ProgressCase> {};

// A zero in delivered or produced hands back the converter's own figure. An estimate that
// truncates to zero must give 0 and not divide by it: 1 byte at 2000 thousandths is 1000 / 2000 =
// 0. The large case needs 64-bit arithmetic, since its sizes exceed 32 bits.
TEST_P(ProgressFormula, EstimatesTheDeliveredShare)
{
    EXPECT_EQ(
        ScriptedParser::progress(GetParam().delivered, GetParam().produced, GetParam().converterProgress),
        GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressFormula,
    ::testing::Values(ProgressCase{"NothingProduced", 10, 0, 640, 640},
                      ProgressCase{"NothingDelivered", 0, 100, 640, 640},
                      ProgressCase{"NoConverterProgress", 50, 100, 0, 0},
                      // 100 bytes at 500 thousandths: 200 bytes expected, 50 of them delivered.
                      ProgressCase{"HalfOfAnEstimate", 50, 100, 500, 250},
                      ProgressCase{"TruncatesTowardZero", 1, 3, 1000, 333},
                      ProgressCase{"EstimateBelowOneByte", 5, 1, 2000, 0},
                      ProgressCase{"NegativeConverterProgress", 10, 100, -1000, -100},
                      ProgressCase{"LargeSizes", 3000000000, 6000000000, 1000, 500}),
    [](const auto& info) { return std::string(info.param.name); });

// Drives one parser over a scripted converter. The script goes in through a static pointer, so a
// test fills m_script before it calls open, and m_script.calls then records what the parser asked
// for, in order.
class FileParser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptedConverter::script = &m_script;
        std::memset(&m_request, 0, sizeof m_request);
        m_request.input = &m_stream.record();
        m_request.outputFormat = 212;
    }
    // The static pointer would otherwise outlive the script it points to. The fixture's members
    // are destroyed after this, so the parser goes away while the pointer is null.
    void TearDown() override { ScriptedConverter::script = nullptr; }

    // Presets the count to -7 and the buffer to 'x', values that show whether readBlock wrote
    // anything. A capacity of zero or less still gets one real byte behind the pointer. The
    // returned block points into m_buffer, which the next read refills, so its bytes are checked
    // before reading again.
    BlockRecord read(std::int32_t capacity = 64)
    {
        m_buffer.assign(static_cast<std::size_t>(capacity > 0 ? capacity : 1), 'x');
        BlockRecord block = {};
        block.count = -7;
        block.capacity = capacity;
        block.buffer = m_buffer.data();
        m_parser.readBlock(&block);
        return block;
    }

    // A count of zero or below, the preset -7 included, gives an empty string.
    std::string bytes(const BlockRecord& block) const
    {
        return std::string(m_buffer.data(), static_cast<std::size_t>(block.count > 0 ? block.count : 0));
    }

    ConverterScript m_script;
    FakeEngineStream m_stream{"engine bytes"};
    ViewerRequest m_request;
    ScriptedParser m_parser;
    std::vector<char> m_buffer;
};

TEST_F(FileParser, ReadsEveryPassUntilTheConverterIsFinished)
{
    // Both passes fit in the 64-byte buffer, yet each read returns one pass: a block ends where
    // its pass does.
    m_script.passes = {"abc", "defg"};
    m_script.progress = 500;
    m_parser.open(&m_request);
    ASSERT_TRUE(m_parser.isOpen());

    BlockRecord first = read();
    EXPECT_EQ(bytes(first), "abc");
    // The parser puts a zero after the text; the buffer held 'x' there before.
    EXPECT_EQ(m_buffer[3], 0);
    // 3 of an estimated 6 bytes.
    EXPECT_EQ(first.progress, 500);
    BlockRecord second = read();
    EXPECT_EQ(bytes(second), "defg");
    // 7 of an estimated 14.
    EXPECT_EQ(second.progress, 500);
    EXPECT_EQ(read().count, 0);
    EXPECT_EQ(read().count, 0);
    // The first convert belongs to open. The second read closes the used-up output before
    // converting again, and the first empty read closes the last one. The read after that adds no
    // call.
    const std::vector<std::string> calls = {"setOutputFormat 212", "convert", "closeOutputReader", "convert",
                                            "closeOutputReader"};
    EXPECT_EQ(m_script.calls, calls);
}

struct RequestCase {
    const char* name;
    bool options;
    std::int32_t value;
    std::int64_t data;
    std::vector<std::string> calls;
};

class FileParserRequest : public FileParser, public ::testing::WithParamInterface<RequestCase> {};

// A null options pointer and zero values are not passed on, while -1 is, so the check is for
// nonzero and not for positive. What is passed arrives after the output format and before convert,
// when the conversion can still use it.
TEST_P(FileParserRequest, PassesOnlyTheFieldsItCarries)
{
    OptionsRecord options = {};
    m_request.options = GetParam().options ? &options : nullptr;
    m_request.requestValue = GetParam().value;
    m_request.requestData = GetParam().data;
    m_parser.open(&m_request);
    EXPECT_EQ(m_script.calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileParserRequest,
    ::testing::Values(RequestCase{"None", false, 0, 0, {"setOutputFormat 212", "convert"}},
                      RequestCase{"All",
                                  true,
                                  5,
                                  9,
                                  {"setOutputFormat 212", "setOptions", "setRequestValue 5",
                                   "setRequestData 9", "convert"}},
                      RequestCase{
                          "DataOnly", false, 0, -1, {"setOutputFormat 212", "setRequestData -1", "convert"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileParser, ConverterThatDoesNotOpenLeavesTheObjectClosed)
{
    // A failed open records no calls on the converter, and a later read leaves both the block and
    // the buffer as they were: the preset count and the 'x' survive.
    m_script.opens = false;
    m_parser.open(&m_request);
    EXPECT_FALSE(m_parser.isOpen());
    EXPECT_TRUE(m_script.calls.empty());
    const BlockRecord block = read();
    EXPECT_EQ(block.count, -7);
    EXPECT_EQ(m_buffer[0], 'x');
}

TEST_F(FileParser, SeekClosesTheOutputAndAsksTheConverter)
{
    m_script.passes = {"abc"};
    m_script.seekAnswer = true;
    m_parser.open(&m_request);
    read();
    // Drops the calls of open and read, so the list below holds the seek's alone.
    m_script.calls.clear();
    PositionRecord position = {{5, 0, 0, 0, 0, 0}};
    EXPECT_TRUE(m_parser.seek(&position));
    // The output reader is closed before the converter moves, and the converter gets the
    // position's first number. Its answer is what seek returns.
    const std::vector<std::string> calls = {"closeOutputReader", "seek 5"};
    EXPECT_EQ(m_script.calls, calls);
    // The conversion is finished: nothing more to read.
    EXPECT_EQ(read().count, 0);
}

struct InfoFlagsCase {
    const char* name;
    bool flag40;
    bool flag20;
    std::uint32_t flags;
};

class FileParserInfo : public FileParser, public ::testing::WithParamInterface<InfoFlagsCase> {};

// The flags are already in the record when completeDocInfo is called, as the number in the
// recorded call shows. The converter can therefore build on them: with both set it sees 0x40 |
// 0x20 = 0x60, logged as 96.
TEST_P(FileParserInfo, AddsTheConvertersFlagsThenLetsItComplete)
{
    m_script.flag40 = GetParam().flag40;
    m_script.flag20 = GetParam().flag20;
    m_parser.open(&m_request);
    m_script.calls.clear();
    // Starts from zero, so every flag found afterwards was added by the call.
    DocInfoRecord info = {};
    m_parser.getDocInfo(&info);
    EXPECT_EQ(info.flags, GetParam().flags);
    EXPECT_EQ(info.typeNumber, 9);
    EXPECT_STREQ(info.typeName, "Scripted");
    const std::vector<std::string> calls = {"completeDocInfo " + std::to_string(GetParam().flags)};
    EXPECT_EQ(m_script.calls, calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileParserInfo,
                         ::testing::Values(InfoFlagsCase{"Neither", false, false, 0},
                                           InfoFlagsCase{"Flag40", true, false, 0x40},
                                           InfoFlagsCase{"Flag20", false, true, 0x20},
                                           InfoFlagsCase{"Both", true, true, 0x60}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
