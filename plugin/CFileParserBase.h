// The object behind a document handle: a fixed leading layout that the
// engine may read through the handle, the first-block cache that lets the
// engine go back to the start without a second conversion, and the checks
// that every handle callback makes before it touches the object.
#pragma once

#include <cstdint>

#include "engine/HostRecords.h"

namespace FileParsers {

// Tables the object owns for the engine; nothing in the library reads them.
struct AuxTables {
    static constexpr std::int32_t entryCount = 100;
    static constexpr std::int32_t bufferSize = 8192;

    std::int32_t sizeField;
    std::int32_t reserved4;
    std::int64_t zero8;
    std::int32_t* entries;
    char* buffer;
    std::int64_t* arrays[3];
    std::int32_t bufferBytes;
    std::int32_t entriesPerArray;
    std::uint8_t zero64[56];
};

static_assert(sizeof(AuxTables) == 120, "AuxTables is 120 bytes");
static_assert(offsetof(AuxTables, entries) == 16, "layout");
static_assert(offsetof(AuxTables, bufferBytes) == 56, "layout");
static_assert(offsetof(AuxTables, entriesPerArray) == 60, "layout");

class CFileParserBase {
public:
    static constexpr std::int32_t magicNumber = 0x12345678;
    static constexpr std::int32_t cacheCapacity = 32000;

    // Allocation failure throws std::bad_alloc.
    CFileParserBase();
    virtual ~CFileParserBase();

    CFileParserBase(const CFileParserBase&) = delete;
    CFileParserBase& operator=(const CFileParserBase&) = delete;

    // Slot order is part of the handle's layout: keep it.
    virtual void getDocInfo(DocInfoRecord* out);
    virtual void readBlock(BlockRecord* block) = 0;
    virtual bool seek(const PositionRecord* position) = 0;

    // Starts the object's life as a handle for the document of input.
    void begin(const InputStreamRecord* input, const char* typeName, std::int32_t typeNumber);

    // readBlock, with the first block kept for a return to the start.
    void readThroughCache(BlockRecord* block);
    // seek, unless the kept first block can serve the return to the start.
    void seekThroughCache(const PositionRecord* position);

    bool hasMagic() const { return m_magic == magicNumber; }

private:
    std::int32_t m_magic = 0;
    DocInfoRecord m_docInfo;
    BlockRecord m_cache;
    std::int32_t m_blockCounter = 0;
    char m_typeName[40];
    std::int32_t m_typeNumber = 0;
    PositionRecord m_position;
    AuxTables* m_auxTables;
    AuxTables m_aux;
};

}  // namespace FileParsers

// The handle callbacks of the viewer-info record. Each does nothing for a
// null handle, a handle that is not a live object of this library, or one
// whose magic is gone.
void viewerDestroy(void* handle);
void viewerRead(void* handle, BlockRecord* block);
void viewerSeek(void* handle, const PositionRecord* position);
void viewerGetInfo(void* handle, DocInfoRecord* info);
