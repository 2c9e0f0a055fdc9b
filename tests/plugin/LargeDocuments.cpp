/*
 * Generates large test documents from pseudo-random draws and converts a document file through the
 * plug-in's entry point. Each of the three generators starts its own sequence from its own seed,
 * so changing one leaves the others' documents alone. Within a generator the helpers share that
 * sequence by reference: one draw more or less, or a table entry added or moved, changes what
 * follows and with it the digests kept by the tests. The conversion makes a handle, reads blocks
 * until one comes back empty, and destroys the handle, gathering bytes and progress values on the
 * way.
 */
#include "LargeDocuments.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "plugin/PluginEntry.h"
#include "support/FakeEngineStream.h"

namespace {

// A fixed sequence: every run generates the same documents.
class Random {
public:
    // The seed must not be zero: the shifts and XORs below would keep the state at zero, and each
    // draw would give 0.
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    // One xorshift step, then the remainder, so the result lies in 0 to n - 1. n must not be zero.
    // The state advances even when n is 1.
    std::uint32_t below(std::uint32_t n)
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<std::uint32_t>(m_state % n);
    }
    // Uses up one draw whatever the answer.
    bool oneIn(std::uint32_t n) { return below(n) == 0; }

private:
    std::uint64_t m_state;
};

// Takes the length from the array type, so a longer table needs no other change, but the same draw
// then picks a different item.
template <typename T, std::size_t n>
const T& pick(Random& random, const T (&items)[n])
{
    return items[random.below(static_cast<std::uint32_t>(n))];
}

// Keep these ASCII: the UTF-16 and script generators widen each char to one unit, which would
// garble multi-byte characters.
const char* const words[] = {
    "the",    "of",     "and",     "to",      "in",      "a",       "is",        "that",      "for",
    "it",     "as",     "was",     "with",    "be",      "by",      "on",        "not",       "this",
    "report", "garden", "meeting", "budget",  "members", "weather", "committee", "treasurer", "x",
    "I",      "seeds",  "summer",  "letters", "answer",  "Council", "Library",   "2024",      "42.5%",
};

// Bytes as they stand in a UTF-8 file, each a case of its own.
const std::string specials[] = {
    // two bytes, the no-break space, the C1 range (mapped to code page 1252, 0x81 unassigned)
    "caf\xC3\xA9",
    "Gr\xC3\xBC\xC3\x9F"
    "e",
    "\xC2\xA9",
    "2\xC2\xA0km",
    "\xC2\xA0",
    "\xC2\x80",
    "\xC2\x81",
    "\xC2\x8D",
    "\xC2\x9F",
    "\xC3\xBF",
    "\xDF\xBF",
    // three bytes: dashes and quotes (one-byte text maps them), CJK, noncharacters, U+FFFD
    "\xE2\x82\xAC"
    "12",
    "\xE2\x80\x94",
    "\xE2\x80\x93",
    "\xE2\x80\x9Cquoted\xE2\x80\x9D",
    "\xE2\x80\x98s\xE2\x80\x99",
    "\xE2\x80\x9F",
    "\xE2\x80\xB6",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
    "\xEF\xBF\xBD",
    "\xEF\xBF\xBE",
    "\xEF\xBF\xBF",
    "\xEF\xB7\x90",
    "\xE0\xA0\x80",
    "\xED\x9F\xBF",
    "\xEE\x80\x80",
    // four bytes: pairs in UTF-16, a noncharacter plane end
    "\xF0\x9F\x8C\xB1",
    "\xF0\x90\x80\x80",
    "\xF4\x8F\xBF\xBD",
    "\xF0\x9F\xBF\xBF",
    "a\xF0\x9F\x98\x80"
    "b",
    // markup, XML and RTF characters
    "<",
    ">",
    "&",
    "\"",
    "'",
    "<b>bold</b>",
    "a&amp;b",
    "-->",
    "<!--",
    "]]>",
    "{",
    "}",
    "\\",
    "\\par",
    "{\\rtf1}",
    // blanks and controls
    "\t",
    "a\tb",
    "\x01",
    "\x07",
    "\x0B",
    "\x0C",
    "\x1B",
    "\x1F",
    "\x7F",
    std::string(1, '\0'),
    " ",
    // not UTF-8: lone trail bytes, overlong forms, encoded surrogates, cut sequences, bytes never used
    "\x80",
    "\xBF",
    "\xC0\x80",
    "\xC1\xBF",
    "\xE0\x80\x80",
    "\xED\xA0\x80",
    "\xED\xB0\x80",
    "\xED\xA0\xBD\xED\xB8\x80",
    "\xFF",
    "\xFE",
    "\xE2\x82",
    "\xC3",
    "\xF0\x9F\x8C",
    "\xF5\x80\x80\x80",
    "\xF8\x88\x80\x80\x80",
    "\xE2\x28\xA1",
};

// Lines in one script: long runs of two- and three-byte characters.
const char* const runs[] = {
    "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80",
    "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0",
    "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
};

// Repeats serve as weights: of eleven entries six are \n and two are \r\n, and the three odd forms
// come once each.
const char* const lineEnds[] = {"\n", "\n", "\n", "\n", "\n", "\n", "\r\n", "\r\n", "\r", "\r\r\n", "\n\r"};

// Returns the line without its end, which the caller adds. The width is in bytes and is a minimum,
// as the last item may run past it.
std::string plainLine(Random& random)
{
    std::string line;
    // Now and then a line far longer than a text piece or a decoding piece.
    const std::size_t width = random.oneIn(30) ? 1500 + random.below(6000) : 20 + random.below(70);
    // Drawn once per line, so about one line in twenty consists of runs alone.
    const std::uint32_t mode = random.below(20);
    if (random.oneIn(15)) line += std::string(1 + random.below(6), ' ');
    while (line.size() < width) {
        // About one gap in forty is left out, so that neighbouring items touch. At the start of a
        // line the first test fails and nothing is drawn.
        if (!line.empty() && !random.oneIn(40)) line += ' ';
        // Drawn even when mode is 0 and the value goes unused.
        const std::uint32_t kind = random.below(100);
        if (mode == 0) {
            line += pick(random, runs);
        } else if (kind < 12) {
            line += pick(random, specials);
        } else {
            line += pick(random, words);
        }
    }
    return line;
}

// Takes values up to 0x10FFFF. A surrogate value such as 0xD800 is below 0x10000 and goes in as a
// lone unit, which the tables rely on. For 0x1F331 the remainder is 0xF331; its upper part 0x3C
// gives 0xD83C and its low ten bits 0x331 give 0xDF31.
void appendUtf16(std::u16string& out, std::uint32_t code)
{
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
    } else {
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (code >> 10));
        out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
}

// One unit for the chunk script: printable ASCII as it is (blanks and
// backslashes escaped), anything else as an escape.
void appendScriptUnit(std::string& out, char16_t unit)
{
    static const char hex[] = "0123456789abcdef";
    if (unit == ' ') {
        out += "\\s";
    } else if (unit == '\\') {
        out += "\\\\";
    } else if (unit > 0x20 && unit < 0x7F) {
        out += static_cast<char>(unit);
    } else {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 0xF];
    }
}

// The result holds no raw blank or line end, so it stays one word on one script line. A surrogate
// pair becomes two escapes, one for each unit.
std::string scriptText(const std::u16string& units)
{
    std::string out;
    for (char16_t unit : units) appendScriptUnit(out, unit);
    return out;
}

const std::uint32_t scriptSpecials[] = {
    0xE9,   0xA0,   0x80,   0x81,   0x85,    0x9F,    0x20AC,   0x2014,  0x201C, 0x201D, 0x65E5,
    0xFFFD, 0xFFFE, 0xFFFF, 0xFDD0, 0x1F331, 0x10000, 0x10FFFD, 0x1FFFF, '<',    '>',    '&',
    '"',    '\'',   '{',    '}',    '\\',    '\t',    '\r',     '\n',    0x01,   0x07,   0x0B,
    0x0C,   0x1F,   0x7F,   0,      0xD800,  0xDBFF,  0xDC00,   0xDFFF,  0xD83D, '-',    ']',
};

// units is a minimum, since whole words are added; the piece usually ends in a blank.
std::u16string scriptPiece(Random& random, std::size_t units)
{
    std::u16string piece;
    while (piece.size() < units) {
        if (random.below(100) < 15) {
            appendUtf16(piece, pick(random, scriptSpecials));
        } else {
            for (const char* w = pick(random, words); *w; ++w) piece += static_cast<char16_t>(*w);
        }
        if (!random.oneIn(30)) piece += u' ';
    }
    return piece;
}

// eop fills three of the eight places and is therefore the most frequent.
const char* const breaks[] = {"none", "eow", "eos", "eop", "eop", "eop", "eoc", "7"};

// The doubled backslashes put the escape itself into the script; a blank inside a name has to be
// written \s because blanks separate the parts of a line.
const char* const fieldNames[] = {"propid=2",
                                  "propid=3",
                                  "propid=4",
                                  "propid=5",
                                  "propid=14",
                                  "propid=99",
                                  "name=Custom\\sName",
                                  "name=caf\\u00e9\\s<1>",
                                  "name=2nd-field",
                                  "name=a\\U0001F341b",
                                  "name=lone\\uD800half"};

}  // namespace

std::string plainTextDocument(std::size_t size)
{
    Random random(0x5EED0001);
    // The UTF-8 byte order mark; it counts towards size.
    std::string text = "\xEF\xBB\xBF";
    // Adds whole paragraphs, so the text ends with an empty line and may exceed size.
    while (text.size() < size) {
        const std::uint32_t lines = 1 + random.below(8);
        for (std::uint32_t i = 0; i < lines; ++i) text += plainLine(random) + pick(random, lineEnds);
        // The paragraph's end: one or more empty lines, some of them blanks only.
        const std::uint32_t empty = 1 + (random.oneIn(6) ? random.below(4) : 0);
        for (std::uint32_t i = 0; i < empty; ++i) {
            if (random.oneIn(10)) text += "   ";
            text += pick(random, lineEnds);
        }
    }
    return text;
}

std::string utf16TextDocument(std::size_t units)
{
    Random random(0x5EED0002);
    std::u16string text;
    static const std::uint32_t codes[] = {0xE9,   0x20AC, 0x1F331, 0x10FFFD, 0xD800, 0xDC00, 0,
                                          0xFEFF, 0x85,   '<',     '&',      '\t',   '\r',   0xFFFE};
    while (text.size() < units) {
        const std::uint32_t kind = random.below(100);
        if (kind < 10) {
            appendUtf16(text, pick(random, codes));
        } else if (kind < 14) {
            // The two draws give each of the three forms a third of the cases.
            text += random.oneIn(3) ? u"\r\n\r\n" : random.oneIn(2) ? u"\n\n" : u"\r\r";
        } else if (kind < 18) {
            text += u'\n';
        } else {
            for (const char* w = pick(random, words); *w; ++w) text += static_cast<char16_t>(*w);
            text += u' ';
        }
    }
    std::string bytes = "\xFF\xFE";
    // Low byte first, matching the FF FE mark: 0x20AC is stored as AC 20. Shifting makes this
    // independent of the host's byte order.
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    // An odd byte at the end: no whole unit.
    bytes += 'z';
    return bytes;
}

std::string chunkScriptDocument(int chunks)
{
    Random random(0x5EED0003);
    std::string script = "init-flags 0\n";
    script +=
        "chunk value none propid=2\nvalue LPWSTR Title \\U0001F341 <draft> & \"q\" \\uD800 \\u0085 end\n";
    script += "chunk value none propid=12\nvalue FILETIME 2024-03-05T14:07:09Z\n";
    script += "chunk value none name=Pages\nvalue I4 12\n";
    for (int c = 0; c < chunks; ++c) {
        // About one round in 25 puts a value chunk before its text chunk.
        if (random.oneIn(25)) {
            script +=
                std::string("chunk value ") + pick(random, breaks) + " " + pick(random, fieldNames) + "\n";
            script += "value LPWSTR " + scriptText(scriptPiece(random, 5 + random.below(60))) + "\n";
        }
        if (random.oneIn(200)) script += "chunk-error FILTER_E_ACCESS x2\n";
        script += std::string("chunk text ") + pick(random, breaks) + "\n";
        const std::uint32_t pieces = 1 + random.below(4);
        for (std::uint32_t p = 0; p < pieces; ++p) {
            const std::uint32_t kind = random.below(20);
            if (kind == 0) {
                // Longer than the 1024 units offered: cut where the offer ends,
                // now and then between the two halves of a pair.
                const std::u16string unit = scriptPiece(random, 3 + random.below(9)) + u"\U0001F600";
                // The count always carries the text past 2100 units: a unit of 10 is repeated 211
                // times, giving 2110. The unit is never empty, as the pair alone adds two.
                script +=
                    "text/repeat=" + std::to_string(1 + (2100 / unit.size())) + " " + scriptText(unit) + "\n";
            } else if (kind == 1) {
                // A pair parted between two pieces of the chunk.
                script += "text " + scriptText(scriptPiece(random, 10)) + "\\uD83D\n";
                script += "text \\uDE00" + scriptText(scriptPiece(random, 10)) + "\n";
            } else if (kind == 2) {
                // The number, 1 to 40, is chosen without regard to the text, which has at least 20
                // units, so the two need not agree.
                script += "text/claim=" + std::to_string(1 + random.below(40)) + " " +
                          scriptText(scriptPiece(random, 20)) + "\n";
            } else if (kind == 3) {
                script += "text-error FILTER_E_ACCESS\n";
            } else {
                // kind is 4 to 19 here; 4 and 5 allow a minimum length of up to 1500 units, the
                // others up to 120.
                script +=
                    "text " + scriptText(scriptPiece(random, 1 + random.below(kind < 6 ? 1500 : 120))) + "\n";
            }
        }
    }
    return script;
}

// Without a handle the result has opened false and both strings empty.
ConvertedDocument convertThroughEntry(const std::string& path, int code)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    FakeEngineStream stream(bytes);
    stream.record().fileName = path.c_str();
    ViewerRequest request;
    std::memset(&request, 0, sizeof request);
    request.input = &stream.record();
    request.outputFormat = code;
    ViewerInfo viewer{};
    oslMakeViewerInfo(0, &viewer);
    ConvertedDocument converted;
    void* handle = viewer.makeViewerFn(&request);
    converted.opened = handle != nullptr;
    if (handle == nullptr) return converted;
    // The engine's usual block, small ones, and blocks larger than any reader buffer.
    static const std::int32_t capacities[] = {32000, 100, 1 << 20, 70001, 4096, 300000};
    // As large as the largest capacity above. A bigger capacity needs a bigger buffer, or the
    // reader could write past its end.
    std::vector<char> buffer(1 << 20);
    for (int k = 0;; ++k) {
        // A fresh zeroed record for each read, so a count left from the previous block cannot be
        // taken for new data.
        BlockRecord block{};
        block.capacity = capacities[k % (sizeof capacities / sizeof capacities[0])];
        block.buffer = buffer.data();
        viewer.readFn(handle, &block);
        // Zero or a negative count ends the loop, and the progress of that last block is not
        // recorded.
        if (block.count <= 0) break;
        converted.bytes.append(buffer.data(), static_cast<std::size_t>(block.count));
        converted.progress += std::to_string(block.progress) + " ";
    }
    viewer.destroyFn(handle);
    return converted;
}
