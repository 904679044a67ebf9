// The DOS build's heap arena, run on the host over a small block: first
// fit, splitting, merging of freed neighbours, exhaustion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/dos/heap_arena.h"

namespace {

const size_t ARENA_BYTES = 1024;

class HeapArenaTest : public ::testing::Test {
  protected:
    void SetUp() override { arenaInit(&arena_, memory_, memory_ + ARENA_BYTES); }
    uint8_t *alloc(size_t n) { return static_cast<uint8_t *>(arenaAlloc(&arena_, n)); }
    void release(void *p) { arenaFree(&arena_, p); }

    alignas(4) uint8_t memory_[ARENA_BYTES];
    HeapArena arena_;
};

TEST_F(HeapArenaTest, BlocksLieInsideAndApart) {
    struct Case {
        size_t sizeBytes;
    };
    const Case cases[] = {{1}, {2}, {3}, {100}, {17}, {250}};
    std::vector<std::pair<uint8_t *, size_t>> blocks;
    for (const Case &c : cases) {
        uint8_t *p = alloc(c.sizeBytes);
        ASSERT_NE(p, nullptr) << c.sizeBytes;
        EXPECT_GE(p, memory_ + ARENA_HEADER_BYTES);
        EXPECT_LE(p + c.sizeBytes, memory_ + ARENA_BYTES);
        EXPECT_EQ(uintptr_t(p) % 2, 0u) << "blocks start on even addresses";
        for (auto &b : blocks)
            EXPECT_TRUE(p + c.sizeBytes <= b.first || b.first + b.second <= p) << c.sizeBytes;
        blocks.push_back({p, c.sizeBytes});
    }
}

TEST_F(HeapArenaTest, NothingForZeroOrMoreThanTheArena) {
    EXPECT_EQ(alloc(0), nullptr);
    EXPECT_EQ(alloc(ARENA_BYTES), nullptr);
    EXPECT_EQ(alloc(ARENA_BYTES - ARENA_HEADER_BYTES + 1), nullptr);
    EXPECT_NE(alloc(ARENA_BYTES - ARENA_HEADER_BYTES), nullptr) << "the whole arena in one block";
    EXPECT_EQ(alloc(1), nullptr) << "and then nothing more";
}

TEST_F(HeapArenaTest, AFreedBlockIsFoundFirstAgain) {
    uint8_t *a = alloc(64);
    uint8_t *b = alloc(64);
    ASSERT_NE(b, nullptr);
    release(a);
    EXPECT_EQ(alloc(60), a);
    release(nullptr);
}

TEST_F(HeapArenaTest, FreedNeighboursMergeIntoOneLargerBlock) {
    // The heap filled by four blocks; the middle two freed make room for
    // one block of their combined size, and only then.
    const size_t quarter = ARENA_BYTES / 4 - ARENA_HEADER_BYTES;
    uint8_t *q[4];
    for (auto &p : q)
        ASSERT_NE(p = alloc(quarter), nullptr);
    EXPECT_EQ(alloc(1), nullptr);
    release(q[1]);
    EXPECT_EQ(alloc(quarter + 2), nullptr) << "one freed quarter is too small";
    release(q[2]);
    EXPECT_EQ(alloc(2 * quarter + ARENA_HEADER_BYTES), q[1]);
}

// Neighbours freed in any order make one block of their combined size,
// found by the first request for it: the search merges every free block
// that follows, not one only.
TEST_F(HeapArenaTest, AnyRunOfFreedNeighboursServesItsWholeSizeAtOnce) {
    const size_t EIGHTH = ARENA_BYTES / 8;
    struct Case {
        const char *what;
        std::vector<int> freed; // in the order freed
    };
    const Case cases[] = {
        {"two", {1, 2}},
        {"three, first to last", {1, 2, 3}},
        {"three, last to first", {3, 2, 1}},
        {"three, the middle first", {2, 3, 1}},
        {"three at the start", {0, 1, 2}},
        {"three at the end", {5, 6, 7}},
        {"all eight", {4, 0, 7, 1, 6, 2, 5, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        arenaInit(&arena_, memory_, memory_ + ARENA_BYTES);
        uint8_t *q[8];
        for (auto &p : q)
            ASSERT_NE(p = alloc(EIGHTH - ARENA_HEADER_BYTES), nullptr);
        ASSERT_EQ(alloc(1), nullptr);
        int first = 7;
        for (int i : c.freed) {
            release(q[i]);
            first = std::min(first, i);
        }
        size_t combined = c.freed.size() * EIGHTH - ARENA_HEADER_BYTES;
        EXPECT_EQ(alloc(combined), q[first]);
        release(q[first]);
        EXPECT_EQ(alloc(combined + 2), nullptr) << "the run is no larger";
    }
}

TEST_F(HeapArenaTest, ASmallRemainderStaysWithTheBlock) {
    // A remainder too small for a block of its own is not split off, so it
    // cannot become a sliver that no request fits.
    uint8_t *a = alloc(ARENA_BYTES - ARENA_HEADER_BYTES - ARENA_SPLIT_MIN_BYTES + 2);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(alloc(1), nullptr);
    release(a);
    EXPECT_NE(alloc(ARENA_BYTES - ARENA_HEADER_BYTES), nullptr) << "the whole arena again";
}

} // namespace
