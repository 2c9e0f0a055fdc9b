// The library's entry point and the callbacks it hands the engine besides
// the handle callbacks of CFileParserBase.h.
#pragma once

#include <cstdint>

#include "engine/DocumentOutcomeRecord.h"
#include "engine/HostRecords.h"
#include "platform/Platform.h"

// Describes viewer 0, the only one: 0, or -1 (record untouched) for an
// index above 0.
extern "C" OSV_EXPORT std::int32_t oslMakeViewerInfo(std::int32_t viewerIndex, ViewerInfo* info);

// How a document went (DocumentOutcomeRecord.h): the handle's outcome so
// far, or for a null handle the calling thread's last makeViewer that
// returned null.
extern "C" OSV_EXPORT std::int32_t osvDocumentOutcome(void* handle, DocumentOutcomeRecord* record,
                                                      std::uint32_t size);

// Opens a document: a handle, or null on an unsupported platform, for a
// document that cannot be opened, and for any exception while opening.
void* makeViewer(const ViewerRequest* request);

// The record's first 8 bytes: the engine's line function, or null to stop
// handing it lines.
void viewerSetDebugLog(const void* record);
