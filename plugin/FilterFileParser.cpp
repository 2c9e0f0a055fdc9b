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
    if (!parser->isOpen()) {
        if (DDocumentOutcome* caller = currentDocumentOutcome()) *caller = parser->outcome();
        return nullptr;
    }
    addLiveHandle(parser.get());
    CFileParserBase* handle = parser.release();
    return handle;
}

const DDocumentOutcome* liveOutcome(void* handle)
{
    // Every live handle is one of these: makeViewerImp adds no other.
    CFileParserBase* parser = findLiveHandle(handle);
    if (parser == nullptr || !parser->hasMagic()) return nullptr;
    return &static_cast<CFilterFileParser*>(parser)->outcome();
}

DDocumentOutcome& declinedOutcome()
{
    thread_local DDocumentOutcome outcome;
    return outcome;
}

}  // namespace FileParsers
