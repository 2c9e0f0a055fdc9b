// A filter whose chunk stream is spelled out by a script file (README.md),
// so that tests can drive every path of a filter's caller from a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filters/ScriptCrash.h"
#include "platform/Platform.h"
#include "platform/CFilterObject.h"

class CChunkScriptFilter final : public CFilterObject {
public:
    // The filter for the script at path, with one reference for the caller.
    // FILTER_E_UNKNOWNFORMAT for a script that does not parse, the script's
    // own result for "load-result"; throws for "load-throw"; carries out a
    // "crash load" line once the script is read.
    static HRESULT create(LPCWSTR path, IFilter** filter);
    // The same over script text, for callers that hold it in memory.
    static HRESULT createFromText(const std::string& script, IFilter** filter);

    HRESULT STDMETHODCALLTYPE Init(ULONG grfFlags, ULONG cAttributes, const FULLPROPSPEC* aAttributes,
                                   ULONG* pFlags) override;
    HRESULT STDMETHODCALLTYPE GetChunk(STAT_CHUNK* pStat) override;
    HRESULT STDMETHODCALLTYPE GetText(ULONG* pcwcBuffer, WCHAR* awcBuffer) override;
    HRESULT STDMETHODCALLTYPE GetValue(PROPVARIANT** ppPropValue) override;
    HRESULT STDMETHODCALLTYPE BindRegion(FILTERREGION origPos, REFIID riid, void** ppunk) override;
    // The first call carries out a "crash release" line before the reference is dropped.
    ULONG STDMETHODCALLTYPE Release() override;

    // Calls made so far, for tests that count them.
    int getChunkCalls() const { return m_getChunkCalls; }
    int getTextCalls() const { return m_getTextCalls; }
    int getValueCalls() const { return m_getValueCalls; }
    int releaseCalls() const { return m_releaseCalls; }
    // The flags of the last Init call.
    ULONG initFlagsSeen() const { return m_initFlagsSeen; }

    struct Piece {
        static constexpr int endless = -1;
        std::u16string units;
        HRESULT result = S_OK;
        int repeat = 1;     // failing pieces: consecutive failing calls
        int times = 1;      // the units handed out this many times over, or endless
        ULONG claimed = 0;  // the count reported instead of the real one; 0: real
        bool failing = false;
        CrashDirective crash;  // a GetText call that faults instead
    };

    struct Value {
        bool present = false;
        bool nullValue = false;  // GetValue succeeds with no value
        bool nullPointer = false;
        HRESULT error = S_OK;
        int errorRepeat = 0;
        VARTYPE type = VT_EMPTY;
        std::int64_t number = 0;
        double real = 0;
        std::u16string wide;
        std::string bytes;
        CrashDirective crash;  // the first GetValue call faults first
        // A vector: type is its elements' type (VT_VECTOR is added when the
        // value is handed out), elements their values.
        bool vector = false;
        std::string elementTypeName;
        std::vector<Value> elements;
    };

    struct Chunk {
        HRESULT error = S_OK;  // a failing GetChunk entry when negative
        int repeat = 1;
        STAT_CHUNK stat{};
        std::uint32_t flags = 0;  // stat's flags as a number
        std::u16string name;
        std::vector<Piece> pieces;
        Value value;
        CrashDirective crash;  // a GetChunk call that faults instead
    };

private:
    CChunkScriptFilter() = default;
    ~CChunkScriptFilter() override = default;

    // The script's filter in made (null on failure); the load result.
    static HRESULT parseScript(const std::string& script, CChunkScriptFilter*& made);
    // Hands made out through filter after the script's "crash load".
    static HRESULT finishLoad(HRESULT result, CChunkScriptFilter* made, IFilter** filter);

    ULONG m_initFlags = 0;
    HRESULT m_initResult = S_OK;
    std::vector<Chunk> m_chunks;
    // The entry GetChunk starts over from after the last ("endless"), or none.
    static constexpr std::size_t notEndless = SIZE_MAX;
    std::size_t m_endlessFrom = notEndless;
    // Where GetChunk stands: the entry and the calls it already answered.
    std::size_t m_next = 0;
    int m_answered = 0;
    Chunk* m_current = nullptr;
    std::size_t m_piece = 0;
    std::size_t m_offset = 0;
    int m_pieceAnswered = 0;
    int m_valueAnswered = 0;
    int m_getChunkCalls = 0;
    int m_getTextCalls = 0;
    int m_getValueCalls = 0;
    ULONG m_initFlagsSeen = 0;
    CrashDirective m_loadCrash;
    CrashDirective m_initCrash;
    CrashDirective m_releaseCrash;
    bool m_valueCrashed = false;
    int m_releaseCalls = 0;

    friend class ChunkScriptParser;
};
