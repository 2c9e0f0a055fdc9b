// An unbuffered sink that keeps everything in memory chunks and can read it back.
#pragma once

#include "io/CReader_From_StringBuilder.h"
#include "io/CWriter.h"
#include "io/ChunkStore.h"

class CWriterToMem : public CWriter {
public:
    CWriterToMem();
    ~CWriterToMem() override;

    void writeRaw(const char* bytes, std::int32_t length) override;

    // The reader over the store, prepared on the first call after emptying.
    CReader* getReader();
    // Drops the output so that the sink can take new bytes.
    void emptyStore();

    bool failed() const { return m_failed; }
    const ChunkStore& store() const { return m_store; }

private:
    bool m_failed = false;
    ChunkStore m_store;
    bool m_readerPrepared = false;
    CReader_From_StringBuilder m_reader;
};
