// The built-in ".txt" filter on real files: encodings, line ends, paragraphs
// and the pieces its text comes in.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "CPlainTextFilter.h"
#include "support/ScratchFolder.h"

namespace {

// Writes bytes to a scratch file, loads the filter for it through LoadIFilter and compares the
// resulting chunks with the expected UTF-16 text. chunksOf drives Init, GetChunk, GetText and
// GetValue in order and checks the result of each call, which leaves its callers to compare only
// chunks and piece sizes. A table of files covers encodings and paragraph ends; separate tests
// cover surrogate pairs at the edge of a piece, characters around a read block's end, a file that
// grows after the load, and loads that fail.
struct Chunk {
    CHUNK_BREAKTYPE breakType;
    std::u16string text;
};

std::string write(const ScratchFolder& folder, const std::string& name, const std::string& bytes)
{
    const std::string path = (folder.path() / name).string();
    // The stream is a temporary that closes here, and opening it replaces earlier content, so a
    // test can write the same name again.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Every chunk of the file, asking for text in pieces of `offer` units;
// the sizes of the pieces go to pieces when given.
std::vector<Chunk> chunksOf(const std::string& path, ULONG offer, std::vector<ULONG>* pieces = nullptr)
{
    std::vector<Chunk> chunks;
    void* loaded = nullptr;
    // Widens byte by byte, which is right only for ASCII paths.
    const std::u16string name(path.begin(), path.end());
    EXPECT_EQ(LoadIFilter(name.c_str(), nullptr, &loaded), S_OK);
    IFilter* filter = static_cast<IFilter*>(loaded);
    // The fatal assertions of GoogleTest work only in functions returning void, so the null filter
    // is turned away by hand.
    if (filter == nullptr) return chunks;
    // Any value but zero, so that the zero checked below must have been written by Init.
    ULONG flags = 99;
    EXPECT_EQ(filter->Init(0x2B2, 0, nullptr, &flags), S_OK);
    EXPECT_EQ(flags, 0u);
    STAT_CHUNK stat;
    HRESULT result;
    while ((result = filter->GetChunk(&stat)) == S_OK) {
        EXPECT_EQ(stat.flags, CHUNK_TEXT);
        // Chunk ids count from 1 without gaps: with no chunk stored yet the first id must be 1,
        // after two it must be 3.
        EXPECT_EQ(stat.idChunk, chunks.size() + 1);
        Chunk chunk{stat.breakType, u""};
        // One unit more than is offered, to catch a write just past the end of the offered room.
        std::vector<WCHAR> buffer(offer + 1);
        for (;;) {
            // Goes in as the room offered and comes back as the units written, so it has to be set
            // again for each piece.
            ULONG count = offer;
            // Zeros let the check below see stray writes. With an offer of 5 and 4 units taken,
            // the last 2 of the 6 units must still be zero.
            std::fill(buffer.begin(), buffer.end(), 0);
            result = filter->GetText(&count, buffer.data());
            // Only this result ends the chunk's text. FILTER_S_LAST_TEXT still brings a piece,
            // which is kept before asking once more.
            if (result == FILTER_E_NO_MORE_TEXT) break;
            EXPECT_TRUE(result == S_OK || result == FILTER_S_LAST_TEXT) << result;
            EXPECT_LE(count, offer);
            // Nothing is left past the units taken.
            EXPECT_EQ(std::count(buffer.begin() + std::min(count, offer), buffer.end(), 0),
                      static_cast<std::ptrdiff_t>(offer + 1 - std::min(count, offer)));
            if (pieces) pieces->push_back(count);
            chunk.text.append(buffer.data(), count);
        }
        // A text chunk carries no value, and asking for one must not disturb the chunks that
        // follow.
        PROPVARIANT* value = nullptr;
        EXPECT_EQ(filter->GetValue(&value), FILTER_E_NO_VALUES);
        chunks.push_back(chunk);
    }
    // The loop stops at any result but S_OK, so this tells a proper end from an error.
    EXPECT_EQ(result, FILTER_E_END_OF_CHUNKS);
    // The end is lasting: asking again gives the same answer.
    EXPECT_EQ(filter->GetChunk(&stat), FILTER_E_END_OF_CHUNKS);
    filter->Release();
    return chunks;
}

// One file and the paragraphs expected from it; an empty list means no chunk at all. The name
// becomes part of the test's name, where GoogleTest takes only letters, digits and underscores.
struct FileCase {
    const char* name;
    std::string bytes;
    std::vector<std::u16string> paragraphs;
};

class PlainTextFilter : public ::testing::TestWithParam<FileCase> {};

TEST_P(PlainTextFilter, ChunksAreTheParagraphs)
{
    ScratchFolder folder("plaintext");
    const std::string path = write(folder, "file.txt", GetParam().bytes);
    // Whole pieces, and pieces of three units, give the same chunks.
    for (ULONG offer : {1024u, 3u}) {
        const std::vector<Chunk> chunks = chunksOf(path, offer);
        // Fatal, because the loop below indexes the expected paragraphs by chunk number.
        ASSERT_EQ(chunks.size(), GetParam().paragraphs.size()) << offer;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            // Only the first chunk comes without a break; each later one begins a new paragraph.
            EXPECT_EQ(chunks[i].breakType, i == 0 ? CHUNK_NO_BREAK : CHUNK_EOP);
            EXPECT_EQ(chunks[i].text, GetParam().paragraphs[i]) << offer << " chunk " << i;
        }
    }
}

// Writes the byte order mark and then each unit with its low byte first, so U+00E9 becomes E9 00.
// It works on units, not characters, so lone surrogates pass through as they are.
std::string utf16le(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The same with the high byte first: U+20AC becomes 20 AC.
std::string utf16be(const std::u16string& text)
{
    std::string bytes = "\xFE\xFF";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
}

// CR, LF and CR LF each become one \n, so "a\r\r\nb" holds two line ends and splits after them. A
// run of empty lines stays with the paragraph before it. Bytes that form no valid UTF-8 character
// are read one by one as Windows-1252: F0 9F 98 before a "z" gives U+00F0 U+0178 U+02DC. Some
// literals are split in two because a following letter such as "b" would otherwise be read as part
// of the hex escape. Text holding a NUL needs its length given, here 46 bytes and 12 units.
INSTANTIATE_TEST_SUITE_P(
    Files, PlainTextFilter,
    ::testing::Values(FileCase{"Utf8",
                               "h\xC3\xA9llo\nworld\n\nnext \xF0\x9F\x98\x80",
                               {u"h\u00E9llo\nworld\n\n", u"next \U0001F600"}},
                      FileCase{"Utf8ByteOrderMark",
                               "\xEF\xBB\xBF"
                               "a\n\nb",
                               {u"a\n\n", u"b"}},
                      FileCase{"Utf16LittleEndian",
                               utf16le(u"a\r\nb\r\n\r\n\u00E9\U0001F600"),
                               {u"a\nb\n\n", u"\u00E9\U0001F600"}},
                      FileCase{"Utf16BigEndian", utf16be(u"x\ry\r\rz\u20AC"), {u"x\ny\n\n", u"z\u20AC"}},
                      FileCase{"Utf16LoneSurrogatesKept",
                               utf16le(u"a\xD83D"
                                       u"b\xDE00"),
                               {u"a\xD83D"
                                u"b\xDE00"}},
                      FileCase{"Utf16OddByteAtTheEnd", utf16le(u"a") + "b", {u"a\xFFFD"}},
                      FileCase{"CrLf", "a\r\n\r\nb\r\n", {u"a\n\n", u"b\n"}},
                      FileCase{"Cr", "a\r\rb\r", {u"a\n\n", u"b\n"}},
                      FileCase{"CrCrLf", "a\r\r\nb", {u"a\n\n", u"b"}},
                      FileCase{"ManyEmptyLines", "a\n\n\n\nb\n\nc", {u"a\n\n\n\n", u"b\n\n", u"c"}},
                      FileCase{"LeadingEmptyLines", "\n\nb", {u"\n\n", u"b"}},
                      FileCase{"SpacesMakeNoEmptyLine", "a\n \nb", {u"a\n \nb"}}, FileCase{"Empty", "", {}},
                      FileCase{"OnlyAByteOrderMark", "\xEF\xBB\xBF", {}},
                      FileCase{"InvalidUtf8IsWindows1252",
                               "a\xE9"
                               "b\x80\x81\xC3",
                               {u"a\u00E9b\u20AC\u0081\u00C3"}},
                      FileCase{"EncodedSurrogateIsNotUtf8", "\xED\xA0\x80!", {u"\u00ED\u00A0\u20AC!"}},
                      FileCase{"OverlongIsNotUtf8", "\xC0\xAF", {u"\u00C0\u00AF"}},
                      FileCase{"TruncatedSequenceAtTheEnd", "ok\xE2\x82", {u"ok\u00E2\u201A"}},
                      // Far from the end of the file: a paragraph that starts with
                      // two- and three-byte characters, NUL and controls in a line.
                      FileCase{"ParagraphsStartingWithMultiByteCharacters",
                               std::string("caf\xC3\xA9\n\n\xE2\x82\xAC 5\n\n\xC3\xBC a\0b\x01\x7F c\n\n\n"
                                           "the end of the file",
                                           46),
                               {u"caf\u00E9\n\n", u"\u20AC 5\n\n",
                                std::u16string(u"\u00FC a\0b\x01\x7F c\n\n\n", 12), u"the end of the file"}},
                      // Far from the end too: four-byte sequences well- and
                      // ill-formed, next to ASCII runs and at a paragraph start.
                      FileCase{
                          "FourByteSequencesFarFromTheEnd",
                          "\xF0\x90\x80\x80 and \xF4\x8F\xBF\xBF\xF0\x9F\x98\x80\n\n\xF0\x9F\x8C\xB1"
                          "0123456789abcdef\xF0\x8F\xBF\xBF|\xF4\x90\x80\x80|\xF5\x80\x80\x80|"
                          "\xF0\x9F\x98z|\xF0\x9F\x98\x80\xF0\x9F\n\nthe end of the file",
                          {u"\U00010000 and \U0010FFFF\U0001F600\n\n",
                           u"\U0001F3310123456789abcdef\u00F0\u008F\u00BF\u00BF|\u00F4\u0090\u20AC\u20AC|"
                           u"\u00F5\u20AC\u20AC\u20AC|\u00F0\u0178\u02DCz|\U0001F600\u00F0\u0178\n\n",
                           u"the end of the file"}}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(PlainTextPieces, PairsStayTogetherWhenTheyCan)
{
    ScratchFolder folder("plaintextpieces");
    const std::string path = write(folder, "pair.txt",
                                   "abcd\xF0\x9F\x98\x80"
                                   "ef");
    std::vector<ULONG> pieces;
    const std::vector<Chunk> chunks = chunksOf(path, 5, &pieces);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].text, u"abcd\U0001F600ef");
    // The fifth unit offered could hold only the first half of the pair, so the first piece stops
    // at 4 units; the pair and "ef" make up the other 4.
    EXPECT_EQ(pieces, (std::vector<ULONG>{4, 4}));
}

TEST(PlainTextPieces, PairsStayTogetherFarFromTheEnd)
{
    ScratchFolder folder("plaintextpieces");
    const std::string path = write(folder, "pair.txt", "abcd\xF0\x9F\x98\x80" + std::string(22, 'e'));
    // 28 units in all: 4 letters, the pair and 22 more letters.
    const std::u16string text = u"abcd\U0001F600" + std::u16string(22, u'e');
    struct {
        ULONG offer;
        std::vector<ULONG> pieces;
    } const cases[] = {{5, {4, 5, 5, 5, 5, 4}}, {6, {6, 6, 6, 6, 4}}, {1, std::vector<ULONG>(28, 1)}};
    for (const auto& c : cases) {
        std::vector<ULONG> pieces;
        const std::vector<Chunk> chunks = chunksOf(path, c.offer, &pieces);
        ASSERT_EQ(chunks.size(), 1u);
        EXPECT_EQ(chunks[0].text, text) << c.offer;
        EXPECT_EQ(pieces, c.pieces) << c.offer;
    }
}

TEST(PlainTextPieces, CharactersAcrossTheFilesReadBlocks)
{
    ScratchFolder folder("plaintextblocks");
    // A four-byte and a CR LF pair at every offset around the first block's end.
    for (std::size_t prefix = CPlainTextFilter::blockSize - 4; prefix <= CPlainTextFilter::blockSize + 10;
         ++prefix) {
        // With a prefix from blockSize - 3 to blockSize - 1 the four-byte character has bytes on
        // both sides of offset blockSize.
        const std::string path =
            write(folder, "block.txt", std::string(prefix, 'a') + "\xF0\x9F\x98\x80\r\nz\xC3\xA9");
        const std::vector<Chunk> chunks = chunksOf(path, 1024);
        // A single CR LF makes no empty line, so everything stays in one paragraph.
        ASSERT_EQ(chunks.size(), 1u);
        EXPECT_EQ(chunks[0].text, std::u16string(prefix, u'a') + u"\U0001F600\nz\u00E9") << prefix;
    }
}

// The size the file had when the filter opened it ends nothing by itself:
// text appended before the filter reads is read too, more than a read block
// of it, and so is text in a file that was empty then.
TEST(PlainTextOpen, TextAppendedAfterTheLoadIsRead)
{
    ScratchFolder folder("plaintextgrowing");
    const std::pair<std::string, std::string> cases[] = {
        {"abc\n", std::string(CPlainTextFilter::blockSize + 100, 'x')}, {"", "late"}};
    for (const auto& c : cases) {
        const std::string path = write(folder, "growing.txt", c.first);
        void* loaded = nullptr;
        ASSERT_EQ(LoadIFilter(std::u16string(path.begin(), path.end()).c_str(), nullptr, &loaded), S_OK);
        IFilter* filter = static_cast<IFilter*>(loaded);
        // Comes between the load and Init, and is closed at once, so the filter finds the longer
        // file when it starts to read.
        std::ofstream(path, std::ios::binary | std::ios::app) << c.second;
        ULONG flags = 0;
        ASSERT_EQ(filter->Init(0, 0, nullptr, &flags), S_OK);
        std::u16string text;
        STAT_CHUNK stat;
        while (filter->GetChunk(&stat) == S_OK) {
            WCHAR buffer[64];
            ULONG count = 64;
            while (filter->GetText(&count, buffer) != FILTER_E_NO_MORE_TEXT) {
                text.append(buffer, count);
                // GetText left the size of the last piece here; without the reset the next call
                // would be offered less room.
                count = 64;
            }
        }
        filter->Release();
        const std::string all = c.first + c.second;
        // Only ASCII was written, so bytes and units match one to one, however the text was
        // divided into chunks.
        EXPECT_EQ(text, std::u16string(all.begin(), all.end())) << c.first;
    }
}

TEST(PlainTextOpen, MissingFileFailsTheLoad)
{
    void* filter = reinterpret_cast<void*>(1);
    // The error comes from the load itself, not from a later Init or GetChunk.
    EXPECT_EQ(LoadIFilter(u"/nonexistent/osv/none.txt", nullptr, &filter), STG_E_FILENOTFOUND);
    EXPECT_EQ(filter, nullptr);
    ScratchFolder folder("plaintextfolder");
    // A folder whose name ends in .txt gets past the choice by extension and fails only when it is
    // opened as a file.
    std::filesystem::create_directory(folder.path() / "dir.txt");
    const std::string path = (folder.path() / "dir.txt").string();
    EXPECT_EQ(LoadIFilter(std::u16string(path.begin(), path.end()).c_str(), nullptr, &filter),
              STG_E_ACCESSDENIED);
}

}  // namespace
