// Raw bytes through the built-in plain-text filter, as LoadIFilter hands it
// out for a ".txt" file: any encoding, byte-order marks, CR and LF in any
// mix, text that straddles the filter's read blocks, and callers that offer
// any room and leave chunks unread. The chunks must be the file's text
// (decoded by the reference encodings, line ends made LF), split into
// paragraphs after empty lines, a surrogate pair never split when the room
// allows; under each vector path of the text kernels that the processor has.
//
// Input: three bytes of choices, then the payload.
//   byte 0: bits 0-1 the byte-order mark written first (none, UTF-8, UTF-16
//           little-endian, UTF-16 big-endian); bits 2, 6 and 7 all set:
//           the payload starts a few bytes (bits 3-5) before the end of the
//           first block the filter reads, after a run of "p" (slow, so rare)
//   byte 1: the rooms GetText is offered in turn (two 3-bit choices)
//   byte 2: bits 0-1 the pieces after which each chunk is left unread (0:
//           read to the end)
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "EachVectorPath.h"
#include "FuzzFailure.h"
#include "FuzzInput.h"
#include "ReferenceText.h"
#include "platform/Platform.h"
#include "support/ScratchFolder.h"
#include "text/DWideString.h"

namespace {

constexpr char16_t lineFeed = u'\n';
constexpr char16_t carriageReturn = u'\r';
// The first read of the filter: its block and the few bytes it keeps
// beyond it for a character cut at the end.
constexpr std::size_t firstReadBytes = 64 * 1024 + 8;

const ULONG rooms[] = {1024, 1, 2, 3, 5, 64, 1023, 4096};

std::string byteOrderMark(int choice)
{
    switch (choice) {
    case 1: return "\xEF\xBB\xBF";
    case 2: return "\xFF\xFE";
    case 3: return "\xFE\xFF";
    default: return "";
    }
}

// The file's text as the filter must read it.
std::u16string decodedText(const std::string& file)
{
    std::u16string units;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(file[i]); };
    const bool littleEndian = file.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
    const bool bigEndian = file.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF;
    if (littleEndian || bigEndian) {
        std::size_t i = 2;
        for (; i + 1 < file.size(); i += 2)
            units += static_cast<char16_t>(littleEndian ? byte(i) | (byte(i + 1) << 8)
                                                        : (byte(i) << 8) | byte(i + 1));
        if (i < file.size()) units += u'\uFFFD';
    } else {
        std::size_t i = file.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        while (i < file.size()) {
            std::uint32_t code;
            std::size_t length;
            if (byte(i) < 0x80) {
                units += static_cast<char16_t>(byte(i));
                ++i;
            } else if (reference::decodeUtf8(file, i, code, length)) {
                units += reference::encodeUtf16(code);
                i += length;
            } else {
                units += reference::windows1252Unit(byte(i));
                ++i;
            }
        }
    }
    std::u16string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] == carriageReturn) {
            text += lineFeed;
            if (i + 1 < units.size() && units[i + 1] == lineFeed) ++i;
        } else {
            text += units[i];
        }
    }
    return text;
}

// A chunk ends where a line with text starts after an empty line.
std::vector<std::u16string> paragraphs(const std::u16string& text)
{
    std::vector<std::u16string> chunks;
    std::size_t start = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const bool afterEmptyLine = text[i - 1] == lineFeed && (i - 1 == start || text[i - 2] == lineFeed);
        if (text[i] != lineFeed && afterEmptyLine) {
            chunks.push_back(text.substr(start, i - start));
            start = i;
        }
    }
    if (start < text.size()) chunks.push_back(text.substr(start));
    return chunks;
}

bool isHigh(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLow(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

struct Reading {
    ULONG rooms[2];
    int leaveAfter;
};

// The text of chunk number index (from 0); the pieces must be the start of
// what the chunk holds, and all of it unless the reader left early.
void readChunk(IFilter* filter, const std::u16string& expected, std::size_t index, const Reading& reading)
{
    const std::string where = "chunk " + std::to_string(index + 1);
    std::u16string text;
    // Blocks of exactly the room offered.
    const std::unique_ptr<WCHAR[]> buffers[2] = {std::unique_ptr<WCHAR[]>(new WCHAR[reading.rooms[0]]),
                                                 std::unique_ptr<WCHAR[]>(new WCHAR[reading.rooms[1]])};
    for (int piece = 0;; ++piece) {
        if (reading.leaveAfter > 0 && piece == reading.leaveAfter) return;
        const ULONG room = reading.rooms[piece % 2];
        WCHAR* const buffer = buffers[piece % 2].get();
        ULONG count = room;
        const HRESULT result = filter->GetText(&count, buffer);
        if (result == FILTER_E_NO_MORE_TEXT) {
            if (count != 0) fuzzFailure(where + ": no more text, with a count");
            break;
        }
        if ((result != S_OK && result != FILTER_S_LAST_TEXT) || count == 0 || count > room)
            fuzzFailure(where + ": GetText answered " + std::to_string(result) + " with " +
                        std::to_string(count) + " of " + std::to_string(room) + " units");
        const std::u16string pieceText(reinterpret_cast<const char16_t*>(buffer), count);
        if (expected.compare(text.size(), count, pieceText) != 0)
            fuzzFailure(where + ": text that the file does not hold");
        text += pieceText;
        if (room > 1 && isHigh(text.back()) && text.size() < expected.size() && isLow(expected[text.size()]))
            fuzzFailure(where + ": a surrogate pair split in a room of " + std::to_string(room));
        if (result == FILTER_S_LAST_TEXT && text.size() != expected.size())
            fuzzFailure(where + ": the last text before the chunk's end");
        if (result == S_OK && text.size() == expected.size() && count < room)
            fuzzFailure(where + ": the chunk's end not marked as the last text");
    }
    if (text != expected)
        fuzzFailure(where + ": " + std::to_string(text.size()) + " units instead of " +
                    std::to_string(expected.size()));
}

void readFile(const std::string& path, const std::vector<std::u16string>& chunks, const Reading& reading)
{
    const DWideString widePath(path.c_str());
    IFilter* filter = nullptr;
    if (LoadIFilter(widePath.text(), nullptr, reinterpret_cast<void**>(&filter)) != S_OK || filter == nullptr)
        fuzzFailure("no plain-text filter for " + path);
    ULONG flags = 7;
    if (filter->Init(IFILTER_INIT_CANON_PARAGRAPHS | IFILTER_INIT_APPLY_INDEX_ATTRIBUTES, 0, nullptr,
                     &flags) != S_OK ||
        flags != 0)
        fuzzFailure("Init did not succeed without flags");
    for (std::size_t index = 0;; ++index) {
        STAT_CHUNK chunk;
        const HRESULT result = filter->GetChunk(&chunk);
        if (result == FILTER_E_END_OF_CHUNKS) {
            if (index != chunks.size())
                fuzzFailure(std::to_string(index) + " chunks instead of " + std::to_string(chunks.size()));
            break;
        }
        if (result != S_OK || index >= chunks.size())
            fuzzFailure("GetChunk answered " + std::to_string(result) + " for chunk " +
                        std::to_string(index + 1) + " of " + std::to_string(chunks.size()));
        if (chunk.idChunk != index + 1 || chunk.flags != CHUNK_TEXT ||
            chunk.breakType != (index == 0 ? CHUNK_NO_BREAK : CHUNK_EOP))
            fuzzFailure("chunk " + std::to_string(index + 1) + " described wrongly");
        readChunk(filter, chunks[index], index, reading);
        PROPVARIANT* value = nullptr;
        if (filter->GetValue(&value) != FILTER_E_NO_VALUES || value != nullptr)
            fuzzFailure("a text chunk with a value");
    }
    STAT_CHUNK after;
    WCHAR unit[1];
    ULONG count = 1;
    if (filter->GetChunk(&after) != FILTER_E_END_OF_CHUNKS ||
        filter->GetText(&count, unit) != FILTER_E_NO_MORE_TEXT)
        fuzzFailure("more after the end of the chunks");
    if (filter->Release() != 0) fuzzFailure("the filter outlives its last reference");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFolder folder("fuzz-plain-text");
    FuzzInput input(data, size);
    const std::uint8_t layout = input.byte();
    const std::uint8_t roomChoice = input.byte();
    Reading reading{{rooms[roomChoice & 7], rooms[(roomChoice >> 3) & 7]}, input.byte() & 3};

    const int mark = layout & 3;
    std::string file = byteOrderMark(mark);
    if ((layout & 0xC4) == 0xC4) {
        const std::size_t padding = firstReadBytes - file.size() - ((layout >> 3) & 7);
        if (mark >= 2) {
            file += std::string(padding & ~std::size_t(1), '\0');
            for (std::size_t i = file.size() - (padding & ~std::size_t(1)); i < file.size(); i += 2)
                file[mark == 2 ? i : i + 1] = 'p';
        } else {
            file += std::string(padding, 'p');
        }
    }
    file += input.rest();

    const std::string path = folder.write("document.txt", file);
    const std::vector<std::u16string> chunks = paragraphs(decodedText(file));
    forEachVectorPath([&](VectorPath) { readFile(path, chunks, reading); });
    return 0;
}
