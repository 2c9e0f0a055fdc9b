#include "plugin/PluginEntry.h"

#include <cstring>

#include "diag/BuildDate.h"
#include "diag/DocumentOutcome.h"
#include "diag/Logging.h"
#include "isolation/DocumentBound.h"
#include "platform/FaultGuard.h"
#include "plugin/CFileParserBase.h"
#include "plugin/FilterFileParser.h"
#include "plugin/PlatformCheck.h"
#include "text/NumberText.h"

namespace {

constexpr std::uint32_t flagsBeforeName = 0x7070;
constexpr std::uint32_t flagsAfterName = 0x408;

}  // namespace

std::int32_t oslMakeViewerInfo(std::int32_t viewerIndex, ViewerInfo* info)
{
    if (viewerIndex > 0 || info == nullptr) return -1;
    info->blockSize = FileParsers::CFileParserBase::cacheCapacity;
    info->destroyFn = &viewerDestroy;
    info->readFn = &viewerRead;
    info->seekFn = &viewerSeek;
    info->infoFn = &viewerGetInfo;
    info->flags |= flagsBeforeName;
    copyText(info->buildStamp, buildStamp(), sizeof info->buildStamp);
    copyText(info->typeName, FileParsers::CFilterFileParser::typeName, sizeof info->typeName);
    info->flags |= flagsAfterName;
    info->makeViewerFn = &makeViewer;
    info->typeId = static_cast<std::uint16_t>(FileParsers::CFilterFileParser::viewerType);
    info->debugLogFn = &viewerSetDebugLog;
    info->typeId32 = FileParsers::CFilterFileParser::viewerType;
    return 0;
}

void* makeViewer(const ViewerRequest* request)
{
    // Anything raised inside, a C++ exception or a fault, gives null: nothing
    // may reach the engine. Faults of a filter are contained closer to it.
    void* handle = nullptr;
    DDocumentOutcome outcome;
    DocumentOutcomeScope scope(&outcome);
    // Ends with makeViewer: a fault skips the ends of the bound's scope inside.
    DocumentBoundScope noBound(nullptr);
    auto open = [&] {
        if (!isQueryDllAvailable()) {
            static const char unsupported[] = "Unsupported platform, returning (query.dll not found)";
            logLine(unsupported);
            noteOutcome(OutcomeStatus::noFilter, nullptr, S_OK, nullptr, unsupported);
            return;
        }
        handle = FileParsers::makeViewerImp(request);
    };
    GuardedFault fault;
    if (!runGuarded(open, fault)) {
        // A fault skipped the ends of the scopes inside.
        setCurrentDocumentOutcome(&outcome);
        static const char unknown[] = "Unknown exception accessing IFilter, returning 0 from makeViewer";
        logLine(unknown);
        noteOutcome(OutcomeStatus::failed, nullptr, S_OK, fault.name, unknown);
        handle = nullptr;
    }
    if (handle == nullptr) FileParsers::declinedOutcome() = outcome;
    return handle;
}

void viewerSetDebugLog(const void* record)
{
    if (record == nullptr) return;
    HostLogCallback callback;
    std::memcpy(&callback, record, sizeof callback);
    setHostLogCallback(callback);
}
