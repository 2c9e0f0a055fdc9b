// What a viewer handle still has to give, read through the viewer's callbacks.
#pragma once

#include <cstddef>
#include <string>

#include "engine/HostRecords.h"

inline std::string readViewerText(const ViewerInfo& viewer, void* handle)
{
    std::string text;
    char buffer[4000];
    for (BlockRecord block{};;) {
        block.capacity = sizeof buffer;
        block.buffer = buffer;
        viewer.readFn(handle, &block);
        if (block.count <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(block.count));
    }
}
