#include "ifilter/FilterLoad.h"

#include "platform/FaultGuard.h"

void loadFilter(LoadIFilterFunction loadIFilter, LPCWSTR path, bool makeClasses, FilterCallReport& report,
                HRESULT& result, IFilter*& filter)
{
    report.end = DApartmentThread::CallEnd::returned;
    result = E_FAIL;
    filter = nullptr;
    // The registry only: no filter code runs for the lookup.
    FilterClass filterClass{};
    const bool hasClass = makeClasses && findFilterClass(path, filterClass);
    if (hasClass && filterClass.threading != FilterThreading::any) {
        filter = CApartmentFilter::load(&createFilterOfClass, filterClass, path, report, result);
        return;
    }
    void* loaded = nullptr;
    auto systemLoad = [&] {
        if (loadIFilter != nullptr) result = loadIFilter(path, nullptr, &loaded);
    };
    GuardedFault fault;
    // Whatever a load that faulted left behind is not ours to trust.
    if (!runGuarded(systemLoad, fault)) {
        report.end = DApartmentThread::CallEnd::faulted;
        report.fault = fault;
        return;
    }
    if (SUCCEEDED(result) || !hasClass) {
        if (SUCCEEDED(result)) filter = static_cast<IFilter*>(loaded);
        return;
    }
    IFilter* made = nullptr;
    auto classLoad = [&] { result = createFilterOfClass(filterClass, path, &made); };
    if (!runGuarded(classLoad, fault)) {
        report.end = DApartmentThread::CallEnd::faulted;
        report.fault = fault;
        return;
    }
    if (SUCCEEDED(result)) filter = made;
}
