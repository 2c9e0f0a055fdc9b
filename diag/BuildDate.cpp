/*
 * Both texts are fixed when this source file is compiled.
 */
#include "diag/BuildDate.h"

const char* buildDate()
{
    return __DATE__;
}

const char* buildStamp()
{
    return __DATE__ " " __TIME__;
}
