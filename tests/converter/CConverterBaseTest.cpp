#include <cstring>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "converter/CConverterBase.h"
#include "io/Paths.h"
#include "support/FakeEngineStream.h"
#include "support/ReaderBytes.h"
#include "support/ScratchFolder.h"
#include "support/SpillFiles.h"
#include "support/TemporaryFolderSetting.h"

using FileParsers::CConverterBase;
using FileParsers::IConverter;

namespace {

// The smallest converter over the base: each pass writes the next text
// through the main formatter; reads the input when asked.
class PassConverter : public CConverterBase {
public:
    explicit PassConverter(const InputStreamRecord* record) : CConverterBase(record)
    {
        // The formatter writes to the converter's output only outside string mode. Without this
        // the output readers and sizes below would find nothing.
        formatter().leaveStringMode();
        setOpen(true);
    }

    // Writes one complete document per call. Under code 107 the start and the end add no bytes, so
    // 100 characters of text give a pass of 100 bytes.
    void convert() override
    {
        formatter().startDocument(true);
        formatter().addText(m_nextText.data(), static_cast<std::int64_t>(m_nextText.size()));
        formatter().finishDocument(true);
    }

    // Set by the test before each pass. It is not cleared afterwards, so a further pass without a
    // new value would write the same text again.
    std::string m_nextText;
};

// Only what the interface leaves pure.
class MinimalConverter : public IConverter {
public:
    // These overrides do nothing and give fixed answers, so what the defaults test sees comes from
    // the interface itself.
    void attachInput(const InputStreamRecord*) override {}
    void setOutputFormat(std::int32_t) override {}
    bool isOpen() override { return false; }
    CReader* openOutputReader() override { return nullptr; }
    void closeOutputReader() override {}
    std::int64_t getPassOutputSize() override { return 0; }
    std::int64_t getOutputSize() override { return 0; }
    void convert() override {}
    bool isFinished() override { return true; }
    void setOptions(const OptionsRecord*) override {}
    void setRequestValue(std::int32_t) override {}
};

// Checks the answers of the functions a converter may leave alone. The progress is a parameter
// because the interface reports 1000 while the base class calculates it from its input.
void expectDefaults(IConverter& converter, std::int32_t progress)
{
    DocInfoRecord info;
    // A pattern other than zero, so that a default which merely cleared the record would be
    // noticed as well.
    std::memset(&info, 0x5A, sizeof info);
    DocInfoRecord before = info;
    converter.setRequestData(12345);
    EXPECT_FALSE(converter.infoFlag40());
    EXPECT_FALSE(converter.infoFlag20());
    EXPECT_FALSE(converter.seek(nullptr));
    converter.completeDocInfo(&info);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
    EXPECT_EQ(converter.getProgress(), progress);
}

TEST(ConverterInterface, DefaultsAnswerNoAndChangeNothing)
{
    MinimalConverter minimal;
    expectDefaults(minimal, 1000);
    FakeEngineStream stream("");
    PassConverter base(&stream.record());
    // The empty input has not been read, so the base class reports 0.
    expectDefaults(base, 0);
}

TEST(ConverterBase, ConstructionReadsNothingAndWiresTheFormatters)
{
    FakeEngineStream stream(std::string(5000, 'd'));
    PassConverter converter(&stream.record());
    // The stream has 5000 bytes to give, but construction leaves them alone. The position of -1
    // means that nothing has been read yet, which is different from position 0 after a first fill.
    EXPECT_TRUE(stream.reads().empty());
    EXPECT_EQ(converter.input().tell(), -1);
    EXPECT_FALSE(converter.isFinished());
    EXPECT_EQ(converter.requestValue(), 0);
    EXPECT_TRUE(converter.optionsFlag());
    EXPECT_EQ(converter.options().sizeField, 7000);
    EXPECT_EQ(converter.input().capacity(), 2048);
    // The main formatter writes straight into the converter's output, and the footnote formatter
    // knows the main one.
    EXPECT_EQ(converter.formatter().sink(), &converter.output());
    EXPECT_EQ(converter.footnotes().mainFormatter(), &converter.formatter());
    EXPECT_FALSE(converter.formatter().suppressesPrologue());
}

// The footnote formatter is made when first asked for, before or after the
// format is set; either way it gets the format.
TEST(ConverterBase, OutputFormatReachesBothFormatters)
{
    for (const bool footnotesFirst : {false, true}) {
        FakeEngineStream stream("");
        PassConverter converter(&stream.record());
        // Asking for the footnote formatter creates it. In this round it exists when the format
        // arrives; in the other it has to take over the format chosen earlier.
        if (footnotesFirst) {
            EXPECT_EQ(converter.footnotes().mainFormatter(), &converter.formatter());
        }
        converter.setOutputFormat(212);
        EXPECT_EQ(typeid(*converter.formatter().currentWriter()), typeid(CRtfTextWriter)) << footnotesFirst;
        EXPECT_EQ(typeid(*converter.footnotes().currentWriter()), typeid(CRtfTextWriter)) << footnotesFirst;
        EXPECT_EQ(converter.footnotes().outputCode(), 212) << footnotesFirst;
        EXPECT_EQ(converter.footnotes().mainFormatter(), &converter.formatter()) << footnotesFirst;
    }
}

TEST(ConverterBase, PrologueFlagOfTheInputRecord)
{
    FakeEngineStream quiet("");
    // Set before construction, because the constructor already reads the flags from the record.
    quiet.record().flags = CConverterBase::noPrologueFlag;
    PassConverter converter(&quiet.record());
    EXPECT_TRUE(converter.formatter().suppressesPrologue());
    // HTML output, where a prologue would show up as markup around the "x".
    converter.setOutputFormat(0);
    converter.m_nextText = "x";
    converter.convert();
    EXPECT_EQ(readAll(converter.openOutputReader()), "x");

    // A record too short to hold the flags counts as without them.
    FakeEngineStream old("");
    old.record().flags = CConverterBase::noPrologueFlag;
    // The size field decides whether the flags may be read. At this size they lie beyond the end
    // of the record, so the bit set above is ignored.
    old.record().sizeField = InputStreamRecord::defaultSize;
    // Each attached record decides afresh: the suppression goes away with this one and comes back
    // with the next.
    converter.attachInput(&old.record());
    EXPECT_FALSE(converter.formatter().suppressesPrologue());
    converter.attachInput(&quiet.record());
    EXPECT_TRUE(converter.formatter().suppressesPrologue());
}

TEST(ConverterBase, AttachInputRefillsFromTheStart)
{
    FakeEngineStream first(std::string(100, 'a'));
    PassConverter converter(&first.record());
    FakeEngineStream second(std::string(5000, 'b'));
    // Attaching fills the buffer at once, unlike construction: one read of 2048 bytes, the
    // capacity of the buffer, with the position at 0. The earlier stream was not read, and the new
    // one stays open.
    converter.attachInput(&second.record());
    EXPECT_TRUE(first.reads().empty());
    ASSERT_EQ(second.reads().size(), 1u);
    EXPECT_EQ(second.reads()[0], 2048);
    EXPECT_EQ(converter.input().tell(), 0);
    EXPECT_EQ(second.closes(), 0);
}

struct OptionsCase {
    const char* name;
    std::int32_t sizeField;
    // The value laid over the options record at byte offset 6468. The flag is true while bit value
    // 0x2 is clear.
    std::uint32_t word;
    bool expectedFlag;
};

void PrintTo(const OptionsCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConverterOptions : public testing::TestWithParam<OptionsCase> {};

TEST_P(ConverterOptions, FlagIsBit2OfTheWordAt6468Clear)
{
    OptionsRecord engine;
    std::memset(&engine, 0x11, sizeof engine);
    // Comes after the fill, which would otherwise overwrite it.
    engine.sizeField = GetParam().sizeField;
    // The offset counts from the start of the record, size field included. The word takes up bytes
    // 6468 to 6471, so a record of 6470 bytes holds just half of it and the flag stays true. A
    // size of 0 is treated as 7000 and does include the word.
    std::memcpy(reinterpret_cast<char*>(&engine) + 6468, &GetParam().word, sizeof GetParam().word);
    FakeEngineStream stream("");
    PassConverter converter(&stream.record());
    converter.setOptions(&engine);
    EXPECT_EQ(converter.optionsFlag(), GetParam().expectedFlag);
    // A versioned copy: the record keeps its own size field.
    EXPECT_EQ(converter.options().sizeField, 7000);
    EXPECT_EQ(converter.options().body[0], 0x11);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConverterOptions,
                         testing::Values(OptionsCase{"BitSet", 7000, 0x2, false},
                                         OptionsCase{"OtherBitsSet", 7000, 0xFFFFFFFDu, true},
                                         OptionsCase{"NoBits", 7000, 0, true},
                                         OptionsCase{"SizeZeroMeans7000", 0, 0x2, false},
                                         OptionsCase{"LargerEngineRecord", 9000, 0x2, false},
                                         OptionsCase{"RecordEndsBeforeTheWord", 6470, 0x2, true}),
                         [](const testing::TestParamInfo<OptionsCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ConverterOptions, ShortRecordCopiesOnlyItsBytes)
{
    OptionsRecord engine;
    std::memset(&engine, 0x22, sizeof engine);
    // The 100 bytes include the four of the size field, so 96 bytes of the body are copied: 0 to
    // 95. Byte 96 keeps its zero.
    engine.sizeField = 100;
    FakeEngineStream stream("");
    PassConverter converter(&stream.record());
    converter.setOptions(&engine);
    EXPECT_EQ(converter.options().body[95], 0x22);
    EXPECT_EQ(converter.options().body[96], 0);
    // A null pointer leaves the options as they were.
    converter.setOptions(nullptr);
    EXPECT_EQ(converter.options().body[95], 0x22);
}

TEST(ConverterBase, OutputLifeCycleAcrossPasses)
{
    FakeEngineStream stream("");
    PassConverter converter(&stream.record());
    converter.setOutputFormat(107);
    converter.m_nextText = std::string(100, 'p');
    converter.convert();
    EXPECT_EQ(converter.getPassOutputSize(), 100);
    EXPECT_EQ(readAll(converter.openOutputReader()), converter.m_nextText);
    // Ends the pass: its size goes back to 0 while the total keeps the 100 bytes.
    converter.closeOutputReader();
    EXPECT_EQ(converter.getPassOutputSize(), 0);
    EXPECT_EQ(converter.getOutputSize(), 100);

    converter.m_nextText = std::string(50, 'q');
    converter.convert();
    EXPECT_EQ(converter.getPassOutputSize(), 50);
    // 100 from the first pass and 50 from the second.
    EXPECT_EQ(converter.getOutputSize(), 150);
    CReader* reader = converter.openOutputReader();
    // Opening again while a reader is open gives the same reader, not a second one. What it reads
    // is the second pass alone.
    EXPECT_EQ(converter.openOutputReader(), reader);
    EXPECT_EQ(readAll(reader), converter.m_nextText);
}

TEST(ConverterBase, SpilledOutputReadsBackAndGoesWithTheConverter)
{
    ScratchFolder temporary("converterbase-spill");
    TemporaryFolderSetting setting(temporary.text());
    FakeEngineStream stream("");
    {
        PassConverter converter(&stream.record());
        converter.setOutputFormat(107);
        std::string text;
        for (int i = 0; text.size() < 17u * 1024 * 1024; ++i) text += "line " + std::to_string(i) + "\r\n";
        for (std::size_t at = 0; at < text.size(); at += 4096) {
            const std::size_t n = text.size() - at < 4096 ? text.size() - at : 4096;
            converter.output().write(text.data() + at, static_cast<std::int64_t>(n));
        }
        ASSERT_TRUE(converter.output().isSpilled());
        EXPECT_EQ(converter.getOutputSize(), static_cast<std::int64_t>(text.size()));
        EXPECT_TRUE(readAll(converter.openOutputReader()) == text);
        EXPECT_EQ(heldSpillFiles(temporary.text()).size(), 1u);
    }
    EXPECT_TRUE(heldSpillFiles(temporary.text()).empty());
    EXPECT_TRUE(spillFilesOnDisk(temporary.text()).empty());
}

TEST(ConverterBase, ProgressIsZeroUntilTheInputIsRead)
{
    FakeEngineStream empty("");
    PassConverter none(&empty.record());
    // The size is 0 here, so the calculation must not divide by it.
    EXPECT_EQ(none.getProgress(), 0);

    // Unread inputs of every size report 0, not -1000 / size.
    FakeEngineStream small(std::string(500, 's'));
    PassConverter unreadSmall(&small.record());
    EXPECT_EQ(unreadSmall.getProgress(), 0);
    FakeEngineStream large(std::string(5000, 'l'));
    PassConverter converter(&large.record());
    EXPECT_EQ(converter.getProgress(), 0);

    char buffer[3000];
    // More than one buffer of 2048 bytes, so the read goes across a refill. Progress is in
    // thousandths: 3000 * 1000 / 5000 = 600.
    ASSERT_EQ(converter.input().read(buffer, sizeof buffer), 3000);
    EXPECT_EQ(converter.getProgress(), 600);
    // Asks for 3000 again and gets the 2000 that are left, which brings the progress to 1000.
    ASSERT_EQ(converter.input().read(buffer, sizeof buffer), 2000);
    EXPECT_EQ(converter.getProgress(), 1000);
}

}  // namespace
