/*
 * Opens a document and registers its parser as a live handle, which the handle callbacks look up.
 */
#include "plugin/FilterFileParser.h"

#include <memory>

#include "diag/Logging.h"
#include "plugin/LiveHandles.h"

namespace FileParsers {

template class CFileParserUsingConverter<CFilterConverter, TypeName, 265, 265>;

void* makeViewerImp(const ViewerRequest* request)
{
    DebugLogScope scope("makeViewerImp", TypeName);
    std::unique_ptr<CFilterFileParser> parser(new CFilterFileParser());
    parser->open(request);
    if (!parser->isOpen()) return nullptr;
    // Registered while unique_ptr still owns the parser, so a throwing insert frees it.
    addLiveHandle(parser.get());
    CFileParserBase* handle = parser.release();
    return handle;
}

}  // namespace FileParsers
