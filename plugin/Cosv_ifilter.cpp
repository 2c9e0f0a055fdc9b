/*
 * Defines the inert exports, whose assignment ignores its source and copies nothing.
 */
#include "plugin/Cosv_ifilter.h"

Cosv_ifilter::Cosv_ifilter() = default;

Cosv_ifilter& Cosv_ifilter::operator=(const Cosv_ifilter&)
{
    return *this;
}

int fnosv_ifilter()
{
    return 42;
}

int nosv_ifilter = 0;
