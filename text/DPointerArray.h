// A growable array of pointers; the packed string lists keep their index in one.
#pragma once

class DPointerArray {
public:
    explicit DPointerArray(int initialCapacity, void* defaultItem = nullptr, bool fillNewSlots = false,
                           bool throwOnFailure = true);
    ~DPointerArray();

    DPointerArray(const DPointerArray&) = delete;
    DPointerArray& operator=(const DPointerArray&) = delete;

    int capacity() const { return m_capacity; }
    int count() const { return m_count; }
    // Entry i, or null outside the entries in use.
    void* at(int i) const { return i >= 0 && i < m_count ? m_items[i] : nullptr; }

    // Capacity for n entries; false (or std::bad_alloc) when memory is refused.
    bool ensure(int n);
    void setAt(int i, void* item);
    void clear() { m_count = 0; }

private:
    bool grow(int n, bool throwOnFailure);

    int m_capacity = 0;
    int m_count = 0;
    void** m_items = nullptr;
    void* m_defaultItem;
    bool m_fillNewSlots;
    bool m_throwOnFailure;
};
