// Plain-text documents opened and read through the built library as the
// engine does: blocks, the first-block cache, the document information and
// the handle's layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PluginHarness.h"
#include "platform/Platform.h"
#include "support/ScratchFolder.h"
#include "support/TextBytes.h"

namespace {

constexpr std::int32_t utf8Code = 107;
// A flag of the input record. With it HTML output starts at the span element, without the head
// that htmlSample shows.
constexpr std::uint32_t noPrologue = 0x800;
// Holds markup characters, a two-byte UTF-8 character, an empty line and a final line end, which
// the output formats treat differently.
const std::string sampleText = "One <b> & caf\xc3\xa9\n\nTwo\n";

class Documents : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin().isLoaded()) << plugin().error(); }

    // A document whose file holds bytes.
    EngineDocument document(const std::string& name, const std::string& bytes, std::int32_t code = utf8Code)
    {
        // The file and the input record get the same bytes, so the text is the same whichever of
        // them is read.
        return EngineDocument(writeFile(m_folder.text(), name, bytes), bytes, code);
    }

    ScratchFolder m_folder{"plugin-documents"};
};

struct FormatCase {
    const char* name;
    std::int32_t code;
    std::string expected;
};

class DocumentFormats : public Documents, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(DocumentFormats, ReadsTheWholeConversion)
{
    EngineDocument doc = document("sample.txt", sampleText, GetParam().code);
    Handle handle(doc.open());
    ASSERT_NE(handle.get(), nullptr);
    // A capacity of 7 leaves six bytes of text per block, as one goes to the terminator. In the
    // UTF-8 case full blocks end at offset 18, between the CR and LF of the empty line, so the
    // pieces must join without loss.
    const std::string text = readToEnd(handle.get(), 7);
    EXPECT_EQ(text, GetParam().expected) << hexOf(text);
    // Reading past the end must go on giving an empty block.
    EXPECT_EQ(readBlock(handle.get(), 100).count, 0);
}

// What sampleText becomes as HTML: markup characters turn into entities, the accented letter into
// &#233;, and each line end into <BR>.
const char htmlSample[] =
    "<HTML>\n<HEAD>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n<style>\r\n"
    "\tp.std   { margin-top: 0; margin-bottom: 0; border: 0 0 0 0; }\r\n</style>\r\n</HEAD>\n<BODY>\n"
    "<span style=\"font-size: 12pt; font-family: Times New Roman; \">One &lt;b&gt; &amp; "
    "caf&#233;<BR><BR>Two<BR>"
    "</span></BODY></HTML>";

INSTANTIATE_TEST_SUITE_P(Cases, DocumentFormats,
                         ::testing::Values(FormatCase{"Html", 0, htmlSample},
                                           FormatCase{"Utf8", utf8Code,
                                                      "One <b> & caf\xc3\xa9\r\n\r\nTwo\r\n"},
                                           FormatCase{"Ansi", 202, "One <b> & caf\xe9\r\n\r\nTwo\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Documents, EmptyOutputEndsAtOnceWithTheConvertersProgress)
{
    EngineDocument doc = document("empty.txt", "");
    doc.input().flags = noPrologue;
    Handle handle(doc.open());
    ASSERT_NE(handle.get(), nullptr);
    const Block first = readBlock(handle.get(), 100);
    EXPECT_EQ(first.count, 0);
    // Nothing delivered: the converter's own figure, which is 0 for an input it never read.
    EXPECT_EQ(first.progress, 0);
    EXPECT_EQ(readBlock(handle.get(), 100).count, 0);
}

TEST_F(Documents, CapacityOneWritesOnlyTheTerminatorAndLosesNothing)
{
    EngineDocument doc = document("sample.txt", sampleText);
    Handle handle(doc.open());
    ASSERT_NE(handle.get(), nullptr);
    // Longer than the capacity given below, so a write past the first byte would show.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    BlockRecord block = {};
    block.capacity = 1;
    block.buffer = buffer;
    viewer().readFn(handle.get(), &block);
    EXPECT_EQ(block.count, 0);
    // The length is given explicitly because the literal starts with a NUL and would otherwise
    // make an empty string.
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("\0xxx", 4));
    // The block without room for text must not have used any up, so the next reads start at the
    // first character.
    EXPECT_EQ(readToEnd(handle.get()), "One <b> & caf\xc3\xa9\r\n\r\nTwo\r\n");
}

// A document of several blocks of 16 bytes (15 bytes of text each).
class CachedDocument : public Documents {
protected:
    void SetUp() override
    {
        Documents::SetUp();
        // Ten lines of 7 bytes and ten of 8 make 150 bytes. With CR LF ends the output has 170,
        // which is eleven full blocks of 15 and a last one of 5.
        for (int i = 0; i < 20; ++i) m_text += "line " + std::to_string(i) + "\n";
        for (const char c : m_text) m_expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }

    // Marks the opaque bytes before the call and keeps the first one afterwards, which tells
    // whether the library replaced them. The count must not be negative, as it becomes the length
    // of the string.
    Block read(void* handle, std::uint8_t opaque)
    {
        std::vector<char> buffer(16, '\x7f');
        BlockRecord block = {};
        block.capacity = 16;
        block.buffer = buffer.data();
        std::memset(block.opaque, opaque, sizeof block.opaque);
        block.progress = -99;
        viewer().readFn(handle, &block);
        m_opaque = block.opaque[0];
        return Block{block.count, block.progress,
                     std::string(buffer.data(), static_cast<std::size_t>(block.count))};
    }

    // The target is the first word. The 77 in the last word makes the record differ from an
    // all-zero one, and a return to the start must work all the same.
    void seek(void* handle, std::int32_t where)
    {
        PositionRecord position = {};
        position.words[0] = where;
        position.words[5] = 77;
        viewer().seekFn(handle, &position);
    }

    std::string m_text;
    std::string m_expected;
    std::uint8_t m_opaque = 0;
};

TEST_F(CachedDocument, ReturnToTheStartReplaysTheFirstBlockAndGoesOn)
{
    EngineDocument doc = document("lines.txt", m_text);
    Handle handle(doc.open());
    ASSERT_NE(handle.get(), nullptr);
    const Block first = read(handle.get(), 0x11);
    ASSERT_EQ(first.count, 15);
    EXPECT_EQ(first.bytes, m_expected.substr(0, 15));

    seek(handle.get(), 0);
    const Block replay = read(handle.get(), 0x22);
    EXPECT_EQ(replay.count, first.count);
    EXPECT_EQ(replay.bytes, first.bytes);
    EXPECT_EQ(replay.progress, first.progress);
    // The replay brings back the opaque bytes stored with the first block, replacing the 0x22
    // passed in.
    EXPECT_EQ(m_opaque, 0x11);

    const Block second = read(handle.get(), 0x33);
    // After the replay reading goes on at offset 15, where the converter stood, and the caller's
    // own opaque bytes are left in place again.
    EXPECT_EQ(second.bytes, m_expected.substr(15, 15));
    EXPECT_EQ(m_opaque, 0x33);
    EXPECT_EQ(first.bytes + second.bytes + readToEnd(handle.get(), 16), m_expected);
}

// A replay does not use up the stored block: after three rounds the next plain read still gives
// the second block.
TEST_F(CachedDocument, ReplayCanRepeat)
{
    EngineDocument doc = document("lines.txt", m_text);
    Handle handle(doc.open());
    ASSERT_NE(handle.get(), nullptr);
    const Block first = read(handle.get(), 0x11);
    for (int round = 0; round < 3; ++round) {
        seek(handle.get(), 0);
        EXPECT_EQ(read(handle.get(), 0x22).bytes, first.bytes) << round;
    }
    EXPECT_EQ(read(handle.get(), 0x33).bytes, m_expected.substr(15, 15));
}

// How many blocks are read before the seek, and where the seek goes.
struct SeekCase {
    const char* name;
    int blocksBefore;
    std::int32_t position;
};

// Only the first block is kept, and only a return to the start right after it can be served. Any
// other seek tried here ends the document instead of delivering text from the wrong place.
class SeekEnds : public CachedDocument, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(SeekEnds, TheTextWhenTheCacheCannotServe)
{
    EngineDocument doc = document("lines.txt", m_text);
    Handle handle(doc.open());
    ASSERT_NE(handle.get(), nullptr);
    for (int i = 0; i < GetParam().blocksBefore; ++i) ASSERT_EQ(read(handle.get(), 0).count, 15);
    seek(handle.get(), GetParam().position);
    EXPECT_EQ(read(handle.get(), 0).count, 0);
    // The end is lasting; a second read does not resume the text.
    EXPECT_EQ(read(handle.get(), 0).count, 0);
}

// In the first case 30 bytes have been delivered, so the stored block no longer leads up to the
// converter's position. In the second the stored block does, but the target is not the start.
INSTANTIATE_TEST_SUITE_P(Cases, SeekEnds,
                         ::testing::Values(SeekCase{"TwoBlocksThenTheStart", 2, 0},
                                           SeekCase{"OneBlockThenElsewhere", 1, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// A firstCapacity of 0 means that no read comes before the seek; 1 gives a read that has room for
// the terminator only.
struct NothingDeliveredCase {
    const char* name;
    std::int32_t firstCapacity;
};

class NothingDelivered : public CachedDocument, public ::testing::WithParamInterface<NothingDeliveredCase> {};

TEST_P(NothingDelivered, ReturnToTheStartKeepsTheText)
{
    EngineDocument doc = document("lines.txt", m_text);
    Handle handle(doc.open());
    ASSERT_NE(handle.get(), nullptr);
    if (GetParam().firstCapacity > 0) {
        ASSERT_EQ(readBlock(handle.get(), GetParam().firstCapacity).count, 0);
    }
    seek(handle.get(), 0);
    // The second seek checks that the first left the handle in a state where returning to the
    // start is still harmless.
    seek(handle.get(), 0);
    EXPECT_EQ(readToEnd(handle.get(), 16), m_expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NothingDelivered,
                         ::testing::Values(NothingDeliveredCase{"BeforeAnyRead", 0},
                                           NothingDeliveredCase{"AfterAnEmptyBlock", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// sizeField is what the caller puts in the record; copied is the offset at which the library must
// stop writing.
struct InfoCase {
    const char* name;
    std::int32_t sizeField;
    std::size_t copied;
};

class EngineInfoRecord : public Documents, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(EngineInfoRecord, ReceivesTheBytesItsSizeAllowsAndKeepsItsSizeField)
{
    EngineDocument doc = document("sample.txt", sampleText);
    Handle handle(doc.open());
    ASSERT_NE(handle.get(), nullptr);
    // Longer than the complete record, so that bytes written past its end show up against the 0xEE
    // fill.
    std::vector<unsigned char> record(2048, 0xEE);
    // 1604 is the offset of the size field, which has to be set before the call because it limits
    // the copy.
    std::memcpy(record.data() + 1604, &GetParam().sizeField, 4);
    viewer().infoFn(handle.get(), reinterpret_cast<DocInfoRecord*>(record.data()));

    const DocInfoRecord& info = *reinterpret_cast<const DocInfoRecord*>(record.data());
    // The copy runs across this field, yet the caller's value has to remain.
    EXPECT_EQ(info.sizeField, GetParam().sizeField);
    EXPECT_EQ(std::string(info.fileName), m_folder.text() + "/sample.txt");
    EXPECT_EQ(info.secondName[0], 0);
    EXPECT_EQ(info.size32, static_cast<std::int32_t>(sampleText.size()));
    EXPECT_EQ(info.zero1044, 0);
    EXPECT_EQ(info.typeNumber, 265);
    EXPECT_STREQ(info.typeName, "IFilter");
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(info.size64, static_cast<std::int64_t>(sampleText.size()));
    // The fields before 1616 are checked by value above. From here on a byte must have changed if
    // it lies before the limit and must be untouched after it: with a limit of 1622, bytes 1616 to
    // 1621 change and 1622 onwards stay 0xEE.
    for (std::size_t offset = 1616; offset < record.size(); ++offset) {
        const bool copied = offset < GetParam().copied;
        ASSERT_EQ(record[offset] == 0xEE, !copied) << "byte " << offset;
    }
}

// A size of 0 stands for the older record of 1622 bytes, and a size above 1632 is cut to 1632.
INSTANTIATE_TEST_SUITE_P(Cases, EngineInfoRecord,
                         ::testing::Values(InfoCase{"OldDefaultSize", 0, 1622},
                                           InfoCase{"Complete", 1632, 1632}, InfoCase{"Longer", 2000, 1632}),
                         [](const auto& info) { return std::string(info.param.name); });

// laterFieldsUsed tells whether the fields beyond the old record's length must take effect.
struct InputCase {
    const char* name;
    std::int32_t sizeField;
    bool laterFieldsUsed;
};

class InputRecordSize : public Documents, public ::testing::WithParamInterface<InputCase> {};

std::int32_t halfway(void*, std::int32_t scale)
{
    return scale / 2;
}

TEST_P(InputRecordSize, DecidesWhichFieldsCount)
{
    EngineDocument doc = document("sample.txt", sampleText, 0);
    // The record is changed between construction and open, so the library sees these values when
    // it opens the document.
    doc.input().sizeField = GetParam().sizeField;
    doc.input().secondName = "D:\\second\\name.txt";
    doc.input().flags = noPrologue;
    doc.input().progress = &halfway;
    doc.input().size64 = 123456789;
    Handle handle(doc.open());
    ASSERT_NE(handle.get(), nullptr);
    DocInfoRecord info = {};
    // Asks for the whole record, so that no field is missing merely because the caller's size cut
    // it off.
    info.sizeField = DocInfoRecord::completeSize;
    viewer().infoFn(handle.get(), &info);
    const std::string text = readToEnd(handle.get());

    if (GetParam().laterFieldsUsed) {
        EXPECT_STREQ(info.secondName, "D:\\second\\name.txt");
        EXPECT_EQ(info.size64, 123456789);
        // The start of the text shows whether the flag was honoured: the span comes first if it
        // was, the HTML head if it was not. Calling rfind with position 0 tests for a prefix.
        EXPECT_EQ(text.rfind("<span", 0), 0u) << text;
    } else {
        EXPECT_STREQ(info.secondName, "");
        // With the short record the size set above is ignored, and the real length of the text
        // appears instead.
        EXPECT_EQ(info.size64, static_cast<std::int64_t>(sampleText.size()));
        EXPECT_EQ(text.rfind("<HTML>", 0), 0u) << text;
    }
    EXPECT_EQ(std::string(info.fileName), m_folder.text() + "/sample.txt");
}

INSTANTIATE_TEST_SUITE_P(Cases, InputRecordSize,
                         ::testing::Values(InputCase{"OldDefaultOf74Bytes", 0, false},
                                           InputCase{"Complete", 216, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two sizes given in the input record and the two that the document information must report.
struct SizeCase {
    const char* name;
    std::int64_t size64;
    std::int32_t size32;
    std::int32_t expected32;
    std::int64_t expected64;
};

class DocumentSize : public Documents, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(DocumentSize, GoesIntoBothSizeFields)
{
    EngineDocument doc = document("sample.txt", sampleText);
    doc.input().size64 = GetParam().size64;
    doc.input().size32 = GetParam().size32;
    Handle handle(doc.open());
    ASSERT_NE(handle.get(), nullptr);
    // A size field of 0 is enough here: the 1622 bytes it stands for include size64.
    DocInfoRecord info = {};
    viewer().infoFn(handle.get(), &info);
    EXPECT_EQ(info.size32, GetParam().expected32);
    EXPECT_EQ(info.size64, GetParam().expected64);
}

// A nonzero 64-bit size wins over the 32-bit one. It goes into the 32-bit field if it fits, as
// 2147483647 does, while 2147483648 leaves 0 there, not the 5 from the input. Without a 64-bit
// size, 4096 goes into both.
INSTANTIATE_TEST_SUITE_P(Cases, DocumentSize,
                         ::testing::Values(SizeCase{"ThreeGigabytes", 3000000000, 0, 0, 3000000000},
                                           SizeCase{"LargestInt32", 2147483647, 5, 2147483647, 2147483647},
                                           SizeCase{"JustAboveInt32", 2147483648, 5, 0, 2147483648},
                                           SizeCase{"Only32Bit", 0, 4096, 4096, 4096}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads the object behind the handle by byte offset, so moving, resizing or reordering its members
// breaks this test even if the callbacks still work.
TEST_F(Documents, HandleCarriesItsFixedLayout)
{
    EngineDocument doc = document("sample.txt", sampleText);
    Handle handle(doc.open());
    ASSERT_NE(handle.get(), nullptr);
    const unsigned char* object = static_cast<const unsigned char*>(handle.get());
    // memcpy reads a value at any offset without alignment or aliasing trouble.
    auto word = [object](std::size_t offset) {
        std::int32_t value;
        std::memcpy(&value, object + offset, sizeof value);
        return value;
    };
    auto pointer = [object](std::size_t offset) {
        const void* value;
        std::memcpy(&value, object + offset, sizeof value);
        return value;
    };
    EXPECT_EQ(word(8), 0x12345678);
    DocInfoRecord info = {};
    // infoFn keeps the caller's size field, so it must already equal the one inside the object for
    // the comparison of all bytes to succeed.
    info.sizeField = DocInfoRecord::completeSize;
    viewer().infoFn(handle.get(), &info);
    EXPECT_EQ(std::memcmp(object + 16, &info, sizeof info), 0);
    // The information record takes 1632 bytes from offset 16, so the stored block record begins at
    // 1648: count first, then capacity at +4 and the buffer pointer at +8.
    EXPECT_EQ(word(1648 + 4), 32000);
    // -1 until a block has been delivered, 0 once the first one has, as checked again after the
    // read below.
    EXPECT_EQ(word(1696), -1);
    EXPECT_STREQ(reinterpret_cast<const char*>(object + 1700), "IFilter");
    EXPECT_EQ(word(1740), 265);

    const Block first = readBlock(handle.get(), 100);
    EXPECT_EQ(word(1648), first.count);
    EXPECT_EQ(std::memcmp(pointer(1648 + 8), first.bytes.data(), first.bytes.size()), 0);
    EXPECT_EQ(word(1696), 0);
    // Six different words, so a lost or swapped one would show. They fill the 24 bytes from 1744
    // to 1768, where the next pointer begins.
    PositionRecord position = {{0, 1, 2, 3, 4, 5}};
    viewer().seekFn(handle.get(), &position);
    EXPECT_EQ(std::memcmp(object + 1744, &position, sizeof position), 0);

    const unsigned char* tables = object + 1776;
    // The object points to a table inside itself, so its bytes could not be moved elsewhere
    // without correcting this pointer.
    EXPECT_EQ(pointer(1768), tables);
    // The table starts with its own size in bytes, which is also where the zero check below ends.
    EXPECT_EQ(word(1776), 120);
    // Five pointers of 8 bytes, at table offsets 16, 24, 32, 40 and 48.
    for (std::size_t offset = 1776 + 16; offset < 1776 + 56; offset += 8) EXPECT_NE(pointer(offset), nullptr);
    EXPECT_EQ(word(1776 + 56), 8192);
    EXPECT_EQ(word(1776 + 60), 100);
    for (std::size_t offset = 64; offset < 120; ++offset) ASSERT_EQ(tables[offset], 0) << offset;
}

TEST_F(Documents, DestroyedHandleIsIgnoredByEveryCallback)
{
    EngineDocument doc = document("sample.txt", sampleText);
    // A plain pointer instead of a Handle, because the test destroys it itself and goes on using
    // the value.
    void* handle = doc.open();
    ASSERT_NE(handle, nullptr);
    viewer().destroyFn(handle);
    const Block block = readBlock(handle, 100);
    // The value that readBlock puts in beforehand, so the read callback wrote no count.
    EXPECT_EQ(block.count, -7);
    DocInfoRecord info;
    std::memset(&info, 0x5A, sizeof info);
    viewer().infoFn(handle, &info);
    // Still the fill pattern, so no information was copied.
    EXPECT_EQ(info.size32, 0x5A5A5A5A);
    PositionRecord position = {};
    viewer().seekFn(handle, &position);
    // Destroying a second time must do nothing; the test passes this point only if the call
    // returns.
    viewer().destroyFn(handle);
}

}  // namespace
