// The file parser object of this plug-in: documents of type 265, "IFilter",
// converted by the IFilter registered for the file.
#pragma once

#include "converter/CFilterConverter.h"
#include "diag/DocumentOutcome.h"
#include "engine/HostRecords.h"
#include "plugin/CFileParserUsingConverter.h"

namespace FileParsers {

inline constexpr char TypeName[] = "IFilter";

using CFilterFileParser = CFileParserUsingConverter<CFilterConverter, TypeName, 265, 265>;

// Opens the document of request: the handle, or null when it cannot be
// opened, with the document's outcome in the calling thread's current
// outcome record (DocumentOutcome.h). Allocation failure throws
// std::bad_alloc.
void* makeViewerImp(const ViewerRequest* request);

// The outcome of the calling thread's last makeViewer that returned null.
DDocumentOutcome& declinedOutcome();

// The outcome of a live handle with its magic, or null.
const DDocumentOutcome* liveOutcome(void* handle);

}  // namespace FileParsers
