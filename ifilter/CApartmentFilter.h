// A filter whose class lets only a single-threaded apartment call it, on a
// thread of its own in such an apartment (platform/ApartmentThread.h): an
// IFilter of ours in front of it hands each call to that thread and waits
// for it. What the filter writes goes into this object's buffers and is
// copied out after the call, since a call given up on may still write
// later. Classes without a threading model (the main apartment's) also
// take turns: one such filter at a time in the process.
//
// A call that faults or passes the deadline cannot reach the caller's own
// fault guard: it answers E_FAIL and says how it ended in the caller's
// FilterCallReport. The filter is then never called again; the caller
// keeps this object for the rest of the process (AbandonedFilters.h)
// instead of releasing it.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "platform/ApartmentThread.h"
#include "platform/CFilterObject.h"
#include "platform/FilterClass.h"
#include "platform/Platform.h"

// How the calls into a filter elsewhere than on the caller's thread end,
// and how long they may take.
struct FilterCallReport {
    // Until when the load and the calls of the conversion may take.
    CallDeadline deadline;
    // How long the release, with the thread's end after it, may take from
    // its start (the conversion's deadline may have passed by then); none:
    // as long as it takes, as a filter's release on the caller's thread.
    std::optional<std::chrono::milliseconds> releaseBound;
    // The last call's end, with the fault's name after a fault.
    DApartmentThread::CallEnd end = DApartmentThread::CallEnd::returned;
    GuardedFault fault{};
};

class CApartmentFilter final : public CFilterObject {
public:
    // Makes the filter of filterClass for path: a bare call into the filter.
    typedef HRESULT (*MakeFilter)(const FilterClass& filterClass, LPCWSTR path, IFilter** filter);

    // Starts the thread and makes the filter there with make. The object
    // with one reference when the filter was made; null when make failed
    // (result), no thread started (E_OUTOFMEMORY) or the turn of a class
    // without a model did not come by the deadline. After a fault or a
    // timeout (report.end) result is E_FAIL and the object, when there is
    // one, is to be kept for the rest of the process.
    static CApartmentFilter* load(MakeFilter make, const FilterClass& filterClass, LPCWSTR path,
                                  FilterCallReport& report, HRESULT& result);

    HRESULT STDMETHODCALLTYPE Init(ULONG grfFlags, ULONG cAttributes, const FULLPROPSPEC* aAttributes,
                                   ULONG* pFlags) override;
    HRESULT STDMETHODCALLTYPE GetChunk(STAT_CHUNK* pStat) override;
    HRESULT STDMETHODCALLTYPE GetText(ULONG* pcwcBuffer, WCHAR* awcBuffer) override;
    HRESULT STDMETHODCALLTYPE GetValue(PROPVARIANT** ppPropValue) override;
    // Not forwarded: E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE BindRegion(FILTERREGION origPos, REFIID riid, void** ppunk) override;

private:
    CApartmentFilter(FilterCallReport& report, bool takesTurns);
    ~CApartmentFilter() override;

    // Releases the filter on its thread and ends the thread.
    void lastReferenceReleased() override;

    // Runs body(this) on the thread and reports its end; false when it
    // faulted or passed the deadline, after which nothing is called again.
    bool run(GuardedBody body, const CallDeadline& deadline);
    // The release's deadline, from now.
    CallDeadline releaseDeadline() const;
    // Ends the thread after the last call; false when it did not end by
    // the deadline (reported as a timeout).
    bool endThread(const CallDeadline& deadline);
    void endTurn();

    // The arguments and results of the call in flight: ours, not the caller's.
    struct Call {
        MakeFilter make = nullptr;
        FilterClass filterClass{};
        std::vector<WCHAR> path;
        IFilter* made = nullptr;
        HRESULT result = E_FAIL;
        ULONG initFlags = 0;
        ULONG attributeCount = 0;
        const FULLPROPSPEC* attributes = nullptr;
        ULONG filterFlags = 0;
        bool wantsFlags = false;
        STAT_CHUNK chunk{};
        bool wantsChunk = false;
        ULONG count = 0;
        std::vector<WCHAR> text;
        bool wantsText = false;
        PROPVARIANT* value = nullptr;
        bool wantsValue = false;
    };

    DApartmentThread m_thread;
    IFilter* m_filter = nullptr;
    FilterCallReport& m_report;
    bool m_takesTurns;
    bool m_broken = false;
    Call m_call;
};
