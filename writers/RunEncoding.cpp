#include "writers/RunEncoding.h"

void putStanding(CWriter& sink, const WCHAR* units, std::int64_t n, std::int64_t readable)
{
    while (n > 0) {
        if (sink.room() < n) sink.makeRoom(n);
        std::int64_t take = sink.room() < n ? sink.room() : n;
        if (take == 0) {
            sink.writeByte(static_cast<char>(*units++));
            --n;
            --readable;
            continue;
        }
        char* const at = sink.cursor();
        std::int64_t k = 0;
        for (; take - k >= DUnitBlock::size; k += DUnitBlock::size) DUnitBlock(units + k).narrowTo(at + k);
        // The last units as a whole block: the one that ends with them,
        // over bytes just written, or one that reaches past them into the
        // text and the staging buffer, whose bytes past the cursor are no
        // output yet.
        if (k < take && take >= DUnitBlock::size) {
            DUnitBlock(units + take - DUnitBlock::size).narrowTo(at + take - DUnitBlock::size);
        } else if (k < take && readable >= DUnitBlock::size && sink.room() >= DUnitBlock::size) {
            DUnitBlock(units).narrowTo(at);
        } else {
            for (; k < take; ++k) at[k] = static_cast<char>(units[k]);
        }
        sink.advance(take);
        units += take;
        n -= take;
        readable -= take;
    }
}
