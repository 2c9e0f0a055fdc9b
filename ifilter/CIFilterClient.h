// The conversation with the IFilter registered for one document: loading and
// initialising it, the chunk loop that turns chunks into the events below,
// the document's OLE property sets, and releasing it. The base events
// collect plain text; the formatter mapping overrides them.
#pragma once

#include <cstdint>

#include "ifilter/CApartmentFilter.h"
#include "io/CWriter.h"
#include "isolation/DocumentBound.h"
#include "platform/Platform.h"
#include "text/DString.h"

class CIFilterClient {
public:
    CIFilterClient();

    CIFilterClient(const CIFilterClient&) = delete;
    CIFilterClient& operator=(const CIFilterClient&) = delete;

    // Events of the chunk loop, in this slot order.
    virtual void onText(const char* text, std::int32_t length);
    virtual void onProperty(const char* name, const char* value);
    virtual void onEndOfChapter();
    virtual void onEndOfParagraph();
    virtual void onEndOfSentence();
    virtual void onEndOfWord();
    virtual void onBeginParse();
    virtual void onEndParse();

    // Loads and initialises the IFilter for the UTF-8 file name; true when
    // it loaded and its Init succeeded.
    bool open(const char* fileName);
    // How long the release of a filter on an apartment thread of its own
    // may take from its start (none: no bound); its load and the
    // conversion's calls wait until the calling thread's document deadline
    // (isolation/DocumentBound.h). Past either the filter is abandoned as
    // after a fault.
    void setReleaseBound(const std::optional<std::chrono::milliseconds>& bound)
    {
        m_calls.releaseBound = bound;
    }
    // Pulls every chunk out of the IFilter, or those before the calling
    // thread's document bound passes (isolation/DocumentBound.h); always true.
    bool parse();
    // The sink whose size the document's output bound measures; none: 0 bytes.
    void watchOutput(const CWriter* output) { m_output = output; }
    void releaseFilter();
    // Passes the file's OLE property sets to onProperty.
    void GetOleProperties();

    const DString& collectedText() const { return m_collectedText; }
    IFilter* filter() const { return m_filter; }
    HRESULT loadResult() const { return m_loadResult; }
    ULONG filterFlags() const { return m_filterFlags; }
    const DString& fileName() const { return m_fileName; }

    // The flags of the Init call: hard line breaks, index and other
    // attributes, links, filter-owned values.
    static constexpr ULONG initFlags = IFILTER_INIT_HARD_LINE_BREAKS | IFILTER_INIT_APPLY_INDEX_ATTRIBUTES |
                                       IFILTER_INIT_APPLY_OTHER_ATTRIBUTES | IFILTER_INIT_SEARCH_LINKS |
                                       IFILTER_INIT_FILTER_OWNED_VALUE_OK;
    // Units offered to each GetText call, and the size of the text buffer.
    static constexpr ULONG textUnitsOffered = 1024;
    static constexpr int textBufferUnits = 2049;
    // GetChunk failures tolerated in one document.
    static constexpr int chunkErrorBudget = 64;
    // An embedding or link no filter reads is no failure: the next chunk
    // follows. Only so many in a row, without a chunk between.
    static constexpr int unavailableBudget = 100000;
    // GetText answers in a row that succeed with no units, after which the
    // chunk's text ends.
    static constexpr int emptyPieceBudget = 64;

protected:
    // Not virtual: a client is always destroyed as the concrete object that
    // embeds it, never through a pointer to this base, which cannot delete it.
    ~CIFilterClient();

private:
    // Runs call, a bare call into the filter, under the fault guard. After a
    // fault the filter is abandoned (never called or released again) and
    // the result is false.
    template <typename Call>
    bool guardedFilterCall(const char* callName, Call& call);
    // A call on the filter's own thread that was given up on: at the
    // document's deadline its bound stops the document, as between calls;
    // otherwise (the release's own bound) the call timed out.
    void noteGivenUp(const char* callName);
    // Whether the document's bound (null: none) has passed, before the call
    // named, for output. Inline: it runs before every call, its arguments
    // kept by the loops where the filter's calls cannot change them.
    static bool boundPassed(DDocumentBound* bound, const CWriter* output, const char* call)
    {
        return bound != nullptr && bound->passed(output != nullptr ? output->total() : 0, call);
    }
    void readChunkText();
    void deliverText(const WCHAR* units, int count);
    void readChunkValue();
    void handleField(const char* value);

    DString m_collectedText;
    IFilter* m_filter = nullptr;
    HRESULT m_loadResult = S_OK;
    STAT_CHUNK* m_chunk = nullptr;
    ULONG m_filterFlags = 0;
    DString m_fileName;
    // The ends of the calls into a filter on an apartment thread of its own.
    FilterCallReport m_calls;
    const CWriter* m_output = nullptr;
    // The document's, while parse runs.
    DDocumentBound* m_bound = nullptr;
};

// The debug dump of a chunk record ("Null chunk" for none).
void logChunk(const STAT_CHUNK* chunk);
