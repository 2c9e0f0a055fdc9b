#include "CPlainTextFilter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "FilesCommon.h"
#include "text/TextKernels.h"
#include "text/Utf8Sequences.h"

namespace {

// The storage property set and its contents property, as text chunks carry.
const GUID storagePropertySet = {
    0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}};
constexpr PROPID contentsPropertyId = 19;

constexpr WCHAR lineFeed = 0x0A;
constexpr WCHAR carriageReturn = 0x0D;
constexpr WCHAR replacementCharacter = 0xFFFD;

bool isHighSurrogate(WCHAR unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

// Opens first and then asks fstat about the descriptor, so the file checked is the file read.
// Anything but a regular file is refused as access denied; of the open errors only EACCES is told
// apart, the rest count as not found.
HRESULT CPlainTextFilter::create(LPCWSTR path, IFilter** filter)
{
    *filter = nullptr;
    const std::string name = posix_files::posixPath(path);
    const int descriptor = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return errno == EACCES ? STG_E_ACCESSDENIED : STG_E_FILENOTFOUND;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return STG_E_ACCESSDENIED;
    }
    // Once constructed, the object owns the descriptor and closes it in its destructor; until then
    // each failure path here has to close it.
    CPlainTextFilter* created =
        new (std::nothrow) CPlainTextFilter(descriptor, static_cast<std::uint64_t>(status.st_size));
    if (created == nullptr) {
        close(descriptor);
        return E_OUTOFMEMORY;
    }
    *filter = created;
    return S_OK;
}

CPlainTextFilter::CPlainTextFilter(int descriptor, std::uint64_t sizeAtOpen)
    : m_descriptor(descriptor), m_sizeAtOpen(sizeAtOpen)
{
}

CPlainTextFilter::~CPlainTextFilter()
{
    close(m_descriptor);
}

HRESULT CPlainTextFilter::Init(ULONG, ULONG cAttributes, const FULLPROPSPEC* aAttributes, ULONG* pFlags)
{
    if (cAttributes > 0 && aAttributes == nullptr) return E_INVALIDARG;
    if (pFlags != nullptr) *pFlags = 0;
    return S_OK;
}

// At least `wanted` bytes from m_begin unless the file ends first.
bool CPlainTextFilter::ensureBytes(std::size_t wanted)
{
    // True does not promise the wanted count: near the end of the file fewer bytes may remain, so
    // callers compare m_end - m_begin themselves.
    if (m_end - m_begin >= wanted) return true;
    if (m_endOfFile) return m_end > m_begin;
    // The unread rest moves to the front to make room, so a pointer into m_bytes taken before this
    // call no longer fits afterwards.
    std::memmove(m_bytes, m_bytes + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
    while (m_end < wanted && !m_endOfFile) {
        const std::size_t asked = blockSize + 8 - m_end;
        const ssize_t got = read(m_descriptor, m_bytes + m_end, asked);
        if (got < 0 && errno == EINTR) continue;
        // A read error also ends the file for the decoding stages; m_readFailed is what lets
        // GetChunk and GetText tell it from a real end.
        if (got < 0) m_readFailed = true;
        if (got <= 0) {
            m_endOfFile = true;
            break;
        }
        m_end += static_cast<std::size_t>(got);
        m_bytesRead += static_cast<std::uint64_t>(got);
        // A short read that brings the total to the size seen at open is taken as the end, which
        // saves one more read that would return 0. Any other short read just goes round again.
        if (static_cast<std::size_t>(got) < asked && m_bytesRead == m_sizeAtOpen) m_endOfFile = true;
    }
    return m_end > m_begin;
}

void CPlainTextFilter::detectByteOrderMark()
{
    // The result can be ignored, as the tests below check how many bytes there are; a file of one
    // or two bytes is fine.
    ensureBytes(3);
    const std::size_t have = m_end - m_begin;
    const unsigned char* b = m_bytes + m_begin;
    if (have >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        m_begin += 3;
    } else if (have >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        m_encoding = utf16LittleEndian;
        m_begin += 2;
    } else if (have >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        m_encoding = utf16BigEndian;
        m_begin += 2;
    }
}

// The next character of the file as one or two units; 0 at its end.
int CPlainTextFilter::decodeCharacter(WCHAR* units)
{
    if (m_encoding != utf8) {
        if (!ensureBytes(2)) return 0;
        const unsigned char* b = m_bytes + m_begin;
        if (m_end - m_begin < 2) {
            // An odd byte at the end: not a unit, but not dropped unseen.
            m_begin += 1;
            units[0] = replacementCharacter;
            return 1;
        }
        units[0] = m_encoding == utf16LittleEndian ? static_cast<WCHAR>(b[0] | (b[1] << 8))
                                                   : static_cast<WCHAR>((b[0] << 8) | b[1]);
        m_begin += 2;
        return 1;
    }
    if (!ensureBytes(4)) return 0;
    const unsigned char* b = m_bytes + m_begin;
    const std::size_t have = m_end - m_begin;
    const unsigned char lead = b[0];
    const int length = lead < 0x80 ? 1 : wellFormedSequenceLength(b, have);
    if (length == 0) {
        // Not UTF-8: the byte is a Windows-1252 character.
        MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(b), 1, units, 1);
        m_begin += 1;
        return 1;
    }
    m_begin += static_cast<std::size_t>(length);
    const std::uint32_t code = length == 1   ? lead
                               : length == 2 ? utf8Of2(b)
                               : length == 3 ? utf8Of3(b)
                                             : utf8Of4(b);
    if (code < 0x10000) {
        units[0] = static_cast<WCHAR>(code);
        return 1;
    }
    units[0] = highSurrogateOf(code);
    units[1] = lowSurrogateOf(code);
    return 2;
}

// The next character with CR LF and CR turned into LF.
int CPlainTextFilter::nextCharacter(WCHAR* units)
{
    int count;
    if (m_aheadCount > 0) {
        count = m_aheadCount;
        units[0] = m_ahead[0];
        units[1] = m_ahead[1];
        m_aheadCount = 0;
    } else {
        count = decodeCharacter(units);
    }
    // A pair or the end of the file passes through unchanged; only a single CR needs a look at
    // what follows.
    if (count != 1 || units[0] != carriageReturn) return count;
    units[0] = lineFeed;
    WCHAR next[2];
    const int nextCount = decodeCharacter(next);
    if (nextCount == 1 && next[0] == lineFeed) return 1;
    // The character after a lone CR is kept as decoded, not yet folded. In CR CR LF the second CR
    // waits here, and the next call folds it with its LF, giving two line feeds in all.
    m_ahead[0] = next[0];
    m_ahead[1] = next[1];
    m_aheadCount = nextCount;
    return 1;
}

// Shows the next unit without consuming it; takeChunkUnit moves past it. A pair is decoded once
// and handed out over two positions.
bool CPlainTextFilter::peekUnit(WCHAR& unit)
{
    if (m_pendingPosition == m_pendingCount) {
        m_pendingCount = nextCharacter(m_pending);
        m_pendingPosition = 0;
        if (m_pendingCount == 0) return false;
    }
    unit = m_pending[m_pendingPosition];
    return true;
}

// The next unit of the current chunk; false (and the chunk done) at a
// paragraph start after an empty line or at the end of the file.
bool CPlainTextFilter::chunkUnitAvailable(WCHAR& unit)
{
    if (m_chunkDone) return false;
    // In "A", LF, LF, "B" the second LF sets m_emptyLineSeen, so B ends the chunk and stays
    // pending as the first unit of the next one. Further line feeds still belong to the old chunk.
    // Without m_chunkHasText, B would end its own chunk too, because the line state carries over.
    if (!peekUnit(unit) || (unit != lineFeed && m_atLineStart && m_emptyLineSeen && m_chunkHasText)) {
        m_chunkDone = true;
        return false;
    }
    return true;
}

void CPlainTextFilter::takeChunkUnit(WCHAR unit)
{
    ++m_pendingPosition;
    m_chunkHasText = true;
    if (unit == lineFeed) {
        if (m_atLineStart) m_emptyLineSeen = true;
        m_atLineStart = true;
    } else {
        m_atLineStart = false;
        m_emptyLineSeen = false;
    }
}

// The check of chunkUnitAvailable and the bookkeeping of takeChunkUnit in one step, for a unit
// that is not LF. On false nothing has changed, so the caller must not consume the character.
bool CPlainTextFilter::takeTextUnit()
{
    if (m_atLineStart) {
        if (m_emptyLineSeen && m_chunkHasText) return false;
        m_atLineStart = false;
        m_emptyLineSeen = false;
    }
    m_chunkHasText = true;
    return true;
}

ULONG CPlainTextFilter::takeDirectly(WCHAR* out, ULONG count, ULONG room)
{
    if (m_encoding != utf8 || m_chunkDone || m_pendingPosition != m_pendingCount || m_aheadCount != 0)
        return count;
    const unsigned char* const b = m_bytes;
    const TextKernels& kernels = textKernels();
    std::size_t at = m_begin;
    // The unit by unit path refills when a character starts fewer than four
    // bytes before the end: such characters are left to it.
    while (count < room && at + 4 <= m_end) {
        const unsigned char lead = b[at];
        if (lead == lineFeed) {
            if (m_atLineStart) m_emptyLineSeen = true;
            m_atLineStart = true;
            m_chunkHasText = true;
            out[count++] = lineFeed;
            ++at;
            count = takeAsciiLines(out, count, room, at);
            continue;
        }
        if (lead >= 0x80) {
            // After an empty line the next unit starts the next chunk.
            if (m_atLineStart && m_emptyLineSeen && m_chunkHasText) break;
            // Whole well-formed characters up to the next CR or LF go at
            // once, as many as surely fit the room (a unit a byte).
            const std::size_t span = std::min<std::size_t>(m_end - 3 - at, room - count);
            const std::size_t run = kernels.wellFormedUtf8Length(reinterpret_cast<const char*>(b + at), span,
                                                                 stopAtLineFeed | stopAtCarriageReturn);
            if (run > 0) {
                if (!takeTextUnit()) break;
                count +=
                    static_cast<ULONG>(kernels.utf8ToUtf16(reinterpret_cast<const char*>(b + at), run,
                                                           reinterpret_cast<std::uint16_t*>(out + count)));
                at += run;
                continue;
            }
        }
        if (lead == carriageReturn) break;
        // Four bytes stand before the end (the loop's condition).
        const int length = lead < 0x80 ? 1 : wellFormedSequenceLength(b + at, 4);
        if (length == 0) break;
        if (length == 4) {
            // Both units of the pair, as the unit by unit path takes them
            // when the piece has room for two.
            if (room - count < 2 || !takeTextUnit()) break;
            const std::uint32_t code = utf8Of4(b + at);
            out[count++] = highSurrogateOf(code);
            out[count++] = lowSurrogateOf(code);
            at += 4;
            continue;
        }
        const std::uint32_t code = length == 1 ? lead : length == 2 ? utf8Of2(b + at) : utf8Of3(b + at);
        if (!takeTextUnit()) break;
        out[count++] = static_cast<WCHAR>(code);
        at += static_cast<std::size_t>(length);
        if (length != 1) continue;
        count = takeAsciiLines(out, count, room, at);
    }
    m_begin = at;
    return count;
}

ULONG CPlainTextFilter::takeAsciiLines(WCHAR* out, ULONG count, ULONG room, std::size_t& at)
{
    // The last bytes before the end are left to the unit by unit path, as
    // in takeDirectly.
    const std::size_t bytes = std::min<std::size_t>(m_end - 3 - at, room - count);
    TextLineState state{m_atLineStart, m_emptyLineSeen};
    const std::size_t taken =
        textKernels().asciiLinesToUtf16(reinterpret_cast<const char*>(m_bytes + at), bytes,
                                        reinterpret_cast<std::uint16_t*>(out + count), state);
    m_atLineStart = state.atLineStart;
    m_emptyLineSeen = state.emptyLineSeen;
    if (taken > 0) m_chunkHasText = true;
    at += taken;
    return count + static_cast<ULONG>(taken);
}

HRESULT CPlainTextFilter::GetChunk(STAT_CHUNK* pStat)
{
    if (pStat == nullptr) return E_INVALIDARG;
    if (!m_started) {
        m_started = true;
        detectByteOrderMark();
    }
    WCHAR unit;
    // What the caller left of the current chunk is skipped.
    if (m_inChunk) {
        while (chunkUnitAvailable(unit)) takeChunkUnit(unit);
    }
    // Checked after the skipping, which may itself have hit the read error; otherwise a broken
    // file would look like one that ended.
    if (m_readFailed) return E_FAIL;
    // Looks for a unit before a chunk is announced, so an empty file yields no chunk and pStat
    // stays untouched at the end.
    if (!peekUnit(unit)) {
        m_inChunk = false;
        return FILTER_E_END_OF_CHUNKS;
    }
    ++m_chunkId;
    m_inChunk = true;
    m_chunkDone = false;
    // m_atLineStart and m_emptyLineSeen are deliberately not reset; clearing this flag is what
    // lets the first unit through.
    m_chunkHasText = false;
    std::memset(pStat, 0, sizeof *pStat);
    pStat->idChunk = m_chunkId;
    pStat->breakType = m_chunkId == 1 ? CHUNK_NO_BREAK : CHUNK_EOP;
    pStat->flags = CHUNK_TEXT;
    pStat->locale = 0;
    pStat->attribute.guidPropSet = storagePropertySet;
    pStat->attribute.psProperty.ulKind = PRSPEC_PROPID;
    pStat->attribute.psProperty.propid = contentsPropertyId;
    pStat->idChunkSource = m_chunkId;
    return S_OK;
}

HRESULT CPlainTextFilter::GetText(ULONG* pcwcBuffer, WCHAR* awcBuffer)
{
    if (pcwcBuffer == nullptr || awcBuffer == nullptr) return E_INVALIDARG;
    const ULONG room = *pcwcBuffer;
    *pcwcBuffer = 0;
    if (!m_inChunk) return FILTER_E_NO_MORE_TEXT;
    ULONG count = 0;
    WCHAR unit;
    while ((count = takeDirectly(awcBuffer, count, room)) < room && chunkUnitAvailable(unit)) {
        // A pair is not split across pieces unless the piece has room for one unit only.
        if (isHighSurrogate(unit) && count + 1 == room && count > 0) break;
        takeChunkUnit(unit);
        awcBuffer[count++] = unit;
    }
    if (m_readFailed) return FILTER_E_ACCESS;
    *pcwcBuffer = count;
    if (count == 0) return FILTER_E_NO_MORE_TEXT;
    return m_chunkDone ? FILTER_S_LAST_TEXT : S_OK;
}

// GetChunk announces text chunks only, so there is never a value to hand out.
HRESULT CPlainTextFilter::GetValue(PROPVARIANT** ppPropValue)
{
    if (ppPropValue != nullptr) *ppPropValue = nullptr;
    return FILTER_E_NO_VALUES;
}

HRESULT CPlainTextFilter::BindRegion(FILTERREGION, REFIID, void** ppunk)
{
    if (ppunk != nullptr) *ppunk = nullptr;
    return E_NOTIMPL;
}
