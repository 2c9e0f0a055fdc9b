/*
 * Checks the string lists, which pack their strings with terminators into one growing block and
 * reach them by index. The tests follow the count, the units used and the block's capacity through
 * adding, pairing, splitting and clearing, and through refused memory. An empty list already uses
 * one unit, which is why the sums begin with 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FailingHeap.h"
#include "support/TextBytes.h"
#include "text/DStringList.h"
#include "text/DWideStringList.h"

namespace {

// Copies the strings out, so that a whole list can be compared at once.
std::vector<std::string> itemsOf(const DStringList& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.count(); ++i) items.emplace_back(list.item(i));
    return items;
}

TEST(DStringList, StartsEmptyWithItsBlockAndIndex)
{
    DStringList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.used(), 1);
    EXPECT_EQ(list.blockCapacity(), 1024);
    EXPECT_STREQ(list.item(0), "");
}

TEST(DStringList, EmptyStringsAreKeptAsABlank)
{
    DStringList list;
    EXPECT_TRUE(list.add("first"));
    EXPECT_TRUE(list.add(""));
    EXPECT_TRUE(list.add(nullptr));
    EXPECT_TRUE(list.add("counted", 5));
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"first", " ", " ", "count"}));
    // Each string costs its length plus a terminator: "first" 6, the two blanks 2 each and "count"
    // 6, 17 in all with the initial unit.
    EXPECT_EQ(list.used(), 1 + 6 + 2 + 2 + 6);
    EXPECT_STREQ(list.item(-1), "");
    EXPECT_STREQ(list.item(list.count()), "");
}

TEST(DStringList, GrowingTheBlockKeepsEveryString)
{
    DStringList list;
    // After "small" 7 bytes are used, and 1021 more exceed 1024. The new capacity is the string's
    // length plus two steps of 1024 plus 1, here 3069.
    const std::string big(1020, 'b');
    ASSERT_TRUE(list.add("small"));
    ASSERT_TRUE(list.add(big.c_str()));
    EXPECT_EQ(list.blockCapacity(), 1020 + 2 * 1024 + 1);
    // These need only 110 bytes more, so they raise the count to 42 without filling the block.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(list.add(std::to_string(i).c_str()));
    EXPECT_EQ(list.count(), 42);
    EXPECT_STREQ(list.item(0), "small");
    EXPECT_EQ(std::string(list.item(1)), big);
    EXPECT_STREQ(list.item(41), "39");
}

TEST(DStringList, RefusedGrowthLeavesTheListUnchanged)
{
    DStringList list;
    ASSERT_TRUE(list.add("kept"));
    // Longer than the whole first block, so adding it must ask the heap for more. The list is
    // filled before the failure is set up.
    const std::string big(2000, 'g');
    HeapFailure failure(0, 100);
    EXPECT_FALSE(list.add(big.c_str()));
    EXPECT_EQ(itemsOf(list), std::vector<std::string>{"kept"});
    EXPECT_EQ(list.used(), 6);
}

// A pair is stored whole or not at all: a null, empty or blank half drops both. This differs from
// add(), which keeps an empty string as a blank.
TEST(DStringList, PairsNeedANameAndAValue)
{
    DStringList list;
    list.addPair("Title", "Report");
    list.addPair("Author", "");
    list.addPair("  ", "x");
    list.addPair(nullptr, "x");
    list.addPair("Subject", " \t ");
    list.addPair("Pages", "12");
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"Title", "Report", "Pages", "12"}));
}

TEST(DStringList, APairWhoseValueCannotBeAddedLeavesNoName)
{
    DStringList list;
    list.addPair("Title", "Report");
    // The name still fits in the block but the value does not, so the name must be taken back;
    // otherwise later names and values would be out of step. The short pair afterwards fits
    // without growth.
    const std::string big(3000, 'v');
    HeapFailure failure(0, 100);
    list.addPair("Comments", big.c_str());
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"Title", "Report"}));
    list.addPair("Short", "ok");
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"Title", "Report", "Short", "ok"}));
}

struct TokenizeCase {
    const char* name;
    const char* text;
    const char* delimiters;
    bool keepEmpty;
    std::vector<std::string> expected;
};

class DStringListTokenize : public ::testing::TestWithParam<TokenizeCase> {};

TEST_P(DStringListTokenize, SplitsAtTheDelimiters)
{
    DStringList list;
    list.tokenize(GetParam().text, GetParam().delimiters, GetParam().keepEmpty);
    EXPECT_EQ(itemsOf(list), GetParam().expected);
}

// Every delimiter character splits by itself, so "\r\n\r\n" yields three empty tokens, each stored
// as one blank. Without keepEmpty blank tokens are dropped as well as empty ones, and a blank or
// empty last token is dropped in either mode. With no delimiters the text stays one token.
INSTANTIATE_TEST_SUITE_P(
    Cases, DStringListTokenize,
    ::testing::Values(
        TokenizeCase{"LinesDroppingEmpty", "a\r\n\r\n  \r\nb", "\r\n", false, {"a", "b"}},
        TokenizeCase{
            "LinesKeepingEmpty", "a\r\n\r\n  \r\nb", "\r\n", true, {"a", " ", " ", " ", "  ", " ", "b"}},
        TokenizeCase{"BlankLastTokenIsDropped", "a,b,  ", ",", true, {"a", "b"}},
        TokenizeCase{"EmptyLastTokenIsDropped", "a,", ",", true, {"a"}},
        TokenizeCase{"NoDelimiters", "whole text", "", false, {"whole text"}},
        TokenizeCase{"EmptyText", "", ",", true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DStringList, ClearKeepsTheBlock)
{
    DStringList list;
    // 1500 characters force the block to grow, so the later check can tell a kept block from a
    // fresh one of 1024.
    list.add(std::string(1500, 'c').c_str());
    const int grown = list.blockCapacity();
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.used(), 1);
    EXPECT_EQ(list.blockCapacity(), grown);
    EXPECT_STREQ(list.item(0), "");
    list.add("again");
    EXPECT_STREQ(list.item(0), "again");
}

TEST(DWideStringList, CountsUnitsAndReturnsWhatEachAddTook)
{
    DWideStringList list;
    EXPECT_EQ(list.blockCapacity(), 1024);
    // The return value is the units taken, terminator included: 5 for "name", and 2 for the empty
    // string, stored as a blank.
    EXPECT_EQ(list.add(OSV_WIDE("name")), 5);
    EXPECT_EQ(list.add(OSV_WIDE("")), 2);
    EXPECT_EQ(list.used(), 1 + 5 + 2);
    EXPECT_EQ(WideText(list.item(1)), WideText(OSV_WIDE(" ")));
    EXPECT_EQ(WideText(list.item(2)), WideText());

    // Splitting appends to what is there: x, y and z join the two earlier strings, and the empty
    // token is left out.
    list.tokenize(OSV_WIDE("x;y;;z"), OSV_WIDE(";"), false);
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(WideText(list.item(4)), WideText(OSV_WIDE("z")));
}

}  // namespace
