// The block pools: blocks of each size are distinct and usable, freed blocks
// are handed out again before a slab grows, many blocks of one size take a
// few slabs, a size freed whole hands its blocks out again in the order they
// were first made, sizes beyond the pools pass to operator new, and (with the
// address sanitizer) a freed block cannot be used.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "engine/foundation/block_pool.h"

namespace {

struct Case {
  size_t size;
  int count;
};

TEST(BlockPool, BlocksOfEverySizeAreDistinctAlignedAndUsable) {
  const size_t before = block_pool::LiveBlocks();
  for (const Case c : {Case{1, 300}, Case{16, 300}, Case{17, 300}, Case{176, 2000}, Case{272, 2000},
                       Case{block_pool::kLargestPooled, 50}, Case{block_pool::kLargestPooled + 1, 50}}) {
    SCOPED_TRACE(c.size);
    std::vector<unsigned char*> blocks;
    std::set<unsigned char*> seen;
    for (int i = 0; i < c.count; ++i) {
      auto* p = static_cast<unsigned char*>(block_pool::Allocate(c.size));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
      std::memset(p, i & 0xFF, c.size);
      EXPECT_TRUE(seen.insert(p).second);
      blocks.push_back(p);
    }
    // No block overlaps another: each still holds what was written into it.
    for (int i = 0; i < c.count; ++i)
      for (size_t k = 0; k < c.size; k += 7) ASSERT_EQ(blocks[size_t(i)][k], i & 0xFF) << i;
    for (unsigned char* p : blocks) block_pool::Free(p, c.size);
  }
  EXPECT_EQ(block_pool::LiveBlocks(), before);
  block_pool::Free(nullptr, 64);
  EXPECT_EQ(block_pool::LiveBlocks(), before);
}

TEST(BlockPool, FreedBlocksComeBackBeforeTheSlabsGrowAndManyBlocksTakeFewSlabs) {
  // A size no other test of this program uses, so that its slabs are counted
  // alone.
  constexpr size_t kSize = 1000;
  constexpr int kCount = 20000;
  const size_t slabsBefore = block_pool::SlabCount();
  std::vector<void*> blocks;
  for (int i = 0; i < kCount; ++i) blocks.push_back(block_pool::Allocate(kSize));
  const size_t slabs = block_pool::SlabCount() - slabsBefore;
  // Slabs of hundreds of blocks: far fewer slabs than blocks.
  EXPECT_LE(slabs * 100, size_t(kCount));
  for (void* p : blocks) block_pool::Free(p, kSize);
  blocks.clear();
  for (int i = 0; i < kCount; ++i) blocks.push_back(block_pool::Allocate(kSize));
  // The freed blocks served again: the slabs grew by fewer than they did the
  // first time (none at all, but where the sanitizer holds freed blocks back).
  EXPECT_LT(block_pool::SlabCount() - slabsBefore - slabs, slabs);
  for (void* p : blocks) block_pool::Free(p, kSize);
}

TEST(BlockPool, ASizeFreedWholeHandsOutItsBlocksAgainInTheOrderTheyWereFirstCarved) {
  // A size of its own; more blocks than the sanitizer holds back, freed in
  // an order far from the one they were made in (as a map's sprites are
  // released cell by cell), then made again as a load makes them.
  constexpr size_t kSize = 960;
  constexpr size_t kCount = 6000;
  std::vector<void*> first;
  for (size_t i = 0; i < kCount; ++i) first.push_back(block_pool::Allocate(kSize));
  const size_t slabs = block_pool::SlabCount();
  for (size_t i = 0; i < kCount; ++i) block_pool::Free(first[i * 2749 % kCount], kSize);
  std::vector<void*> again;
  for (size_t i = 0; i < kCount; ++i) again.push_back(block_pool::Allocate(kSize));
  EXPECT_EQ(again, first);
  EXPECT_EQ(block_pool::SlabCount(), slabs);
  // With one block still in use the size does not start over: the one in
  // use is never handed out.
  for (size_t i = 1; i < kCount; ++i) block_pool::Free(again[i], kSize);
  std::set<void*> seen{again[0]};
  for (size_t i = 1; i < kCount; ++i) EXPECT_TRUE(seen.insert(block_pool::Allocate(kSize)).second);
  for (void* p : seen) block_pool::Free(p, kSize);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(BlockPoolDeathTest, AFreedBlockCannotBeUsed) {
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile char*>(block_pool::Allocate(64));
        p[0] = 1;
        block_pool::Free(const_cast<char*>(p), 64);
        p[1] = 2;
      },
      "use-after-poison");
}
#endif

}  // namespace
