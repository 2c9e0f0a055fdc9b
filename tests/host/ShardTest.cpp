// --shard I/N: the hash of a report path and which shard takes it.
#include <gtest/gtest.h>

#include <string>

#include "host/Shard.h"

namespace {

TEST(Fnv1a64, GivesThePublishedValues)
{
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325u);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cu);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8u);
    // Bytes, not characters: UTF-8 as it stands.
    EXPECT_NE(fnv1a64("caf\xC3\xA9"), fnv1a64("cafe"));
}

struct ShardCase {
    const char* text;
    bool valid;
    std::uint64_t index;
    std::uint64_t count;
};

class ShardText : public ::testing::TestWithParam<ShardCase> {};

TEST_P(ShardText, IsIOfNWithIBelowN)
{
    const ShardCase& c = GetParam();
    Shard shard;
    EXPECT_EQ(shard.parse(c.text), c.valid) << c.text;
    EXPECT_EQ(shard.index(), c.valid ? c.index : 0u) << c.text;
    EXPECT_EQ(shard.count(), c.valid ? c.count : 1u) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, ShardText,
                         ::testing::Values(ShardCase{"0/1", true, 0, 1}, ShardCase{"2/3", true, 2, 3},
                                           ShardCase{"007/010", true, 7, 10},
                                           ShardCase{"999999999999999998/999999999999999999", true,
                                                     999999999999999998u, 999999999999999999u},
                                           ShardCase{"3/3", false, 0, 0}, ShardCase{"0/0", false, 0, 0},
                                           ShardCase{"1", false, 0, 0}, ShardCase{"/2", false, 0, 0},
                                           ShardCase{"1/", false, 0, 0}, ShardCase{"-1/2", false, 0, 0},
                                           ShardCase{"1/2/3", false, 0, 0}, ShardCase{" 1/2", false, 0, 0},
                                           ShardCase{"1/1000000000000000000", false, 0, 0},
                                           ShardCase{"", false, 0, 0}));

TEST(ShardChoice, TakesThePathsWhoseHashLeavesItsIndex)
{
    Shard whole;
    EXPECT_TRUE(whole.takes("anything"));
    const std::string path = "sub/caf\xC3\xA9.cks";
    for (std::uint64_t count : {2u, 3u, 7u}) {
        int takers = 0;
        for (std::uint64_t index = 0; index < count; ++index) {
            Shard shard;
            ASSERT_TRUE(shard.parse(std::to_string(index) + "/" + std::to_string(count)));
            if (shard.takes(path)) {
                ++takers;
                EXPECT_EQ(index, fnv1a64(path) % count);
            }
        }
        EXPECT_EQ(takers, 1) << count;
    }
}

}  // namespace
