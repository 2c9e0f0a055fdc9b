// Linux: a filter's non-C++ exception is a signal to the calling thread.
#include <signal.h>

#include "filters/ScriptCrash.h"

void raiseForeignException(std::uint32_t code)
{
    raise(static_cast<int>(code));
}
