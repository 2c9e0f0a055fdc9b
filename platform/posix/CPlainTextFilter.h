// Linux only: the built-in filter for ".txt" files. The text is UTF-8 (a
// byte-order mark is dropped; bytes that are not UTF-8 are read as
// Windows-1252 characters) or UTF-16 with its byte-order mark. CR LF and a
// lone CR become LF. One text chunk per paragraph: a chunk ends after an
// empty line, and the empty lines after it stay in it; every chunk after the
// first has break type CHUNK_EOP. Put together, the chunks' text is the
// file's. The file is read in blocks as the chunks are pulled, so memory
// stays the same whatever its size.
#pragma once

#include <cstddef>

#include "PlatformSurface.h"
#include "platform/CFilterObject.h"

class CPlainTextFilter final : public CFilterObject {
public:
    // The filter over the file at path, with one reference for the caller.
    static HRESULT create(LPCWSTR path, IFilter** filter);

    HRESULT STDMETHODCALLTYPE Init(ULONG grfFlags, ULONG cAttributes, const FULLPROPSPEC* aAttributes,
                                   ULONG* pFlags) override;
    HRESULT STDMETHODCALLTYPE GetChunk(STAT_CHUNK* pStat) override;
    HRESULT STDMETHODCALLTYPE GetText(ULONG* pcwcBuffer, WCHAR* awcBuffer) override;
    HRESULT STDMETHODCALLTYPE GetValue(PROPVARIANT** ppPropValue) override;
    HRESULT STDMETHODCALLTYPE BindRegion(FILTERREGION origPos, REFIID riid, void** ppunk) override;

    // Bytes read from the file at a time.
    static constexpr std::size_t blockSize = 64 * 1024;

private:
    enum Encoding { utf8, utf16LittleEndian, utf16BigEndian };

    CPlainTextFilter(int descriptor, std::uint64_t sizeAtOpen);
    ~CPlainTextFilter() override;

    bool ensureBytes(std::size_t wanted);
    int decodeCharacter(WCHAR* units);
    int nextCharacter(WCHAR* units);
    bool peekUnit(WCHAR& unit);
    bool chunkUnitAvailable(WCHAR& unit);
    void takeChunkUnit(WCHAR unit);
    // Takes the text that needs no look-ahead straight from the bytes (UTF-8
    // but CR), as the unit by unit path would take it; the new count. Leaves
    // CR, bytes that are not UTF-8, a four-byte sequence without room for
    // both its units, the start of the next chunk and the last bytes before
    // a refill to that path.
    ULONG takeDirectly(WCHAR* out, ULONG count, ULONG room);
    // The ASCII that follows a unit taken directly, LF included, a block at a
    // time (TextKernels::asciiLinesToUtf16); moves at past it.
    ULONG takeAsciiLines(WCHAR* out, ULONG count, ULONG room, std::size_t& at);
    // The next unit of text, not LF, is taken: false when it starts the next chunk.
    bool takeTextUnit();
    void detectByteOrderMark();

    int m_descriptor;
    // A short read that ends where the file ended when it was opened is
    // taken as its end, without one more read to hear it.
    std::uint64_t m_sizeAtOpen;
    std::uint64_t m_bytesRead = 0;
    Encoding m_encoding = utf8;
    bool m_started = false;
    bool m_endOfFile = false;
    bool m_readFailed = false;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    // The decoded character after a CR, when it was not LF.
    WCHAR m_ahead[2] = {0, 0};
    int m_aheadCount = 0;
    // Units of the current character not handed out yet.
    WCHAR m_pending[2] = {0, 0};
    int m_pendingCount = 0;
    int m_pendingPosition = 0;
    ULONG m_chunkId = 0;
    bool m_inChunk = false;
    bool m_chunkDone = false;
    bool m_chunkHasText = false;
    bool m_atLineStart = true;
    bool m_emptyLineSeen = false;
    unsigned char m_bytes[blockSize + 8];
};
