#include "ifilter/AbandonedFilters.h"

#include <atomic>
#include <new>

namespace {

struct AbandonedFilter {
    IFilter* filter;
    AbandonedFilter* next;
};

// Never destroyed: the filters must stay reachable after static destruction too.
std::atomic<AbandonedFilter*> abandoned{nullptr};
std::atomic<int> abandonedCount{0};

void keepLibraryLoaded()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&abandoned), &module);
}

}  // namespace

void abandonFilter(IFilter* filter)
{
    if (filter == nullptr) return;
    if (abandonedCount.fetch_add(1) == 0) keepLibraryLoaded();
    // Without memory for the entry the filter is only leaked.
    AbandonedFilter* entry = new (std::nothrow) AbandonedFilter{filter, abandoned.load()};
    if (entry == nullptr) return;
    while (!abandoned.compare_exchange_weak(entry->next, entry)) {
    }
}

int abandonedFilterCount()
{
    return abandonedCount.load();
}
