// The platform's own C++ compiler returns the object's address from a
// constructor and callers may use it; ours does not. The Windows export table
// (platform/win32/osv_ifilter64.def) points the class's members at these
// instead; only the Windows build compiles this file.
#include <new>

#include "plugin/Cosv_ifilter.h"

extern "C" Cosv_ifilter* osvConstructInert(Cosv_ifilter* self)
{
    return new (self) Cosv_ifilter();
}

extern "C" Cosv_ifilter* osvAssignInert(Cosv_ifilter* self, const Cosv_ifilter* other)
{
    return &(*self = *other);
}
