// Runs a fuzz target's check once under each vector path of the text
// kernels that the processor has, and the process's path again after them.
#pragma once

#include <initializer_list>

#include "text/TextKernels.h"

template <typename Check>
void forEachVectorPath(Check check)
{
    const VectorPath before = vectorPath();
    for (VectorPath path : {VectorPath::scalar, VectorPath::sse2, VectorPath::avx2}) {
        if (!processorHas(path)) continue;
        useVectorPath(path);
        check(path);
    }
    useVectorPath(before);
}
