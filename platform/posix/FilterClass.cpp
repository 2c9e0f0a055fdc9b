// Linux: filters are made by path only (FilterRegistry.h); no file has a
// filter class, so nobody makes one.
#include "platform/FilterClass.h"

bool findFilterClass(LPCWSTR, FilterClass&)
{
    return false;
}

HRESULT createFilterOfClass(const FilterClass&, LPCWSTR, IFilter** filter)
{
    if (filter != nullptr) *filter = nullptr;
    return REGDB_E_CLASSNOTREG;
}
