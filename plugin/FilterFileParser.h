// The file parser object of this plug-in: documents of type 265, "IFilter",
// converted by the IFilter registered for the file.
#pragma once

#include "converter/CFilterConverter.h"
#include "engine/HostRecords.h"
#include "plugin/CFileParserUsingConverter.h"

namespace FileParsers {

inline constexpr char TypeName[] = "IFilter";

using CFilterFileParser = CFileParserUsingConverter<CFilterConverter, TypeName, 265, 265>;

// Opens the document of request: the handle, or null when it cannot be
// opened. Allocation failure throws std::bad_alloc.
void* makeViewerImp(const ViewerRequest* request);

}  // namespace FileParsers
