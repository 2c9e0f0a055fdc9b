// The handles this library has handed out and not yet destroyed. A callback
// looks its handle up here before reading anything through it, so that a
// destroyed or foreign handle is never dereferenced.
#pragma once

namespace FileParsers {

class CFileParserBase;

// Allocation failure throws std::bad_alloc.
void addLiveHandle(CFileParserBase* parser);
// The object, or null when handle is not live.
CFileParserBase* findLiveHandle(void* handle);
// The object, no longer live, or null when handle was not live.
CFileParserBase* takeLiveHandle(void* handle);

}  // namespace FileParsers
