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

// The reply to one block request.
struct BlockRecord {
    std::int32_t count;
    std::int32_t capacity;
    char* buffer;
    std::uint8_t opaque[24];
    std::int32_t progress;
    std::uint8_t reserved44[4];
};

// A repositioning request; only the first word is read (0: the start).
struct PositionRecord {
    std::int32_t words[6];
};

// What the engine hands makeViewer for one document.
struct ViewerRequest {
    std::uint8_t reserved0[8];
    const InputStreamRecord* input;
    std::uint8_t reserved16[8];
    std::int64_t requestData;
    std::int32_t requestValue;
    std::uint8_t reserved36[4];
    std::int32_t outputFormat;
    std::uint8_t reserved44[4];
    const OptionsRecord* options;
};

// The callbacks of the viewer-info record (C calling convention).
typedef void* (*MakeViewerCallback)(const ViewerRequest* request);
typedef void (*ViewerDestroyCallback)(void* handle);
typedef void (*ViewerReadCallback)(void* handle, BlockRecord* block);
typedef void (*ViewerSeekCallback)(void* handle, const PositionRecord* position);
typedef void (*ViewerInfoCallback)(void* handle, DocInfoRecord* info);
// The record's first 8 bytes hold the engine's line function, or null.
typedef void (*ViewerSetDebugLogCallback)(const void* record);

// The plug-in's self-description, filled by oslMakeViewerInfo. The engine's
// record may be longer; bytes not named here are never touched.
struct ViewerInfo {
    std::uint8_t engine0[4];
    char typeName[40];
    std::uint16_t typeId;
    char buildStamp[40];
    std::uint8_t reserved86[38];
    std::int32_t blockSize;
    std::uint8_t reserved128[32];
    ViewerDestroyCallback destroyFn;
    ViewerReadCallback readFn;
    ViewerSeekCallback seekFn;
    ViewerInfoCallback infoFn;
    std::uint32_t flags;
    std::uint8_t reserved196[76];
    ViewerSetDebugLogCallback debugLogFn;
    MakeViewerCallback makeViewerFn;
    std::uint8_t reserved288[8];
    std::int32_t typeId32;
    std::uint8_t reserved300[4];
};

typedef std::int32_t (*MakeViewerInfoFunction)(std::int32_t viewerIndex, ViewerInfo* info);

// Copies min(destination size, source size) bytes of a record whose 32-bit
// size field lies at sizeOffset; a size field of 0 stands for defaultSize.
// The destination keeps its own size field.
void versionedCopy(void* destination, const void* source, std::size_t sizeOffset, std::int32_t defaultSize);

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

static_assert(sizeof(BlockRecord) == 48, "BlockRecord is 48 bytes");
static_assert(offsetof(BlockRecord, buffer) == 8, "layout");
static_assert(offsetof(BlockRecord, opaque) == 16, "layout");
static_assert(offsetof(BlockRecord, progress) == 40, "layout");

static_assert(sizeof(PositionRecord) == 24, "PositionRecord is 24 bytes");

static_assert(offsetof(ViewerRequest, input) == 8, "layout");
static_assert(offsetof(ViewerRequest, requestData) == 24, "layout");
static_assert(offsetof(ViewerRequest, requestValue) == 32, "layout");
static_assert(offsetof(ViewerRequest, outputFormat) == 40, "layout");
static_assert(offsetof(ViewerRequest, options) == 48, "layout");

static_assert(offsetof(ViewerInfo, typeName) == 4, "layout");
static_assert(offsetof(ViewerInfo, typeId) == 44, "layout");
static_assert(offsetof(ViewerInfo, buildStamp) == 46, "layout");
static_assert(offsetof(ViewerInfo, blockSize) == 124, "layout");
static_assert(offsetof(ViewerInfo, destroyFn) == 160, "layout");
static_assert(offsetof(ViewerInfo, readFn) == 168, "layout");
static_assert(offsetof(ViewerInfo, seekFn) == 176, "layout");
static_assert(offsetof(ViewerInfo, infoFn) == 184, "layout");
static_assert(offsetof(ViewerInfo, flags) == 192, "layout");
static_assert(offsetof(ViewerInfo, debugLogFn) == 272, "layout");
static_assert(offsetof(ViewerInfo, makeViewerFn) == 280, "layout");
static_assert(offsetof(ViewerInfo, typeId32) == 296, "layout");
