// The sink of a converted document: memory while it is small, a temporary
// file once it grows past the spill threshold.
#pragma once

#include "io/CReader.h"
#include "io/CWriter.h"
#include "io/CWriterToFile.h"
#include "io/CWriterToMem.h"

class CWriterToTemp : public CWriter {
public:
    static constexpr std::int64_t initialSpillThreshold = 16777216;  // 16 MiB
    static constexpr std::int64_t memoryLimit = 268435456;           // 256 MiB

    CWriterToTemp();
    ~CWriterToTemp() override;

    void writeRaw(const char* bytes, std::int32_t length) override;

    // Ends the writing; a reader over everything written (the same one on
    // later calls, until reset).
    CReader* finishAndGetReader();
    // Discards the output so that the object can take a new document.
    void reset();

    bool isSpilled() const { return m_spillWriter != nullptr; }
    // The spill file's name, or "" while the output is in memory.
    const char* spillFileName() const;
    std::int64_t spillThreshold() const { return m_spillThreshold; }
    std::int64_t bytesWritten() const { return m_bytesWritten; }
    std::int64_t bytesOfEarlierPasses() const { return m_bytesOfEarlierPasses; }
    const CWriterToMem& memoryStage() const { return m_memoryStage; }

private:
    bool spill();
    void dropOwnedReader();

    CWriterToMem m_memoryStage;
    CWriterToFile* m_spillWriter = nullptr;
    CWriter* m_target;
    CReader* m_reader = nullptr;
    bool m_ownsReader = false;
    std::int64_t m_spillThreshold = initialSpillThreshold;
    std::int64_t m_bytesWritten = 0;
    std::int64_t m_bytesOfEarlierPasses = 0;
    bool m_finished = false;
};
