// Windows: a filter's non-C++ exception is a structured exception.
#include "filters/ScriptCrash.h"
#include "platform/Platform.h"

void raiseForeignException(std::uint32_t code)
{
    RaiseException(code, 0, 0, nullptr);
}
