#include "ifilter/CApartmentFilter.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

using CallEnd = DApartmentThread::CallEnd;

namespace {

// The turns of the classes without a threading model: COM keeps all their
// objects on the one main apartment's thread, so their code never runs on
// two threads at once. A turn given up on (a call that never returned)
// is never handed back.
class TurnTaking {
public:
    bool take(const CallDeadline& deadline)
    {
        std::unique_lock<std::mutex> held(m_lock);
        const auto free = [this] { return !m_taken; };
        if (deadline) {
            if (!m_changed.wait_until(held, *deadline, free)) return false;
        } else {
            m_changed.wait(held, free);
        }
        m_taken = true;
        return true;
    }
    void handBack()
    {
        {
            std::lock_guard<std::mutex> held(m_lock);
            m_taken = false;
        }
        m_changed.notify_one();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_taken = false;
};

// Never destroyed: an apartment thread may outlive static destruction.
TurnTaking& singleClassTurns()
{
    static TurnTaking* turns = new TurnTaking;
    return *turns;
}

}  // namespace

CApartmentFilter::CApartmentFilter(FilterCallReport& report, bool takesTurns)
    : m_report(report), m_takesTurns(takesTurns)
{
}

CApartmentFilter::~CApartmentFilter()
{
    endTurn();
}

void CApartmentFilter::endTurn()
{
    if (!m_takesTurns) return;
    m_takesTurns = false;
    singleClassTurns().handBack();
}

CApartmentFilter* CApartmentFilter::load(MakeFilter make, const FilterClass& filterClass, LPCWSTR path,
                                         FilterCallReport& report, HRESULT& result)
{
    report.end = CallEnd::returned;
    result = E_FAIL;
    const bool takesTurns = filterClass.threading == FilterThreading::single;
    if (takesTurns && !singleClassTurns().take(report.deadline)) {
        report.end = CallEnd::timedOut;
        return nullptr;
    }
    CApartmentFilter* filter = new (std::nothrow) CApartmentFilter(report, takesTurns);
    if (filter == nullptr) {
        if (takesTurns) singleClassTurns().handBack();
        result = E_OUTOFMEMORY;
        return nullptr;
    }
    try {
        std::size_t length = 0;
        while (path != nullptr && path[length] != 0) ++length;
        filter->m_call.path.assign(path, path + length);
        filter->m_call.path.push_back(0);
    } catch (const std::bad_alloc&) {
        delete filter;
        result = E_OUTOFMEMORY;
        return nullptr;
    }
    if (!filter->m_thread.start()) {
        delete filter;
        result = E_OUTOFMEMORY;
        return nullptr;
    }
    Call& call = filter->m_call;
    call.make = make;
    call.filterClass = filterClass;
    auto makeBody = [](void* context) {
        CApartmentFilter& self = *static_cast<CApartmentFilter*>(context);
        self.m_call.result =
            self.m_call.make(self.m_call.filterClass, self.m_call.path.data(), &self.m_call.made);
    };
    if (!filter->run(makeBody, report.deadline)) return filter;
    if (FAILED(call.result) || call.made == nullptr) {
        result = FAILED(call.result) ? call.result : E_FAIL;
        // A made filter with a failure is not ours to release.
        if (!filter->endThread(filter->releaseDeadline())) return filter;
        delete filter;
        return nullptr;
    }
    filter->m_filter = call.made;
    result = call.result;
    return filter;
}

bool CApartmentFilter::run(GuardedBody body, const CallDeadline& deadline)
{
    GuardedFault fault{};
    const CallEnd end = m_thread.call(body, this, fault, deadline);
    m_report.end = end;
    m_report.fault = fault;
    if (end == CallEnd::returned) return true;
    m_broken = true;
    // A fault ended the thread; the filter's code runs no more, so the
    // next filter without a model may take its turn.
    if (end == CallEnd::faulted) endTurn();
    return false;
}

CallDeadline CApartmentFilter::releaseDeadline() const
{
    if (!m_report.releaseBound) return std::nullopt;
    return std::chrono::steady_clock::now() + *m_report.releaseBound;
}

bool CApartmentFilter::endThread(const CallDeadline& deadline)
{
    if (m_thread.finish(deadline)) return true;
    m_report.end = CallEnd::timedOut;
    m_broken = true;
    return false;
}

void CApartmentFilter::lastReferenceReleased()
{
    // Broken, this object stays with its caller for good.
    if (m_broken) return;
    const CallDeadline deadline = releaseDeadline();
    if (m_filter != nullptr) {
        auto releaseBody = [](void* context) {
            static_cast<CApartmentFilter*>(context)->m_filter->Release();
        };
        if (!run(releaseBody, deadline)) return;
        m_filter = nullptr;
    }
    if (endThread(deadline)) delete this;
}

HRESULT CApartmentFilter::Init(ULONG grfFlags, ULONG cAttributes, const FULLPROPSPEC* aAttributes,
                               ULONG* pFlags)
{
    if (m_broken) return E_UNEXPECTED;
    m_call.initFlags = grfFlags;
    m_call.attributeCount = cAttributes;
    m_call.attributes = aAttributes;
    m_call.filterFlags = 0;
    m_call.wantsFlags = pFlags != nullptr;
    auto initBody = [](void* context) {
        CApartmentFilter& self = *static_cast<CApartmentFilter*>(context);
        Call& call = self.m_call;
        call.result = self.m_filter->Init(call.initFlags, call.attributeCount, call.attributes,
                                          call.wantsFlags ? &call.filterFlags : nullptr);
    };
    if (!run(initBody, m_report.deadline)) return E_FAIL;
    if (pFlags != nullptr) *pFlags = m_call.filterFlags;
    return m_call.result;
}

HRESULT CApartmentFilter::GetChunk(STAT_CHUNK* pStat)
{
    if (m_broken) return E_UNEXPECTED;
    m_call.wantsChunk = pStat != nullptr;
    if (pStat != nullptr) m_call.chunk = *pStat;
    auto getChunkBody = [](void* context) {
        CApartmentFilter& self = *static_cast<CApartmentFilter*>(context);
        Call& call = self.m_call;
        call.result = self.m_filter->GetChunk(call.wantsChunk ? &call.chunk : nullptr);
    };
    if (!run(getChunkBody, m_report.deadline)) return E_FAIL;
    if (pStat != nullptr) *pStat = m_call.chunk;
    return m_call.result;
}

HRESULT CApartmentFilter::GetText(ULONG* pcwcBuffer, WCHAR* awcBuffer)
{
    if (m_broken) return E_UNEXPECTED;
    // The units offered, with what the caller put in them, in a buffer of ours.
    const ULONG offered = pcwcBuffer != nullptr && awcBuffer != nullptr ? *pcwcBuffer : 0;
    try {
        if (m_call.text.size() < offered + 1) m_call.text.resize(offered + 1);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (offered > 0) std::memcpy(m_call.text.data(), awcBuffer, offered * sizeof(WCHAR));
    m_call.count = pcwcBuffer != nullptr ? *pcwcBuffer : 0;
    m_call.wantsText = pcwcBuffer != nullptr && awcBuffer != nullptr;
    auto getTextBody = [](void* context) {
        CApartmentFilter& self = *static_cast<CApartmentFilter*>(context);
        Call& call = self.m_call;
        call.result = call.wantsText ? self.m_filter->GetText(&call.count, call.text.data())
                                     : self.m_filter->GetText(nullptr, nullptr);
    };
    if (!run(getTextBody, m_report.deadline)) return E_FAIL;
    if (offered > 0) std::memcpy(awcBuffer, m_call.text.data(), offered * sizeof(WCHAR));
    if (pcwcBuffer != nullptr) *pcwcBuffer = m_call.count;
    return m_call.result;
}

HRESULT CApartmentFilter::GetValue(PROPVARIANT** ppPropValue)
{
    if (m_broken) return E_UNEXPECTED;
    m_call.value = nullptr;
    m_call.wantsValue = ppPropValue != nullptr;
    auto getValueBody = [](void* context) {
        CApartmentFilter& self = *static_cast<CApartmentFilter*>(context);
        Call& call = self.m_call;
        call.result = self.m_filter->GetValue(call.wantsValue ? &call.value : nullptr);
    };
    if (!run(getValueBody, m_report.deadline)) return E_FAIL;
    if (ppPropValue != nullptr) *ppPropValue = m_call.value;
    return m_call.result;
}

HRESULT CApartmentFilter::BindRegion(FILTERREGION, REFIID, void** ppunk)
{
    if (ppunk != nullptr) *ppunk = nullptr;
    return E_NOTIMPL;
}
