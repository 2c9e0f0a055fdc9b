// A list of NUL-terminated strings packed one after the other in one block,
// with an index of where each starts: two allocations for the whole list.
// The list ends at the first empty string, so an empty string is kept as " ".
#pragma once

#include "platform/Platform.h"
#include "text/DPointerArray.h"

template <typename Unit>
class DPackedStringList {
public:
    DPackedStringList();
    ~DPackedStringList();

    DPackedStringList(const DPackedStringList&) = delete;
    DPackedStringList& operator=(const DPackedStringList&) = delete;

    int count() const { return m_count; }
    int used() const { return m_used; }
    int blockCapacity() const { return m_blockCapacity; }
    // String i, or an empty string outside the list.
    const Unit* item(int i) const;

    // Adds name and value as a pair, only when neither is blank.
    void addPair(const Unit* name, const Unit* value);
    // Adds the tokens of text split at any of the delimiters.
    void tokenize(const Unit* text, const Unit* delimiters, bool keepEmpty);
    void clear();

protected:
    // Units taken (length + 1), or 0 when the block cannot grow.
    int addUnits(const Unit* text, int length);

private:
    bool growBlock(int length);
    void rebuildIndex();
    void dropLast();

    int m_count = 0;
    int m_used = 1;
    int m_blockCapacity = 0;
    Unit* m_block = nullptr;
    DPointerArray m_index;
};

extern template class DPackedStringList<char>;
extern template class DPackedStringList<WCHAR>;
