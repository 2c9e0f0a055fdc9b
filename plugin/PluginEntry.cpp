#include "plugin/PluginEntry.h"

#include <cstddef>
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

// The record's texts have the room of the library's own: nothing is cut twice.
static_assert(sizeof(DocumentOutcomeRecord::call) == DDocumentOutcome::callBytes, "call");
static_assert(sizeof(DocumentOutcomeRecord::fault) == DDocumentOutcome::faultBytes, "fault");
static_assert(sizeof(DocumentOutcomeRecord::reason) == DDocumentOutcome::reasonBytes, "reason");

DocumentOutcomeStatus recordStatus(OutcomeStatus status)
{
    switch (status) {
    case OutcomeStatus::converted: return DocumentOutcomeStatus::converted;
    case OutcomeStatus::noFilter: return DocumentOutcomeStatus::noFilter;
    case OutcomeStatus::failed: return DocumentOutcomeStatus::failed;
    case OutcomeStatus::stopped: return DocumentOutcomeStatus::stopped;
    case OutcomeStatus::crashed: return DocumentOutcomeStatus::crashed;
    case OutcomeStatus::timedOut: return DocumentOutcomeStatus::timedOut;
    }
    return DocumentOutcomeStatus::failed;
}

}  // namespace

std::int32_t oslMakeViewerInfo(std::int32_t viewerIndex, ViewerInfo* info)
{
    // A negative index is served like 0.
    if (viewerIndex > 0 || info == nullptr) return -1;
    info->blockSize = FileParsers::CFileParserBase::cacheCapacity;
    info->destroyFn = &viewerDestroy;
    info->readFn = &viewerRead;
    info->seekFn = &viewerSeek;
    info->infoFn = &viewerGetInfo;
    // Both flag sets are ORed in, so bits already in the record stay; a field that was 0 ends as
    // 0x7478.
    info->flags |= flagsBeforeName;
    copyText(info->buildStamp, buildStamp(), sizeof info->buildStamp);
    copyText(info->typeName, FileParsers::CFilterFileParser::typeName, sizeof info->typeName);
    info->flags |= flagsAfterName;
    info->makeViewerFn = &makeViewer;
    // 265 fits in 16 bits, so typeId and typeId32 carry the same number.
    info->typeId = static_cast<std::uint16_t>(FileParsers::CFilterFileParser::viewerType);
    info->debugLogFn = &viewerSetDebugLog;
    info->typeId32 = FileParsers::CFilterFileParser::viewerType;
    return 0;
}

std::int32_t osvDocumentOutcome(void* handle, DocumentOutcomeRecord* record, std::uint32_t size)
{
    // Up to the result: a record too short for it tells nothing.
    constexpr std::uint32_t leastSize = offsetof(DocumentOutcomeRecord, result) + sizeof(std::int32_t);
    if (record == nullptr || size < leastSize) return -1;
    const DDocumentOutcome* outcome = nullptr;
    if (handle != nullptr) {
        outcome = FileParsers::liveOutcome(handle);
    } else {
        // A declined document always has a status of its own: converted
        // means that no makeViewer of this thread has returned null yet.
        const DDocumentOutcome& declined = FileParsers::declinedOutcome();
        if (declined.status() != OutcomeStatus::converted) outcome = &declined;
    }
    if (outcome == nullptr) return -1;
    DocumentOutcomeRecord filled;
    std::memset(&filled, 0, sizeof filled);
    filled.size = DocumentOutcomeRecord::completeSize;
    filled.status = static_cast<std::uint32_t>(recordStatus(outcome->status()));
    filled.result = static_cast<std::int32_t>(outcome->result());
    copyText(filled.call, outcome->call(), sizeof filled.call);
    copyText(filled.fault, outcome->fault(), sizeof filled.fault);
    copyText(filled.reason, outcome->reason(), sizeof filled.reason);
    std::memcpy(record, &filled, size < sizeof filled ? size : sizeof filled);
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
