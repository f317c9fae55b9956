// The small-block allocator of library texts: size classes, reuse, and releases of
// addresses it never gave out.
#include "DadU/Src/SmallBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DadU/Src/ScriptSpace.h"

namespace {

TEST(SmallBlocksTest, RequestsRoundUpToTheirClass) {
  ASSERT_TRUE(scSpace_Init());
  struct Row {
    uint32_t size;
    uint32_t capacity;
    const char* reason;
  };
  // The rows sit on both sides of a class border: 16 stays at 16, while 17 moves to 32.
  const Row rows[] = {
      {0, 16, "an empty text still takes the smallest block"},
      {1, 16, "the smallest class"},
      {16, 16, "exactly a class"},
      {17, 32, "one past a class"},
      {2048, 2048, "the largest small class"},
  };
  for (const Row& row : rows) {
    const uint32_t block = scSmall_Alloc(row.size);
    ASSERT_NE(block, 0u) << row.reason;
    EXPECT_EQ(scSmall_Capacity(block), row.capacity) << row.reason;
    EXPECT_EQ(block % 16, 0u) << row.reason;
    EXPECT_TRUE(scSmall_Free(block)) << row.reason;
  }
  const uint32_t large = scSmall_Alloc(2049);
  ASSERT_NE(large, 0u);
  EXPECT_GE(scSmall_Capacity(large), 2049u) << "one past the largest class comes from the space";
  EXPECT_TRUE(scSmall_Free(large));
  EXPECT_EQ(scSmall_Capacity(large), 0u);
}

TEST(SmallBlocksTest, ReleasedBlocksAreReusedAndForeignAddressesIgnored) {
  ASSERT_TRUE(scSpace_Init());
  // The count covers the whole process, so the test compares against this starting value and not
  // against zero.
  const uint32_t live = scSmall_LiveCount();
  // 20 bytes take a block of the 32-byte class. The later request for 30 falls into the same class
  // and can therefore receive the block released as first.
  const uint32_t first = scSmall_Alloc(20);
  const uint32_t second = scSmall_Alloc(20);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(scSmall_LiveCount(), live + 2);
  EXPECT_TRUE(scSmall_Free(first));
  // The three refused releases must also leave the live count alone, or the comparison at the end
  // would be off.
  EXPECT_FALSE(scSmall_Free(first)) << "a second release";
  EXPECT_FALSE(scSmall_Free(second + 4)) << "inside a block";
  EXPECT_FALSE(scSmall_Free(0));
  EXPECT_EQ(scSmall_Alloc(30), first) << "the released block of the class comes back first";
  EXPECT_TRUE(scSmall_Free(first));
  EXPECT_TRUE(scSmall_Free(second));
  EXPECT_EQ(scSmall_LiveCount(), live);
}

TEST(SmallBlocksTest, ManyBlocksSpanPages) {
  ASSERT_TRUE(scSpace_Init());
  std::vector<uint32_t> blocks;
  for (int i = 0; i < 5000; ++i) blocks.push_back(scSmall_Alloc(24));  // 32-byte class, 3 pages
  // Sorting puts equal addresses side by side for adjacent_find and moves a failed allocation,
  // which is 0, to the front. One look at front() thus covers all 5000 requests, together 5000 *
  // 32 = 160000 bytes.
  std::sort(blocks.begin(), blocks.end());
  EXPECT_EQ(std::adjacent_find(blocks.begin(), blocks.end()), blocks.end()) << "no block given twice";
  EXPECT_NE(blocks.front(), 0u);
  for (uint32_t block : blocks) EXPECT_TRUE(scSmall_Free(block));
}

}  // namespace
