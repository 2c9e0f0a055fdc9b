// How one document went, as the library's export osvDocumentOutcome hands it
// to its caller: a record of fixed layout (little-endian, texts 8-bit UTF-8
// and NUL-terminated in fields of fixed size). Versioned by its size: the
// library fills as many bytes as the caller offers, up to its own layout,
// and the size field says how long that layout is, so a field that lies
// beyond it counts as absent.
#pragma once

#include <cstddef>
#include <cstdint>

// The statuses, weakest first: a document's status is the worst end it met.
enum class DocumentOutcomeStatus : std::uint32_t {
    // The whole text.
    converted = 0,
    // No filter takes the document, or the system has no indexing library.
    noFilter = 1,
    // The filter was found and refused the document, its host could not
    // start or broke the protocol, or the output was lost.
    failed = 2,
    // A bound of the document's own (time, output) stopped it: the text so far.
    stopped = 3,
    // A call into the filter faulted, or its host ended: the text so far.
    crashed = 4,
    // A call into a filter host passed its deadline: the text so far.
    timedOut = 5,
};

struct DocumentOutcomeRecord {
    // The layout below, version 1.
    static constexpr std::uint32_t completeSize = 368;

    // The size of the layout the library knows (completeSize for version 1).
    std::uint32_t size;
    // A DocumentOutcomeStatus.
    std::uint32_t status;
    // The HRESULT behind the status, 0 (S_OK) when none.
    std::int32_t result;
    std::uint8_t reserved12[4];
    // The filter call it happened in ("GetChunk", "LoadIFilter"), or empty.
    char call[32];
    // The fault's name ("SIGSEGV"), or empty.
    char fault[64];
    // One line of UTF-8 without control characters, empty for a converted document.
    char reason[256];
};

// handle: a document handle of makeViewer, or null for the calling thread's
// last makeViewer that returned null. Fills min(size, completeSize) bytes of
// record; 0, or -1 (record untouched) for a null record, a size below 12, a
// handle that is not live, or a null handle on a thread whose makeViewer has
// returned no null yet.
typedef std::int32_t (*DocumentOutcomeFunction)(void* handle, DocumentOutcomeRecord* record,
                                                std::uint32_t size);

static_assert(sizeof(DocumentOutcomeRecord) == 368, "DocumentOutcomeRecord is 368 bytes");
static_assert(offsetof(DocumentOutcomeRecord, status) == 4, "layout");
static_assert(offsetof(DocumentOutcomeRecord, result) == 8, "layout");
static_assert(offsetof(DocumentOutcomeRecord, call) == 16, "layout");
static_assert(offsetof(DocumentOutcomeRecord, fault) == 48, "layout");
static_assert(offsetof(DocumentOutcomeRecord, reason) == 112, "layout");
