// A run of units through writeRun gives the bytes of writeChar for each
// unit, in every writer, whether the sink has room to encode into (the
// output sink, whose staging buffer the writers fill directly), little room
// near a spill threshold it must see, or none (an unbuffered sink).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/CWriterToString_Deprecated.h"
#include "io/CWriterToTemp.h"
#include "support/EveryWriter.h"
#include "support/ReaderBytes.h"
#include "support/ScratchFolder.h"
#include "support/SpillThresholdSetting.h"
#include "support/TemporaryFolderSetting.h"
#include "support/TextBytes.h"

namespace {

// Units as the formatter passes them in runs (no LF, no C1, no surrogate):
// long ASCII runs, markup and RTF characters, controls, the no-break space,
// two- and three-byte characters, noncharacters.
std::vector<WCHAR> runUnits()
{
    static const WCHAR others[] = {'\t',   '\r',   0x01,   0x07,   0x0B,   0x0C,   0x1F,   0x7F,
                                   '"',    '&',    '<',    '>',    '{',    '}',    '\\',   0xA0,
                                   0xA9,   0xE9,   0x7FF,  0x800,  0x2014, 0x201C, 0x20AC, 0xFDD0,
                                   0xFFFD, 0xFFFE, 0xFFFF, 0xE000, 0x0416};
    std::vector<WCHAR> units;
    std::uint32_t state = 12345;
    while (units.size() < 30000) {
        state = state * 1103515245u + 12345u;
        const std::uint32_t kind = (state >> 16) % 10;
        if (kind < 4) {
            for (std::uint32_t n = (state >> 8) % 60; n > 0; --n)
                units.push_back(static_cast<WCHAR>('a' + n % 26));
        } else if (kind < 6) {
            units.push_back(static_cast<WCHAR>(0x20 + (state >> 4) % 0x5F));
        } else {
            units.push_back(others[(state >> 4) % (sizeof others / sizeof others[0])]);
        }
    }
    return units;
}

// Unit by unit, or in runs of changing lengths.
void writeUnits(ITextWriter& writer, const std::vector<WCHAR>& units, bool inRuns)
{
    std::size_t at = 0;
    for (std::size_t k = 0; at < units.size(); ++k) {
        std::size_t n = inRuns ? 1 + (k * 397) % 1500 : 1;
        if (n > units.size() - at) n = units.size() - at;
        if (inRuns) {
            writer.writeRun(units.data() + at, static_cast<std::int64_t>(n));
        } else {
            writer.writeChar(units[at]);
        }
        at += n;
    }
}

std::string throughStringSink(const WriterKind& kind, bool inRuns)
{
    CWriterToString_Deprecated sink;
    std::unique_ptr<ITextWriter> writer = kind.make();
    writer->setSink(&sink);
    writeUnits(*writer, runUnits(), inRuns);
    return bytesOf(sink.collected());
}

// The output sink, with a low threshold and no temporary folder: it tries
// to spill at every doubling, with the writes that start there (memory
// takes sixteen times the threshold).
std::string throughOutputSink(const WriterKind& kind, bool inRuns, std::int64_t threshold)
{
    ScratchFolder folder("writer-runs");
    TemporaryFolderSetting missing((folder.path() / "missing" / "").string());
    SpillThresholdSetting spill(threshold);
    CWriterToTemp sink;
    std::unique_ptr<ITextWriter> writer = kind.make();
    writer->setSink(&sink);
    writeUnits(*writer, runUnits(), inRuns);
    CReader* reader = sink.finishAndGetReader();
    EXPECT_NE(reader, nullptr) << "more than memory takes without a temporary folder";
    return reader != nullptr ? readAll(reader) : std::string();
}

class WriterRuns : public ::testing::TestWithParam<WriterKind> {};

TEST_P(WriterRuns, GiveTheBytesOfTheirUnitsOneByOne)
{
    const WriterKind& kind = GetParam();
    const std::string expected = throughStringSink(kind, false);
    EXPECT_GT(expected.size(), 30000u);
    EXPECT_TRUE(throughStringSink(kind, true) == expected);
    EXPECT_TRUE(throughOutputSink(kind, true, CWriterToTemp::initialSpillThreshold) == expected);
    EXPECT_TRUE(throughOutputSink(kind, true, 30000) == expected);
    EXPECT_TRUE(throughOutputSink(kind, false, 30000) == expected);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, WriterRuns, ::testing::ValuesIn(everyWriter()),
                         [](const ::testing::TestParamInfo<WriterKind>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
