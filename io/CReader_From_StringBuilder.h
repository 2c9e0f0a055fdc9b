// Reads a memory sink's chunk store back, one segment (a chunk, then the
// tail) per refill, without changing the store.
#pragma once

#include "io/CReader.h"

class ChunkStore;

class CReader_From_StringBuilder : public CReader {
public:
    explicit CReader_From_StringBuilder(std::int64_t bufferSize);

    // Binds the reader to a store and loads its first segment.
    void bind(const ChunkStore* store);

    void rewind() override;
    std::int64_t tell() const override;
    bool seek(std::int64_t position) override;
    bool fill() override;
    std::int32_t getPermille() const override;

private:
    int segmentCount() const;
    void load(int index);

    const ChunkStore* m_store = nullptr;
    std::int32_t m_chunkIndex = 0;
};
