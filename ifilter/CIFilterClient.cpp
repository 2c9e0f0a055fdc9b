#include "ifilter/CIFilterClient.h"

#include <chrono>
#include <cstring>
#include <new>

#include "diag/DocumentOutcome.h"
#include "diag/Logging.h"
#include "diag/ResultCodes.h"
#include "ifilter/AbandonedFilters.h"
#include "ifilter/FilterLoad.h"
#include "ifilter/OlePropertyReader.h"
#include "ifilter/PropertyText.h"
#include "ifilter/QueryLibrary.h"
#include "isolation/CHostFilter.h"
#include "isolation/FilterHostPool.h"
#include "isolation/FilterIsolation.h"
#include "platform/FaultGuard.h"
#include "text/DInlineString.h"
#include "text/DWideString.h"
#include "text/ClearBytes.h"
#include "text/UnitBlocks.h"
#include "text/Utf8Encoder.h"

namespace {

static_assert(CIFilterClient::initFlags == 0x2B2, "IFilter::Init flags");
static_assert(CIFilterClient::emptyPieceBudget == 64, "the line that gives up on a chunk's text says 64");
static_assert(CIFilterClient::emptyPieceBudget == host_protocol::emptyTextPieces,
              "a host reads ahead as the loop reads");

// The storage property set, whose GUID the chunk dump labels.
const GUID storagePropertySet = {
    0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}};

constexpr int loggedUnitsInFull = 64;

// Filters may put any number in the enum fields; read them as numbers.
template <typename Field>
std::uint32_t fieldValue(const Field& field)
{
    static_assert(sizeof(Field) == sizeof(std::uint32_t), "32-bit chunk fields");
    std::uint32_t value;
    std::memcpy(&value, &field, sizeof value);
    return value;
}
constexpr int loggedUnitsEachEnd = 32;

// A load that failed for a filter that was found but could not take the
// document; any other failure of the load means that no filter is
// registered for it.
bool isDocumentError(HRESULT result)
{
    const std::uint32_t code = static_cast<std::uint32_t>(result);
    const std::uint32_t accessDenied = 0x80070005u;
    return (code & 0xFFFFFF00u) == 0x80041700u ||  // FILTER_E_*
           (code & 0xFFFF0000u) == 0x80030000u ||  // STG_E_*: the file itself
           code == accessDenied || result == E_OUTOFMEMORY;
}

// "<call> crashed: <fault>", as the log says it.
void noteCrash(const char* callName, const char* faultName)
{
    DString80 reason;
    reason.append(callName);
    reason.append(" crashed: ");
    reason.append(faultName);
    noteOutcome(OutcomeStatus::crashed, callName, S_OK, faultName, reason.text());
}

// A call into a filter on an apartment thread of its own that passed its deadline.
void noteTimeout(const char* callName)
{
    DString80 reason;
    reason.append(callName);
    reason.append(" timed out");
    noteOutcome(OutcomeStatus::timedOut, callName, S_OK, nullptr, reason.text());
}

// The calling thread's document deadline on the steady clock, for the
// waits on a filter's own thread; none without one.
CallDeadline documentDeadline()
{
    const DDocumentBound* bound = currentDocumentBound();
    if (bound == nullptr || !bound->hasDeadline()) return std::nullopt;
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(bound->millisecondsLeft());
}

// LoadIFilter in a filter host of the process-wide pool, which runs Init
// with the load.
HRESULT WINAPI loadIFilterInHost(LPCWSTR path, IUnknown*, void** filter)
{
    return CHostFilter::load(filterHostPool(), path, CIFilterClient::initFlags, filter);
}

bool isHighSurrogate(WCHAR unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// units has room for a whole block past count: the last units are tested
// as one, its lanes past count masked off.
bool hasNulUnit(const WCHAR* units, ULONG count)
{
    ULONG i = 0;
    for (; count - i >= DUnitBlock::size; i += DUnitBlock::size) {
        if (DUnitBlock(units + i).equal(0).bits() != 0) return true;
    }
    return i < count && (DUnitBlock(units + i).equal(0).bits() & ((1u << (count - i)) - 1)) != 0;
}

void logDeliveredText(const WCHAR* buffer, ULONG count)
{
    if (count <= static_cast<ULONG>(loggedUnitsInFull)) {
        logWide("Text:  ", buffer, nullptr);
    } else {
        DWideString shortened;
        shortened.appendWide(buffer, loggedUnitsEachEnd);
        shortened.appendAnsi("...");
        shortened.appendWide(buffer + count - 33, loggedUnitsEachEnd);
        logWide("Text: ", shortened.text(), nullptr);
    }
    logUInt("Chars: ", count);
}

}  // namespace

CIFilterClient::CIFilterClient() : m_collectedText(1023), m_fileName(1023)
{
    m_chunk = new STAT_CHUNK;
    std::memset(m_chunk, 0, sizeof *m_chunk);
}

CIFilterClient::~CIFilterClient()
{
    releaseFilter();
    delete m_chunk;
}

void CIFilterClient::onText(const char* text, std::int32_t length)
{
    if (text == nullptr || length <= 0) return;
    m_collectedText.append(text, length);
}

void CIFilterClient::onProperty(const char* name, const char* value)
{
    m_collectedText.append("[");
    m_collectedText.append(name);
    m_collectedText.append("]: ");
    m_collectedText.append(value);
    m_collectedText.append("\r\n");
}

void CIFilterClient::onEndOfChapter()
{
    m_collectedText.append("\r\n");
    for (int i = 0; i < 80; ++i) m_collectedText.appendChar('-');
    m_collectedText.append("\r\n");
}

void CIFilterClient::onEndOfParagraph()
{
    m_collectedText.append("\n\n");
}

void CIFilterClient::onEndOfSentence()
{
    const std::int64_t n = m_collectedText.length();
    if (n == 0 || m_collectedText.text()[n - 1] != '\n') m_collectedText.appendChar('\n');
}

void CIFilterClient::onEndOfWord()
{
    const std::int64_t n = m_collectedText.length();
    if (n == 0 || !isBlankChar(m_collectedText.text()[n - 1])) m_collectedText.appendChar(' ');
}

void CIFilterClient::onBeginParse() {}

void CIFilterClient::onEndParse() {}

bool CIFilterClient::open(const char* fileName)
{
    releaseFilter();
    if (fileName == nullptr) fileName = "";
    m_filterFlags = 0;
    DWideString widePath(fileName);
    m_fileName.assign(fileName);
    logText("LoadIFilter", m_fileName.text());
    // In a filter host when filters are isolated, which makes the classes
    // itself; the loop is the same.
    const bool isolated = filtersIsolated();
    const LoadIFilterFunction loadIFilter = isolated ? &loadIFilterInHost : loadIFilterFunction();
    const LPCWSTR path = widePath.text();
    IFilter* loaded = nullptr;
    HRESULT loadResult = E_FAIL;
    m_calls.deadline = documentDeadline();
    loadFilter(loadIFilter, path, !isolated, m_calls, loadResult, loaded);
    if (m_calls.end == DApartmentThread::CallEnd::returned) {
        m_loadResult = loadResult;
        logHResult(m_loadResult, "LoadIFilter returned ", nullptr);
    } else {
        m_loadResult = E_FAIL;
        if (m_calls.end == DApartmentThread::CallEnd::timedOut) {
            logLine("LoadIFilter timed out");
            noteGivenUp("LoadIFilter");
        } else {
            logLine("LoadIFilter crashed");
            noteCrash("LoadIFilter", m_calls.fault.name);
        }
        // Kept: what a call that never returned may still write into.
        abandonFilter(loaded);
        loaded = nullptr;
    }
    if (FAILED(m_loadResult)) {
        logHResult(m_loadResult, "Open", m_fileName.text());
        noteOutcomeResult(isDocumentError(m_loadResult) ? OutcomeStatus::failed : OutcomeStatus::noFilter,
                          "LoadIFilter", m_loadResult, "Open");
        return false;
    }
    m_filter = loaded;
    if (m_filter == nullptr) {
        // A success without a filter is no usable filter.
        m_loadResult = E_FAIL;
        logHResult(m_loadResult, "Open", m_fileName.text());
        noteOutcomeResult(OutcomeStatus::noFilter, "LoadIFilter", m_loadResult, "Open");
        return false;
    }
    IFilter* const filter = m_filter;
    ULONG flags = 0;
    HRESULT result = E_FAIL;
    auto init = [&] { result = filter->Init(initFlags, 0, nullptr, &flags); };
    if (!guardedFilterCall("Init", init)) return false;
    m_filterFlags = flags;
    logUInt("Flags: ", m_filterFlags);
    if (m_filterFlags & IFILTER_FLAGS_OLE_PROPERTIES) logLine("    -> IFILTER_FLAGS_OLE_PROPERTIES");
    if (FAILED(result)) {
        logHResult(result, "IFilter::Init", nullptr);
        noteOutcomeResult(OutcomeStatus::failed, "Init", result, "IFilter::Init");
        return false;
    }
    return true;
}

template <typename Call>
bool CIFilterClient::guardedFilterCall(const char* callName, Call& call)
{
    GuardedFault fault;
    // A filter on an apartment thread of its own faults or hangs there,
    // and its proxy answers here with how the call ended.
    DApartmentThread::CallEnd end = DApartmentThread::CallEnd::faulted;
    if (runGuarded(call, fault)) {
        end = m_calls.end;
        fault = m_calls.fault;
    }
    if (end == DApartmentThread::CallEnd::returned) return true;
    DString80 label;
    label.append(callName);
    if (end == DApartmentThread::CallEnd::timedOut) {
        label.append(" timed out");
        logLine(label.text());
        noteGivenUp(callName);
    } else {
        label.append(" crashed:");
        logText(label.text(), fault.name);
        noteCrash(callName, fault.name);
    }
    abandonFilter(m_filter);
    m_filter = nullptr;
    return false;
}

void CIFilterClient::noteGivenUp(const char* callName)
{
    DDocumentBound* const bound = currentDocumentBound();
    if (bound != nullptr && bound->deadlineReached()) {
        bound->expire();
        boundPassed(bound, m_output, callName);
        return;
    }
    noteTimeout(callName);
}

void CIFilterClient::releaseFilter()
{
    if (m_filter == nullptr) return;
    logLine("Releasing IFilter...");
    IFilter* const filter = m_filter;
    auto release = [filter] { filter->Release(); };
    if (!guardedFilterCall("Release", release)) return;
    logLine("Releasing IFilter...Done");
    m_filter = nullptr;
}

bool CIFilterClient::parse()
{
    DebugLogScope scope("CIFilterClient::parse");
    onBeginParse();
    if (m_filter == nullptr) return true;
    m_bound = currentDocumentBound();
    DDocumentBound* const bound = m_bound;
    const CWriter* const output = m_output;
    if (m_filterFlags & IFILTER_FLAGS_OLE_PROPERTIES) GetOleProperties();
    int errors = 0;
    int unavailable = 0;
    // Until the end of the chunks, a fault that abandoned the filter, or the
    // document's bound.
    while (m_filter != nullptr && !boundPassed(bound, output, "GetChunk")) {
        logLine("Calling GetChunk...");
        IFilter* const filter = m_filter;
        STAT_CHUNK* const chunk = m_chunk;
        HRESULT result = E_FAIL;
        auto getChunk = [&] { result = filter->GetChunk(chunk); };
        if (!guardedFilterCall("GetChunk", getChunk)) break;
        logInt("GetChunk returned", result);
        if (isLogEnabled()) logChunk(m_chunk);
        if (FAILED(result)) {
            logHResult(result, "IFilter::GetChunk", nullptr);
            if (result == FILTER_E_END_OF_CHUNKS || result == E_FAIL) break;
            if (result == FILTER_E_EMBEDDING_UNAVAILABLE || result == FILTER_E_LINK_UNAVAILABLE) {
                if (++unavailable > unavailableBudget) {
                    logLine("Giving up -- too many unavailable embeddings or links");
                    break;
                }
                continue;
            }
            if (++errors > chunkErrorBudget) {
                logLine("Giving up -- too many errors");
                break;
            }
            continue;
        }
        unavailable = 0;
        switch (fieldValue(m_chunk->breakType)) {
        case CHUNK_EOW: onEndOfWord(); break;
        case CHUNK_EOS: onEndOfSentence(); break;
        case CHUNK_EOP: onEndOfParagraph(); break;
        case CHUNK_EOC: onEndOfChapter(); break;
        default: break;
        }
        const std::uint32_t chunkFlags = fieldValue(m_chunk->flags);
        if (chunkFlags & CHUNK_TEXT) {
            readChunkText();
        } else if (chunkFlags & CHUNK_VALUE) {
            readChunkValue();
        }
    }
    m_bound = nullptr;
    return true;
}

void CIFilterClient::readChunkText()
{
    // The filter's buffer, after one unit for a high surrogate held back
    // from the piece before; a piece with NUL units is copied without them.
    WCHAR storage[1 + textBufferUnits];
    WCHAR* const buffer = storage + 1;
    WCHAR piece[textUnitsOffered + 2];
    bool holding = false;
    WCHAR held = 0;
    // On the stack: a conversion of a whole piece never needs the heap.
    DInlineString<5 * (textUnitsOffered + 1) + 16> utf8;
    int emptyPieces = 0;
    DDocumentBound* const bound = m_bound;
    const CWriter* const output = m_output;
    while (!boundPassed(bound, output, "GetText")) {
        // What the filter does not write of the units offered reads as NUL,
        // and so does the unit after them. Only the log reads further.
        // The units offered are 2 KiB, which the C library clears with
        // vector stores; two bytes more would cost it twice the time.
        if (isLogEnabled()) {
            clearBytes(buffer, textBufferUnits * sizeof(WCHAR));
        } else {
            clearBytes(buffer, textUnitsOffered * sizeof(WCHAR));
            buffer[textUnitsOffered] = 0;
        }
        ULONG count = textUnitsOffered;
        IFilter* const filter = m_filter;
        HRESULT result = E_FAIL;
        auto getText = [&] { result = filter->GetText(&count, buffer); };
        if (!guardedFilterCall("GetText", getText)) break;
        if (result == FILTER_E_NO_MORE_TEXT) break;
        if (FAILED(result)) {
            logHResult(result, "IFilter::GetText", nullptr);
            break;
        }
        // A filter may claim more than it was offered; never read past that.
        if (count > textUnitsOffered) count = textUnitsOffered;
        emptyPieces = count == 0 ? emptyPieces + 1 : 0;
        const WCHAR* text = buffer;
        int n = static_cast<int>(count);
        if (holding) {
            storage[0] = held;
            text = storage;
            ++n;
        }
        holding = false;
        // NUL units carry no text: drop them wherever they stand. The
        // buffer reaches a block past the units offered.
        static_assert(textBufferUnits >= textUnitsOffered + DUnitBlock::size, "room for the last block");
        if (hasNulUnit(buffer, count)) {
            int kept = 0;
            for (int i = 0; i < n; ++i) {
                if (text[i] != 0) piece[kept++] = text[i];
            }
            text = piece;
            n = kept;
        }
        // A pair split between pieces is joined again with the next piece.
        if (n > 0 && isHighSurrogate(text[n - 1])) {
            held = text[--n];
            holding = true;
        }
        utf8.assignUtf16WithoutNul(text, n);
        onText(utf8.text(), static_cast<std::int32_t>(utf8.length()));
        if (isLogEnabled()) logDeliveredText(buffer, count);
        // Pieces that never come: the chunk gives up, the document goes on.
        if (emptyPieces == emptyPieceBudget) {
            logLine("Giving up on the chunk's text -- no units in 64 pieces");
            break;
        }
    }
    if (holding) {
        // A lone high surrogate as its three-byte form, so that it is not lost.
        char bytes[4];
        utf8.clear();
        utf8.append(bytes, encodeUtf8(held, bytes));
        onText(utf8.text(), static_cast<std::int32_t>(utf8.length()));
    }
}

void CIFilterClient::readChunkValue()
{
    if (boundPassed(m_bound, m_output, "GetValue")) return;
    PROPVARIANT* value = nullptr;
    IFilter* const filter = m_filter;
    HRESULT result = E_FAIL;
    auto getValue = [&] { result = filter->GetValue(&value); };
    if (!guardedFilterCall("GetValue", getValue)) return;
    if (FAILED(result) || value == nullptr) {
        logHResult(result, "IFilter::GetValue", nullptr);
        return;
    }
    DString80 text;
    propVariantText(value, text);
    handleField(text.text());
    PropVariantClear(value);
    CoTaskMemFree(value);
}

void CIFilterClient::handleField(const char* value)
{
    DString80 name;
    const PROPSPEC& property = m_chunk->attribute.psProperty;
    if (property.ulKind == PRSPEC_PROPID) {
        propertyKeyName(m_chunk->attribute.guidPropSet, property.propid, name);
    } else if (property.ulKind == PRSPEC_LPWSTR) {
        name.assignUtf16(property.lpwstr);
    }
    logText("Field:  name= ", name.text());
    logText("        value=", value);
    if (!isBlankText(name.text()) && !isBlankText(value)) onProperty(name.text(), value);
}

void CIFilterClient::GetOleProperties()
{
    DebugLogScope scope("GetOleProperties");
    OlePropertyReader reader;
    if (reader.read(m_fileName.text())) {
        const DStringList& pairs = reader.pairs();
        for (int i = 0; i + 1 < pairs.count(); i += 2) {
            onProperty(pairs.item(i), pairs.item(i + 1));
            logText(pairs.item(i), pairs.item(i + 1));
        }
    } else {
        logText("Unable to open", m_fileName.text());
    }
    reader.release();
}

void logChunk(const STAT_CHUNK* chunk)
{
    if (chunk == nullptr) {
        logLine("Null chunk");
        return;
    }
    const std::uint32_t chunkFlags = fieldValue(chunk->flags);
    DString80 flags;
    flags.appendHex(static_cast<std::int32_t>(chunkFlags));
    if (chunkFlags & CHUNK_TEXT) flags.append(" CHUNK_TEXT");
    if (chunkFlags & CHUNK_VALUE) flags.append(" CHUNK_VALUE");
    if (chunkFlags & CHUNK_FILTER_OWNED_VALUE) flags.append(" CHUNK_FILTER_OWNED_VALUE");
    logLine("Chunk: ");
    logUInt("  Id:             ", chunk->idChunk);
    logText("  Flags:          ", flags.text());
    logInt("  Break type:     ", static_cast<std::int32_t>(fieldValue(chunk->breakType)));
    logUInt("  Locale:         ", chunk->locale);
    logUInt("  idChunkSource:  ", chunk->idChunkSource);
    logUInt("  cwcStartSource: ", chunk->cwcStartSource);
    logUInt("  cwcLenSource:   ", chunk->cwcLenSource);
    const FULLPROPSPEC& attribute = chunk->attribute;
    if (attribute.psProperty.ulKind == PRSPEC_PROPID) {
        logUInt("  PropertyID:     ", attribute.psProperty.propid);
        DString80 guid;
        if (IsEqualGUID(attribute.guidPropSet, storagePropertySet)) guid.append("PSGUID_STORAGE = ");
        appendGuidText(attribute.guidPropSet, guid);
        logText("  guidPropSet:    ", guid.text());
    } else if (attribute.psProperty.ulKind == PRSPEC_LPWSTR) {
        DString80 name;
        name.assignUtf16(attribute.psProperty.lpwstr);
        logText("  PropertyName:   ", name.text());
    }
}
