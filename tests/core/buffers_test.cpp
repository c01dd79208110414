/*
 * Checks how a pair of buffers shrinks when memory is short, and that a single buffer fails
 * instead of shrinking. The tests set an allocation budget that stands for the free memory; it is
 * state outside the fixture, so TearDown lifts it again.
 */
#include "core/buffers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/allocation_budget.h"

namespace {

struct Pair {
    platform::ByteBlock first;
    platform::ByteBlock second;
};

class BuffersTest : public ::testing::Test {
  protected:
    // Runs even when a test stops at a failed ASSERT, so no later test inherits the limit.
    void TearDown() override { testing_support::SetAllocationBudget(std::nullopt); }
};

TEST_F(BuffersTest, PairShrinksToWhatMemoryAllows) {
    struct Case {
        std::optional<size_t> freeBytes;
        uint32_t size;
    };
    // Both blocks must fit, and the size is halved until they do: 32767 bytes cannot hold two of
    // 16384, so 8192 is taken. The smallest size is 512, so 1023 bytes give no pair at all.
    const Case cases[] = {
        {std::nullopt, 16384}, {32768, 16384}, {32767, 8192}, {3000, 1024},
        {2048, 1024},          {1024, 512},    {1023, 0},     {0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeBytes ? std::to_string(*c.freeBytes) + " bytes free" : "no limit");
        testing_support::SetAllocationBudget(c.freeBytes);
        Pair pair;
        EXPECT_EQ(core::AllocateBufferPair(pair.first, pair.second), c.size);
        EXPECT_EQ(pair.first.size(), c.size);
        EXPECT_EQ(pair.second.size(), c.size);
        EXPECT_EQ(static_cast<bool>(pair.first), c.size != 0);
        // Rows that got no memory come through here too, so freeing an empty pair must work.
        core::FreeBufferPair(pair.first, pair.second);
        EXPECT_FALSE(pair.first);
        EXPECT_FALSE(pair.second);
    }
}

// Blocks held from an earlier allocation do not make the new pair smaller.
TEST_F(BuffersTest, PairReplacesBlocksHeldBefore) {
    testing_support::SetAllocationBudget(32768);
    Pair pair;
    ASSERT_EQ(core::AllocateBufferPair(pair.first, pair.second), 16384u);
    EXPECT_EQ(core::AllocateBufferPair(pair.first, pair.second), 16384u);
}

TEST_F(BuffersTest, SingleBuffer) {
    platform::ByteBlock block;
    EXPECT_TRUE(core::AllocateBuffer(block, 2048));
    EXPECT_EQ(block.size(), 2048u);
    testing_support::SetAllocationBudget(4096);
    platform::ByteBlock other;
    // Asks for the whole budget while the first block is still held; the block must come back
    // empty, not smaller.
    EXPECT_FALSE(core::AllocateBuffer(other, 4096));
    EXPECT_FALSE(other);
}

}  // namespace
