#include "support/ViewedDocument.h"

#include <cstring>

#include "plugin/CFileParserBase.h"
#include "plugin/FilterFileParser.h"
#include "plugin/PluginEntry.h"
#include "support/FakeEngineStream.h"

ViewedDocument viewDocument(const std::string& path, std::int32_t outputFormat)
{
    FakeEngineStream stream("");
    stream.record().fileName = path.c_str();
    ViewerRequest request;
    std::memset(&request, 0, sizeof request);
    request.input = &stream.record();
    request.outputFormat = outputFormat;
    ViewedDocument viewed;
    void* handle = makeViewer(&request);
    viewed.opened = handle != nullptr;
    if (handle == nullptr) {
        viewed.outcome = FileParsers::declinedOutcome();
        return viewed;
    }
    viewed.outcome =
        static_cast<FileParsers::CFilterFileParser*>(static_cast<FileParsers::CFileParserBase*>(handle))
            ->outcome();
    for (;;) {
        char buffer[4096];
        BlockRecord block;
        std::memset(&block, 0, sizeof block);
        block.capacity = sizeof buffer;
        block.buffer = buffer;
        viewerRead(handle, &block);
        if (block.count <= 0) break;
        viewed.text.append(buffer, static_cast<std::size_t>(block.count));
    }
    viewerDestroy(handle);
    return viewed;
}
