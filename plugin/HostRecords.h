// The engine's per-document records, byte for byte as the engine lays them
// out (little-endian, 8-byte pointers), and the versioned copy of the records
// that carry their own size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/FileDateTime.h"

typedef void (*StreamSeekCallback)(void* userData, std::int32_t position);
typedef std::int32_t (*StreamReadCallback)(void* userData, void* buffer, std::int32_t count);
typedef void (*StreamCloseCallback)(void* userData);
typedef std::int32_t (*StreamProgressCallback)(void* userData, std::int32_t scale);
typedef void (*StreamSeek64Callback)(void* userData, std::int64_t position);

struct InputStreamRecord {
    static constexpr std::int32_t defaultSize = 74;
    static constexpr std::int32_t completeSize = 216;

    const char* fileName;
    const char* temporaryName;
    std::int32_t size32;
    FileDateTime firstTime;
    std::uint8_t reserved27;
    FileDateTime secondTime;
    std::uint8_t reserved35[5];
    void* userData;
    StreamSeekCallback seek;
    StreamReadCallback read;
    StreamCloseCallback close;
    const char* secondName;
    std::uint8_t reserved80[12];
    std::int32_t sizeField;
    std::uint8_t reserved96[24];
    std::uint32_t flags;
    std::uint8_t reserved124[12];
    StreamProgressCallback progress;
    std::uint8_t reserved144[8];
    std::int64_t size64;
    StreamSeek64Callback seek64;
    std::uint8_t reserved168[48];
};

struct DocInfoRecord {
    static constexpr std::int32_t defaultSize = 1622;
    static constexpr std::int32_t completeSize = 1632;

    char fileName[512];
    char secondName[512];
    std::int32_t size32;
    FileDateTime firstTime;
    std::uint8_t reserved1035;
    FileDateTime secondTime;
    std::uint8_t reserved1043;
    std::uint8_t zero1044;
    std::uint8_t reserved1045[511];
    std::uint16_t typeNumber;
    std::uint8_t reserved1558[2];
    char typeName[40];
    std::uint32_t flags;
    std::int32_t sizeField;
    std::int64_t size64;
    std::uint8_t reserved1616[16];
};

// The engine's options: 7000 bytes whose first word is the size field.
struct OptionsRecord {
    static constexpr std::int32_t defaultSize = 7000;

    std::int32_t sizeField;
    std::uint8_t body[6996];
};

// Copies min(destination size, source size) bytes of a record whose 32-bit
// size field lies at sizeOffset; a size field of 0 stands for defaultSize.
// The destination keeps its own size field.
void versionedCopy(void* destination, const void* source, std::size_t sizeOffset,
                   std::int32_t defaultSize);

// The bytes a versioned copy takes from a record: its size, 0 meaning the default.
std::int32_t versionedSize(const void* record, std::size_t sizeOffset, std::int32_t defaultSize);

static_assert(sizeof(InputStreamRecord) == 216, "InputStreamRecord is 216 bytes");
static_assert(offsetof(InputStreamRecord, temporaryName) == 8, "layout");
static_assert(offsetof(InputStreamRecord, size32) == 16, "layout");
static_assert(offsetof(InputStreamRecord, firstTime) == 20, "layout");
static_assert(offsetof(InputStreamRecord, secondTime) == 28, "layout");
static_assert(offsetof(InputStreamRecord, userData) == 40, "layout");
static_assert(offsetof(InputStreamRecord, seek) == 48, "layout");
static_assert(offsetof(InputStreamRecord, read) == 56, "layout");
static_assert(offsetof(InputStreamRecord, close) == 64, "layout");
static_assert(offsetof(InputStreamRecord, secondName) == 72, "layout");
static_assert(offsetof(InputStreamRecord, sizeField) == 92, "layout");
static_assert(offsetof(InputStreamRecord, flags) == 120, "layout");
static_assert(offsetof(InputStreamRecord, progress) == 136, "layout");
static_assert(offsetof(InputStreamRecord, size64) == 152, "layout");
static_assert(offsetof(InputStreamRecord, seek64) == 160, "layout");

static_assert(sizeof(OptionsRecord) == 7000, "OptionsRecord is 7000 bytes");

static_assert(sizeof(DocInfoRecord) == 1632, "DocInfoRecord is 1632 bytes");
static_assert(offsetof(DocInfoRecord, secondName) == 512, "layout");
static_assert(offsetof(DocInfoRecord, size32) == 1024, "layout");
static_assert(offsetof(DocInfoRecord, firstTime) == 1028, "layout");
static_assert(offsetof(DocInfoRecord, secondTime) == 1036, "layout");
static_assert(offsetof(DocInfoRecord, zero1044) == 1044, "layout");
static_assert(offsetof(DocInfoRecord, typeNumber) == 1556, "layout");
static_assert(offsetof(DocInfoRecord, typeName) == 1560, "layout");
static_assert(offsetof(DocInfoRecord, flags) == 1600, "layout");
static_assert(offsetof(DocInfoRecord, sizeField) == 1604, "layout");
static_assert(offsetof(DocInfoRecord, size64) == 1608, "layout");
