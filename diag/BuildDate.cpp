#include "diag/BuildDate.h"

const char* buildDate()
{
    return __DATE__;
}
