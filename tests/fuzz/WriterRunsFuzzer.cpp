// Every writer's runs against its characters one by one: units handed over
// as the formatter does (runs of the units that pass, in pieces of a chosen
// length; pairs whole; every other unit alone), and for the writers that
// take UTF-8 the same text as UTF-8 runs, into a sink whose stage is as
// small as the input says, so that the runs meet its end anywhere; the
// reference is writeChar and writeSurrogatePair for each character into a
// sink that takes every write as it comes; the runs under each vector path
// of the text kernels that the processor has, the reference under the
// plain one.
//
// Input: three bytes of choices, then the text as UTF-16 units, low byte
// first.
//   byte 0: the writer (support/EveryWriter.h)
//   byte 1: the length of the pieces runs are given in (0: whole runs)
//   byte 2: the stage of the sink, 16 bytes and more (0: the output sink's)
#include <cstdint>
#include <memory>
#include <string>

#include "EachVectorPath.h"
#include "FuzzFailure.h"
#include "FuzzInput.h"
#include "io/CWriter.h"
#include "io/CWriterToString_Deprecated.h"
#include "support/EveryWriter.h"
#include "support/TextBytes.h"
#include "text/Surrogates.h"
#include "text/Utf8Encoder.h"
#include "writers/IUtf8RunWriter.h"

namespace {

// Stages writes in blocks of the given size, as the output sink does in
// blocks of 8 KiB, and keeps what it is given.
class CSmallStageSink : public CWriter {
public:
    explicit CSmallStageSink(std::int32_t stage)
    {
        setBufferSize(0);
        stageWrites(stage);
        setStageLimit(INT64_MAX);
    }
    void writeRaw(const char* bytes, std::int32_t length) override { m_bytes.append(bytes, length); }
    const std::string& bytes()
    {
        deliverStage();
        return m_bytes;
    }

private:
    std::string m_bytes;
};

// What the formatter passes in a run: no LF, no C1 unit, no surrogate.
bool passesInRun(WCHAR c)
{
    return c != '\n' && !(c >= 0x80 && c <= 0x9F) && !isSurrogate(c);
}

// The units one character at a time.
void writeOneByOne(ITextWriter& writer, const WideText& units)
{
    const std::int64_t count = static_cast<std::int64_t>(units.size());
    for (std::int64_t i = 0; i < count; ++i) {
        if (startsSurrogatePair(units.data(), i, count)) {
            writer.writeSurrogatePair(units[i], units[i + 1]);
            ++i;
        } else {
            writer.writeChar(units[i]);
        }
    }
}

// The units as the formatter hands them over, runs in pieces of up to
// piece characters (0: whole): as units, where pairs come alone, or, where
// the writer takes it, as UTF-8, a pair as its four bytes.
void writeInRuns(ITextWriter& writer, const WideText& units, std::size_t piece, bool asUtf8)
{
    const std::int64_t count = static_cast<std::int64_t>(units.size());
    std::int64_t i = 0;
    // The length of the character at k when it goes in a run, else 0.
    auto inRun = [&](std::int64_t k) -> std::int64_t {
        if (passesInRun(units[k])) return 1;
        return asUtf8 && startsSurrogatePair(units.data(), k, count) ? 2 : 0;
    };
    while (i < count) {
        if (inRun(i) == 0) {
            if (startsSurrogatePair(units.data(), i, count)) {
                writer.writeSurrogatePair(units[i], units[i + 1]);
                i += 2;
            } else {
                writer.writeChar(units[i++]);
            }
            continue;
        }
        const std::int64_t start = i;
        std::string bytes;
        std::size_t characters = 0;
        for (std::int64_t n; i < count && (n = inRun(i)) > 0 && (piece == 0 || characters < piece); i += n) {
            const std::uint32_t c = n == 2 ? combineSurrogates(units[i], units[i + 1]) : units[i];
            char encoded[4];
            bytes.append(encoded, static_cast<std::size_t>(encodeUtf8(c, encoded)));
            ++characters;
        }
        if (asUtf8) {
            writer.utf8RunWriter()->writeUtf8Run(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        } else {
            writer.writeRun(units.data() + start, i - start);
        }
    }
}

std::string inRuns(std::size_t which, const WideText& units, std::size_t piece, std::int32_t stage,
                   bool asUtf8)
{
    CSmallStageSink sink(stage);
    std::unique_ptr<ITextWriter> writer = everyWriter()[which].make();
    writer->setSink(&sink);
    writeInRuns(*writer, units, piece, asUtf8);
    return sink.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const std::size_t which = input.byte() % everyWriter().size();
    const std::size_t piece = input.byte();
    const std::uint8_t stageChoice = input.byte();
    const std::int32_t stage = stageChoice == 0 ? 8192 : 16 + stageChoice;
    const std::string payload = input.rest();
    WideText units;
    for (std::size_t i = 0; i + 1 < payload.size(); i += 2)
        units += static_cast<WCHAR>(static_cast<unsigned char>(payload[i]) |
                                    static_cast<unsigned char>(payload[i + 1]) << 8);

    CWriterToString_Deprecated referenceSink;
    std::unique_ptr<ITextWriter> reference = everyWriter()[which].make();
    reference->setSink(&referenceSink);
    const bool takesUtf8 = reference->utf8RunWriter() != nullptr;
    std::string expected;
    forEachVectorPath([&](VectorPath path) {
        if (path == VectorPath::scalar) {
            writeOneByOne(*reference, units);
            expected = bytesOf(referenceSink.collected());
        }
        for (bool asUtf8 : {false, true}) {
            if (asUtf8 && !takesUtf8) continue;
            const std::string actual = inRuns(which, units, piece, stage, asUtf8);
            if (actual != expected)
                fuzzFailure(std::string(vectorPathName(path)) + ", " + everyWriter()[which].name +
                            (asUtf8 ? " as UTF-8" : " as units") + ", stage " + std::to_string(stage) +
                            ", pieces " + std::to_string(piece) + ": \"" + escapedBytes(actual) +
                            "\", one by one \"" + escapedBytes(expected) + "\"");
        }
    });
    return 0;
}
