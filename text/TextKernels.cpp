#include "text/TextKernels.h"

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "platform/Platform.h"

// Each path's record, in a source of its own compiled for that path.
extern const TextKernels scalarTextKernels;
extern const TextKernels sse2TextKernels;
extern const TextKernels avx2TextKernels;

namespace {

// What a test makes the process take instead of its own choice.
std::atomic<const TextKernels*> usedKernels{nullptr};

VectorPath widestPath()
{
    static const VectorPath widest = [] {
        __builtin_cpu_init();
        // The check includes the system's saving of the 256-bit registers.
        return __builtin_cpu_supports("avx2") ? VectorPath::avx2 : VectorPath::sse2;
    }();
    return widest;
}

// The path the environment forces; the widest the processor has otherwise,
// and when it names one the processor lacks or none at all.
VectorPath settingOrWidest()
{
    const VectorPath widest = widestPath();
    char value[16];
    std::size_t size = 0;
    if (getenv_s(&size, value, sizeof value, "OSV_TEST_VECTOR_PATH") != 0) return widest;
    for (VectorPath path : {VectorPath::scalar, VectorPath::sse2, VectorPath::avx2}) {
        if (std::strcmp(value, vectorPathName(path)) == 0 && processorHas(path)) return path;
    }
    return widest;
}

}  // namespace

bool processorHas(VectorPath path)
{
    return path != VectorPath::avx2 || widestPath() == VectorPath::avx2;
}

const char* vectorPathName(VectorPath path)
{
    switch (path) {
    case VectorPath::scalar: return "scalar";
    case VectorPath::sse2: return "sse2";
    case VectorPath::avx2: return "avx2";
    }
    return "";
}

const TextKernels& textKernels(VectorPath path)
{
    switch (path) {
    case VectorPath::scalar: return scalarTextKernels;
    case VectorPath::sse2: return sse2TextKernels;
    case VectorPath::avx2: return avx2TextKernels;
    }
    return scalarTextKernels;
}

VectorPath vectorPath()
{
    const TextKernels& kernels = textKernels();
    if (&kernels == &avx2TextKernels) return VectorPath::avx2;
    return &kernels == &sse2TextKernels ? VectorPath::sse2 : VectorPath::scalar;
}

const TextKernels& textKernels()
{
    const TextKernels* used = usedKernels.load(std::memory_order_acquire);
    if (used != nullptr) return *used;
    static const TextKernels& chosen = textKernels(settingOrWidest());
    return chosen;
}

void useVectorPath(VectorPath path)
{
    usedKernels.store(&textKernels(path), std::memory_order_release);
}
