// Test control over the support library's heap.
#pragma once

// While alive, the heap grants `granted` more allocations, then refuses the
// next `refused` ones, then grants again.
class HeapFailure {
public:
    explicit HeapFailure(int granted = 0, int refused = 1);
    ~HeapFailure();

    HeapFailure(const HeapFailure&) = delete;
    HeapFailure& operator=(const HeapFailure&) = delete;

    // Allocations refused so far.
    int refusals() const;
};
