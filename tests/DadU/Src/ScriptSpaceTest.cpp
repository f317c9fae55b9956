/*
 * Exercises the allocator behind script addresses: blocks are rounded up, cleared, reused after
 * release, merged with free neighbours, and refused when too large. Only the first test calls
 * scSpace_Init; the later ones allocate from the same process-wide space. Each test frees what it
 * took, so the next finds that memory available again.
 */
#include "DadU/Src/ScriptSpace.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ScriptSpaceTest, BlocksAreZeroedAlignedAndAboveTheNullZone) {
  ASSERT_TRUE(scSpace_Init());
  const uint32_t block = scSpace_Alloc(100);
  ASSERT_NE(block, 0u);
  EXPECT_GE(block, kScriptNullZone);
  EXPECT_EQ(block % 16, 0u);
  // 100 is rounded up to the next multiple of 16: 7 * 16 = 112.
  EXPECT_EQ(scSpace_BlockSize(block), 112u);
  // The fill makes the later zero at offset 50 meaningful: without it, memory that was never
  // written would pass too.
  std::memset(scSpace_Host(block), 0xAB, 100);
  scSpace_Free(block);
  const uint32_t again = scSpace_Alloc(100);
  EXPECT_EQ(again, block) << "a freed block is reused";
  EXPECT_EQ(scSpace_Host(again)[50], 0) << "and handed out cleared";
  EXPECT_EQ(scSpace_AddressOf(scSpace_Host(again)), again);
  scSpace_Free(again);
}

TEST(ScriptSpaceTest, FreedNeighboursMergeSoALargerBlockFits) {
  const uint32_t a = scSpace_Alloc(64);
  const uint32_t b = scSpace_Alloc(64);
  const uint32_t c = scSpace_Alloc(64);
  const uint32_t guard = scSpace_Alloc(16);  // keeps the three off the top
  // b goes last, when both its neighbours are free, so its release has to join on both sides; only
  // then do 3 * 64 = 192 bytes start at a.
  scSpace_Free(a);
  scSpace_Free(c);
  scSpace_Free(b);
  EXPECT_EQ(scSpace_Alloc(192), a) << "a, b and c merged into one range";
  // The address in a now belongs to the 192-byte block, so this one call releases the whole range.
  scSpace_Free(a);
  scSpace_Free(guard);
  scSpace_Free(12345);  // unknown addresses are ignored
  EXPECT_EQ(scSpace_BlockSize(12345), 0u);
}

TEST(ScriptSpaceTest, ValidityOfRanges) {
  const uint32_t block = scSpace_Alloc(32);
  struct Case { uint32_t address; uint64_t size; bool isValid; const char* why; };
  const Case cases[] = {
      {block, 32, true, "inside a block"},
      {0, 1, false, "null"},
      {kScriptNullZone - 1, 1, false, "the last byte of the null zone"},
      {kScriptNullZone, 0, true, "the first byte above the null zone, nothing read"},
      {scSpace_End() - 4, 4, true, "the last committed word"},
      {scSpace_End() - 3, 4, false, "a word crossing the committed end"},
      {kScriptHandleBase, 1, false, "handles are never memory"},
      {0xFFFFFFFCu, 8, false, "a range wrapping past 2^32"},
  };
  for (const Case& c : cases) EXPECT_EQ(scSpace_IsValid(c.address, c.size), c.isValid) << c.why;
  scSpace_Free(block);
}

TEST(ScriptSpaceTest, OversizedRequestsFail) {
  EXPECT_EQ(scSpace_Alloc(0xF0000001u), 0u);
  EXPECT_EQ(scSpace_Alloc(0xEFFFFFF0u), 0u) << "more than the space can commit below the handles";
}

}  // namespace
