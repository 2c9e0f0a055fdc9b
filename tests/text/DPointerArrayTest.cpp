/*
 * Checks how the pointer array grows, fills skipped slots, answers for indexes outside its count
 * and behaves when the heap refuses memory.
 */
#include <gtest/gtest.h>

#include <new>

#include "support/FailingHeap.h"
#include "text/DPointerArray.h"

namespace {

int marker;

TEST(DPointerArray, GrowsToTheLargerOfTheNeedAndDouble)
{
    DPointerArray array(32);
    EXPECT_EQ(array.capacity(), 32);
    // Needing 33 doubles 32 to 64; needing 500 exceeds the double, 128, and is taken as it is.
    EXPECT_TRUE(array.ensure(33));
    EXPECT_EQ(array.capacity(), 64);
    EXPECT_TRUE(array.ensure(500));
    EXPECT_EQ(array.capacity(), 500);
}

TEST(DPointerArray, SettingBeyondTheCountFillsNewSlots)
{
    DPointerArray array(2, &marker, true);
    array.setAt(0, nullptr);
    // Index 5 needs six slots, more than the double of 2. Slots 1 to 4 get the fill pointer, while
    // the null set at 0 stays; outside the count at() gives null, not the fill.
    array.setAt(5, &array);
    EXPECT_EQ(array.count(), 6);
    EXPECT_EQ(array.capacity(), 6);
    EXPECT_EQ(array.at(0), nullptr);
    EXPECT_EQ(array.at(3), &marker);
    EXPECT_EQ(array.at(5), &array);
    EXPECT_EQ(array.at(6), nullptr);
    EXPECT_EQ(array.at(-1), nullptr);
}

TEST(DPointerArray, RefusedGrowthThrowsOrReportsAsConfigured)
{
    DPointerArray throwing(1);
    DPointerArray quiet(1, nullptr, false, false);
    quiet.setAt(0, &marker);
    // Set up after both arrays, which need their first slot. From here growth is refused: the
    // default array throws, the quiet one returns false and drops the setAt().
    HeapFailure failure(0, 100);
    EXPECT_THROW(throwing.ensure(2), std::bad_alloc);
    EXPECT_FALSE(quiet.ensure(2));
    quiet.setAt(1, &marker);
    EXPECT_EQ(quiet.count(), 1);
    EXPECT_EQ(quiet.capacity(), 1);

    // Construction does not throw even with the default settings; it leaves a capacity of 0.
    DPointerArray starved(8);
    EXPECT_EQ(starved.capacity(), 0);
}

}  // namespace
