#include "ifilter/FilterClassLoad.h"

bool loadFilterClass(LPCWSTR path, FilterCallReport& report, HRESULT& result, IFilter*& filter)
{
    filter = nullptr;
    report.end = DApartmentThread::CallEnd::returned;
    FilterClass filterClass{};
    if (!findFilterClass(path, filterClass)) return false;
    if (filterClass.threading == FilterThreading::any) {
        result = createFilterOfClass(filterClass, path, &filter);
        if (FAILED(result)) filter = nullptr;
    } else {
        filter = CApartmentFilter::load(&createFilterOfClass, filterClass, path, report, result);
    }
    return true;
}
