#include "plugin/CFileParserBase.h"

#include <cstring>
#include <new>

#include "io/oslInputStreamReader.h"
#include "plugin/LiveHandles.h"
#include "text/Heap.h"
#include "text/NumberText.h"

namespace FileParsers {

namespace {

constexpr std::int32_t beginCounter = -1;

template <typename T>
T* allocateUncleared(std::size_t count)
{
    void* block = heapAllocate(sizeof(T) * count);
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
}

// The tables in one zeroed block: the three int64 arrays, the entries, the
// buffer, each at its natural alignment; the first array holds the block.
void allocateTables(AuxTables& tables)
{
    constexpr std::size_t arrayBytes = sizeof(std::int64_t) * AuxTables::entryCount;
    constexpr std::size_t entryBytes = sizeof(std::int32_t) * AuxTables::entryCount;
    constexpr std::size_t arraysBytes = 3 * arrayBytes;
    constexpr std::size_t total = arraysBytes + entryBytes + AuxTables::bufferSize;
    char* block = allocateUncleared<char>(total);
    std::memset(block, 0, total);
    for (int i = 0; i < 3; ++i) tables.arrays[i] = reinterpret_cast<std::int64_t*>(block + i * arrayBytes);
    tables.entries = reinterpret_cast<std::int32_t*>(block + arraysBytes);
    tables.buffer = block + arraysBytes + entryBytes;
}

void freeTables(AuxTables& tables)
{
    heapFree(tables.arrays[0]);
    tables.entries = nullptr;
    tables.buffer = nullptr;
    for (std::int64_t*& array : tables.arrays) array = nullptr;
}

// count bytes of from's buffer, at most limit, and the bytes the engine
// keeps with a block; no terminator.
void copyBlock(BlockRecord& to, const BlockRecord& from, std::int32_t limit)
{
    std::int32_t count = from.count < limit ? from.count : limit;
    if (count < 0) count = 0;
    if (count > 0) std::memcpy(to.buffer, from.buffer, static_cast<std::size_t>(count));
    to.count = count;
    std::memcpy(to.opaque, from.opaque, sizeof to.opaque);
    to.progress = from.progress;
}

}  // namespace

CFileParserBase::CFileParserBase() : m_auxTables(&m_aux)
{
// offsetof on a class with a virtual table is conditionally supported; the
// compilers that build this library give the real offsets.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(CFileParserBase, m_magic) == 8, "handle layout");
    static_assert(offsetof(CFileParserBase, m_docInfo) == 16, "handle layout");
    static_assert(offsetof(CFileParserBase, m_cache) == 1648, "handle layout");
    static_assert(offsetof(CFileParserBase, m_blockCounter) == 1696, "handle layout");
    static_assert(offsetof(CFileParserBase, m_typeName) == 1700, "handle layout");
    static_assert(offsetof(CFileParserBase, m_typeNumber) == 1740, "handle layout");
    static_assert(offsetof(CFileParserBase, m_position) == 1744, "handle layout");
    static_assert(offsetof(CFileParserBase, m_auxTables) == 1768, "handle layout");
    static_assert(offsetof(CFileParserBase, m_aux) == 1776, "handle layout");
    static_assert(sizeof(CFileParserBase) == 1896, "handle layout");
#pragma GCC diagnostic pop

    std::memset(&m_docInfo, 0, sizeof m_docInfo);
    m_docInfo.sizeField = DocInfoRecord::completeSize;
    std::memset(&m_cache, 0, sizeof m_cache);
    std::memset(m_typeName, 0, sizeof m_typeName);
    std::memset(&m_position, 0, sizeof m_position);
    std::memset(&m_aux, 0, sizeof m_aux);
    m_aux.sizeField = sizeof(AuxTables);
    m_aux.bufferBytes = AuxTables::bufferSize;
    m_aux.entriesPerArray = AuxTables::entryCount;
    allocateTables(m_aux);
}

CFileParserBase::~CFileParserBase()
{
    heapFree(m_cache.buffer);
    m_cache.buffer = nullptr;
    m_magic = 0;
    freeTables(m_aux);
}

void CFileParserBase::getDocInfo(DocInfoRecord* out)
{
    versionedCopy(out, &m_docInfo, offsetof(DocInfoRecord, sizeField), DocInfoRecord::defaultSize);
}

void CFileParserBase::begin(const InputStreamRecord* input, const char* typeName, std::int32_t typeNumber)
{
    m_magic = magicNumber;
    m_blockCounter = beginCounter;
    // Only the bytes of a cached block are ever read: no need to clear it.
    if (m_cache.buffer == nullptr) m_cache.buffer = allocateUncleared<char>(cacheCapacity);
    m_cache.capacity = cacheCapacity;
    m_cache.count = 0;
    copyText(m_typeName, typeName, sizeof m_typeName);
    m_typeNumber = typeNumber;

    oslInputStreamReader reader;
    reader.attach(input);
    reader.describe(&m_docInfo);
    m_docInfo.typeNumber = static_cast<std::uint16_t>(typeNumber);
    copyText(m_docInfo.typeName, typeName, sizeof m_docInfo.typeName);
}

void CFileParserBase::readThroughCache(BlockRecord* block)
{
    if (m_blockCounter == beginCounter && m_cache.count > 0) {
        copyBlock(*block, m_cache, block->capacity);
    } else {
        readBlock(block);
        if (m_blockCounter == beginCounter) copyBlock(m_cache, *block, cacheCapacity);
    }
    ++m_blockCounter;
}

void CFileParserBase::seekThroughCache(const PositionRecord* position)
{
    // At most one block since the start: the kept block replays it, or, when
    // nothing was delivered, the output is still at the start and closing it
    // would lose the whole text.
    const bool served = m_position.words[0] == 0 && position->words[0] == 0 && m_blockCounter <= 0;
    m_blockCounter = beginCounter;
    m_position = *position;
    if (!served) {
        m_cache.count = 0;
        seek(position);
    }
}

}  // namespace FileParsers

using FileParsers::CFileParserBase;

namespace {

CFileParserBase* usableHandle(void* handle)
{
    CFileParserBase* parser = FileParsers::findLiveHandle(handle);
    return parser != nullptr && parser->hasMagic() ? parser : nullptr;
}

}  // namespace

void viewerDestroy(void* handle)
{
    if (usableHandle(handle) == nullptr) return;
    delete FileParsers::takeLiveHandle(handle);
}

void viewerRead(void* handle, BlockRecord* block)
{
    CFileParserBase* parser = usableHandle(handle);
    if (parser != nullptr && block != nullptr) parser->readThroughCache(block);
}

void viewerSeek(void* handle, const PositionRecord* position)
{
    CFileParserBase* parser = usableHandle(handle);
    if (parser != nullptr && position != nullptr) parser->seekThroughCache(position);
}

void viewerGetInfo(void* handle, DocInfoRecord* info)
{
    CFileParserBase* parser = usableHandle(handle);
    if (parser != nullptr) parser->getDocInfo(info);
}
