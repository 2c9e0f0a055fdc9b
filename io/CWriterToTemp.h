// The sink of a converted document: memory while it is small, a temporary
// file once it grows past the spill threshold. Output it cannot keep (memory
// short, the temporary file not written, too much for memory without a
// file) makes it incomplete: it takes nothing more and hands out no reader.
// It stages its writes: the spill threshold and the memory limit still fall
// on the first write that starts at or past them, as if every write came
// on its own.
#pragma once

#include <atomic>

#include "io/CReader.h"
#include "io/CWriter.h"
#include "io/CWriterToFile.h"
#include "io/CWriterToMem.h"

class CWriterToTemp : public CWriter {
public:
    static constexpr std::int64_t initialSpillThreshold = 16777216;  // 16 MiB
    // Without a temporary file, memory holds at most this many times the
    // initial threshold: 256 MiB.
    static constexpr std::int64_t memoryLimitFactor = 16;

    CWriterToTemp();
    ~CWriterToTemp() override;

    void writeRaw(const char* bytes, std::int32_t length) override;

    // Ends the writing; a reader over everything written (the same one on
    // later calls, until reset), or null when the output is incomplete.
    CReader* finishAndGetReader();
    // Discards the output so that the object can take a new document.
    void reset();

    // The threshold that sinks constructed from now on start with; tests
    // lower it so that small documents spill.
    static void setStartingSpillThreshold(std::int64_t bytes);
    static std::int64_t startingSpillThreshold();

    bool isComplete() const { return !m_incomplete; }
    bool isSpilled() const { return m_spillWriter != nullptr; }
    // The spill file's name, or "" while the output is in memory.
    const char* spillFileName() const;
    std::int64_t spillThreshold() const { return m_spillThreshold; }
    std::int64_t memoryLimit() const { return m_memoryLimit; }
    // Staged bytes count as written.
    std::int64_t bytesWritten() const { return m_bytesWritten + stagedLength(); }
    std::int64_t bytesOfEarlierPasses() const { return m_bytesOfEarlierPasses; }
    const CWriterToMem& memoryStage() const { return m_memoryStage; }

private:
    bool spill();
    void dropOwnedReader();
    // Marks the output incomplete when the current target lost bytes.
    void checkTarget();
    void loseOutput(const char* why);
    // How far writes may be staged from the bytes written so far.
    void placeStageLimit();

    CWriterToMem m_memoryStage;
    CWriterToFile* m_spillWriter = nullptr;
    CWriter* m_target;
    CReader* m_reader = nullptr;
    bool m_ownsReader = false;
    std::int64_t m_spillThreshold;
    std::int64_t m_memoryLimit;
    std::int64_t m_bytesWritten = 0;
    std::int64_t m_bytesOfEarlierPasses = 0;
    bool m_finished = false;
    bool m_incomplete = false;

    static std::atomic<std::int64_t> s_startingSpillThreshold;
};
