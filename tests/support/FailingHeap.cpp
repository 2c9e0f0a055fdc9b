// The tests' heap: malloc, except where a HeapFailure says to refuse.
#include "support/FailingHeap.h"

#include <cstdlib>

#include "text/Heap.h"

namespace {

struct Plan {
    bool active = false;
    int granted = 0;
    int refused = 0;
    int refusals = 0;
};

thread_local Plan plan;

}  // namespace

void* heapAllocate(std::size_t bytes)
{
    if (plan.active) {
        if (plan.granted > 0) {
            --plan.granted;
        } else if (plan.refused > 0) {
            --plan.refused;
            ++plan.refusals;
            return nullptr;
        }
    }
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void heapFree(void* block)
{
    std::free(block);
}

HeapFailure::HeapFailure(int granted, int refused)
{
    plan = Plan{true, granted, refused, 0};
}

HeapFailure::~HeapFailure()
{
    plan = Plan{};
}

int HeapFailure::refusals() const
{
    return plan.refusals;
}
