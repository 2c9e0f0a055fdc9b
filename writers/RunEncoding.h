// Runs of text written straight into the sink's staging buffer, for the
// writers whose characters become escapes: elements (UTF-16 units or UTF-8
// bytes) that stand for themselves are copied sixteen at a time, every
// other character is encoded in place by the writer's rule, and the whole
// run is counted as a few writes instead of one per character. A writer
// gives an encoding of its elements:
//
//   unsigned notStanding(const DBlockOf<Element>& block)
//       a bit for each element of the block that does not stand for
//       itself (the elements that do are ASCII, written as their byte);
//   bool standsAlone(std::uint32_t element)
//       the same for one element;
//   bool encodeAscii(const Element*& at, char*& out)
//       the ASCII character at at as at most referenceRoom bytes at out,
//       both moved past it; false, nothing moved, for a character that the
//       writer writes its own way;
//   static char* putNonAscii(char* out, std::uint32_t c)
//       a character above ASCII as at most referenceRoom bytes at out, the
//       end of them; null for a character that the writer writes its own
//       way (through encodeNonAscii below);
//   const Element* writeAlone(const Element* at)
//       the character at at through the writer's own operations (also
//       wherever the stage has no room); the element after it (DWriteAlone
//       below).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "io/CWriter.h"
#include "platform/Platform.h"
#include "text/UnitBlocks.h"
#include "text/Utf8Sequences.h"
#include "writers/ReferenceText.h"

// A set of ASCII characters, a bit each, tested without a chain of
// comparisons.
class DAsciiSet {
public:
    template <typename Member>
    constexpr explicit DAsciiSet(Member member)
    {
        for (std::uint32_t c = 0; c < 128; ++c) {
            if (member(c)) (c < 64 ? m_low : m_high) |= std::uint64_t(1) << (c & 63);
        }
    }
    // The half as a select, which the compiler may make without a branch:
    // text mixes the two.
    constexpr bool has(std::uint32_t c) const
    {
        const std::uint64_t half = c < 64 ? m_low : m_high;
        return ((half >> (c & 63)) & (c < 128)) != 0;
    }

private:
    std::uint64_t m_low = 0;
    std::uint64_t m_high = 0;
};

// Printable ASCII but the markup characters: the characters that HTML and
// XML text write as their byte.
constexpr bool standsForItself(std::uint32_t c)
{
    return c >= 0x20 && c < 0x7F && c != '"' && c != '&' && c != '<' && c != '>';
}
constexpr DAsciiSet selfStanding(standsForItself);

// The elements of a block that standsForItself does not pass.
inline unsigned notStandingForThemselves(const DUnitBlock& block)
{
    return (~block.within(0x20, 0x7E) | block.equal('"') | block.equal('&') | block.equal('<') |
            block.equal('>'))
        .bits();
}
inline unsigned notStandingForThemselves(const DByteBlock& block)
{
    return block.notPrintableAscii() | block.equalBits('"') | block.equalBits('&') | block.equalBits('<') |
           block.equalBits('>');
}

// The element as a number, ASCII below 0x80 whatever its type.
template <typename Element>
std::uint32_t elementValue(Element e)
{
    return static_cast<std::make_unsigned_t<Element>>(e);
}

// The test of what stands for itself in HTML and XML text, for their
// encodings.
class DMarkupFreeText {
public:
    template <typename Block>
    unsigned notStanding(const Block& block) const
    {
        return notStandingForThemselves(block);
    }
    bool standsAlone(std::uint32_t element) const { return selfStanding.has(element); }
};

// The leading elements of a block that stand for themselves to out, as
// bytes; the other bytes of the 16 stored are no output.
inline void copyStanding(const DUnitBlock& block, const WCHAR*, char* out)
{
    block.narrowTo(out);
}
inline void copyStanding(const DByteBlock&, const char* at, char* out)
{
    std::memcpy(out, at, DByteBlock::size);
}

// n elements (below 16) that stand for themselves from the block that ends
// with the run, whose last `left` elements start at at, to out.
inline void copyStandingTail(const DUnitBlock& block, const WCHAR*, std::int64_t left, char* out, int n)
{
    char bytes[DUnitBlock::size];
    block.narrowTo(bytes);
    copyLeading(bytes + DUnitBlock::size - left, out, n);
}
inline void copyStandingTail(const DByteBlock&, const char* at, std::int64_t, char* out, int n)
{
    copyLeading(at, out, n);
}

// How many of the count elements from at stand for themselves.
template <typename Element, typename Encoding>
std::int64_t standingLength(const Element* at, std::int64_t count, const Encoding& encoding)
{
    return leadingPassing(
        at, count, [&](const DBlockOf<Element>& block) { return encoding.notStanding(block); },
        [&](Element e) { return encoding.standsAlone(elementValue(e)); });
}

// The characters of UTF-8 from at that are not ASCII, while at is before
// end and out not past last (one at least), each through
// Encoding::putNonAscii(out, c), which returns the end of what it wrote at
// out, or null for a character that the writer writes its own way: then
// false, at at that character. Each length of sequence has its own call,
// so that each knows the range of its characters.
template <typename Encoding>
[[gnu::always_inline]] inline bool encodeNonAscii(const char*& at, const char* end, char*& out,
                                                  const char* last)
{
    // Locals, not the references: a store through a char* may change what
    // a reference refers to, as far as the compiler knows.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(at);
    const unsigned char* const stop = reinterpret_cast<const unsigned char*>(end);
    char* to = out;
    bool refused = false;
    do {
        const std::uint32_t lead = bytes[0];
        char* past;
        if (lead < 0xE0) {
            past = Encoding::putNonAscii(to, utf8Of2(bytes));
            if (past == nullptr) {
                refused = true;
                break;
            }
            bytes += 2;
        } else if (lead < 0xF0) {
            past = Encoding::putNonAscii(to, utf8Of3(bytes));
            if (past == nullptr) {
                refused = true;
                break;
            }
            bytes += 3;
        } else {
            past = Encoding::putNonAscii(to, utf8Of4(bytes));
            if (past == nullptr) {
                refused = true;
                break;
            }
            bytes += 4;
        }
        to = past;
    } while (bytes < stop && to <= last && bytes[0] >= 0x80);
    at = reinterpret_cast<const char*>(bytes);
    out = to;
    return !refused;
}

// The characters of a run of units from at that are not ASCII, the same
// way.
template <typename Encoding>
[[gnu::always_inline]] inline bool encodeNonAscii(const WCHAR*& at, const WCHAR* end, char*& out,
                                                  const char* last)
{
    const WCHAR* units = at;
    char* to = out;
    bool refused = false;
    do {
        char* const past = Encoding::putNonAscii(to, *units);
        if (past == nullptr) {
            refused = true;
            break;
        }
        to = past;
        ++units;
    } while (units < end && to <= last && *units >= 0x80);
    at = units;
    out = to;
    return !refused;
}

// The writeAlone of an encoding whose writer writes a character alone
// through one operation that takes a unit (writeUnit): a character of
// UTF-8 above U+FFFF as its pair, through writeSurrogatePair.
template <typename Writer, void (Writer::*writeUnit)(WCHAR)>
class DWriteAlone {
public:
    explicit DWriteAlone(Writer& writer) : m_writer(writer) {}

    const WCHAR* writeAlone(const WCHAR* at) const
    {
        (m_writer.*writeUnit)(*at);
        return at + 1;
    }

    // The byte after the character.
    const char* writeAlone(const char* at) const
    {
        const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(at);
        const int length = bytes[0] < 0x80 ? 1 : bytes[0] < 0xE0 ? 2 : bytes[0] < 0xF0 ? 3 : 4;
        const std::uint32_t c = length == 1   ? bytes[0]
                                : length == 2 ? utf8Of2(bytes)
                                : length == 3 ? utf8Of3(bytes)
                                              : utf8Of4(bytes);
        if (c > 0xFFFF) {
            const std::uint32_t above = c - 0x10000;
            m_writer.writeSurrogatePair(static_cast<WCHAR>(0xD800 + (above >> 10)),
                                        static_cast<WCHAR>(0xDC00 + (above & 0x3FF)));
        } else {
            (m_writer.*writeUnit)(static_cast<WCHAR>(c));
        }
        return at + length;
    }

protected:
    Writer& m_writer;
};

// n elements that stand for themselves to the sink as bytes; readable:
// how many elements may be read from at (n or more).
void putStanding(CWriter& sink, const WCHAR* at, std::int64_t n, std::int64_t readable);
inline void putStanding(CWriter& sink, const char* at, std::int64_t n, std::int64_t)
{
    sink.write(at, n);
}

// The run from at, the part of it from begin on read before it.
template <typename Element, typename Encoding>
void writeEncodedRest(CWriter& sink, const Element* begin, const Element* at, const Element* end,
                      const Encoding& encoding)
{
    using Block = DBlockOf<Element>;
    // Room asked for before encoding in place: with less, the stage is
    // delivered first where the sink allows it.
    constexpr std::int64_t wantedRoom = 256;
    while (at < end) {
        if (sink.room() < wantedRoom) sink.makeRoom(wantedRoom);
        if (sink.room() < referenceRoom) {
            // No room to encode into here: what stands for itself as one
            // write, the next character the writer's way.
            const std::int64_t standing = standingLength(at, end - at, encoding);
            if (standing > 0) {
                putStanding(sink, at, standing, end - at);
                at += standing;
            } else {
                at = encoding.writeAlone(at);
            }
            continue;
        }
        char* const start = sink.cursor();
        char* const last = start + (sink.room() - referenceRoom);
        char* out = start;
        bool refused = false;
        while (at < end && out <= last) {
            const std::uint32_t first = elementValue(*at);
            if (first >= 0x80) {
                if (!encodeNonAscii<Encoding>(at, end, out, last)) {
                    refused = true;
                    break;
                }
                continue;
            }
            if (!encoding.standsAlone(first)) {
                if (!encoding.encodeAscii(at, out)) {
                    refused = true;
                    break;
                }
                continue;
            }
            // ASCII that stands for itself: more than one by the block
            // that starts with them (its bytes past them no output) or,
            // near the end of the run, by the block that ends with it.
            const std::int64_t left = end - at;
            if (left >= Block::size && elementValue(at[1]) < 0x80) {
                int n = 0;
                do {
                    const Block block(at);
                    n = leadingClear(encoding.notStanding(block));
                    copyStanding(block, at, out);
                    out += n;
                    at += n;
                } while (n == Block::size && end - at >= Block::size && out <= last);
                continue;
            }
            int n = 1;
            if (left > 1 && elementValue(at[1]) < 0x80 && at - begin >= Block::size - left) {
                const Block block(end - Block::size);
                n = leadingClear(encoding.notStanding(block) >> (Block::size - left));
                if (n > left) n = static_cast<int>(left);
                copyStandingTail(block, at, left, out, n);
            } else {
                *out = static_cast<char>(first);
            }
            out += n;
            at += n;
        }
        sink.advance(out - start);
        if (refused) at = encoding.writeAlone(at);
    }
}

// Most runs of most text start with a stretch that stands for itself,
// often the whole run: found in one scan and copied in one write, before
// the rest is encoded.
template <typename Element, typename Encoding>
[[gnu::always_inline]] inline void writeEncodedRun(CWriter& sink, const Element* at, const Element* end,
                                                   const Encoding& encoding)
{
    const std::int64_t leading = leadingPassing(
        at, end - at, [&](const DBlockOf<Element>& block) { return encoding.notStanding(block); },
        [&](Element e) { return encoding.standsAlone(elementValue(e)); });
    if (leading > 0) putStanding(sink, at, leading, end - at);
    if (at + leading < end) writeEncodedRest(sink, at, at + leading, end, encoding);
}
