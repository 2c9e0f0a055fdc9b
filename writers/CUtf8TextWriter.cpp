#include "writers/CUtf8TextWriter.h"

#include <cstring>

#include "text/Surrogates.h"
#include "text/UnitBlocks.h"
#include "text/Utf8Encoder.h"

void CUtf8TextWriter::writeChar(WCHAR c)
{
    if (c < 0x80) {
        putByte(static_cast<char>(c));
        return;
    }
    if (c == 0xA0) {
        putByte(' ');
        return;
    }
    // A surrogate unit alone is no character: strict decoders reject its
    // three-byte form.
    if (isSurrogate(c)) c = static_cast<WCHAR>(replacementCharacter);
    char bytes[4];
    put(bytes, encodeUtf8(c, bytes));
}

namespace {

// writeChar's bytes for each unit, at out (room for three bytes a unit);
// where they end. ASCII goes sixteen units at a time; the last units of an
// ASCII stretch as the block that ends with the run, written over the
// bytes of its first units again.
char* encodeRun(const WCHAR* units, std::int64_t count, char* out)
{
    std::int64_t i = 0;
    while (i < count) {
        while (count - i >= DUnitBlock::size) {
            const DUnitBlock block(units + i);
            const int n = leadingClear(block.nonAscii().bits());
            block.narrowTo(out);
            out += n;
            i += n;
            if (n < DUnitBlock::size) break;
        }
        if (count - i < DUnitBlock::size && count >= DUnitBlock::size && i < count) {
            const DUnitBlock last(units + count - DUnitBlock::size);
            if (last.nonAscii().bits() == 0) {
                last.narrowTo(out - (DUnitBlock::size - (count - i)));
                return out + (count - i);
            }
        }
        if (i == count) break;
        std::uint32_t c = units[i++];
        if (c == 0xA0) {
            *out++ = ' ';
        } else {
            if (isSurrogate(c)) c = replacementCharacter;
            out += encodeUtf8(c, out);
        }
    }
    return out;
}

}  // namespace

void CUtf8TextWriter::writeRun(const WCHAR* units, std::int64_t count)
{
    // At most three bytes a unit; where the sink has no room, unit by unit.
    while (count > 0) {
        std::int64_t take = stagingRoom(3 * count) / 3;
        if (take > count) take = count;
        if (take == 0) {
            CUtf8TextWriter::writeChar(*units++);
            --count;
            continue;
        }
        char* const at = sink()->cursor();
        sink()->advance(encodeRun(units, take, at) - at);
        units += take;
        count -= take;
    }
}

void CUtf8TextWriter::writeUtf8Run(const char* bytes, std::int64_t count)
{
    // Every character is its own UTF-8 but U+00A0 (C2 A0), which is a blank.
    const char* const end = bytes + count;
    const char* from = bytes;
    for (const char* at = bytes; at < end; at += 2) {
        at = static_cast<const char*>(std::memchr(at, 0xC2, static_cast<std::size_t>(end - at)));
        if (at == nullptr) break;
        // A C2 of a whole character has its second byte.
        if (static_cast<unsigned char>(at[1]) != 0xA0) continue;
        put(from, at - from);
        putByte(' ');
        from = at + 2;
    }
    put(from, end - from);
}

void CUtf8TextWriter::lineBreak()
{
    putByte('\r');
    putByte('\n');
}

void CUtf8TextWriter::writeSurrogatePair(WCHAR high, WCHAR low)
{
    char bytes[4];
    put(bytes, encodeUtf8(combineSurrogates(high, low), bytes));
}
