/*
 * Tests the tracked memory functions and the growing byte buffer built for the script code. The
 * fixture forgets tracked blocks before a test and frees the tracked ones after it, so a test may
 * leave its buffers unfreed.
 */
#include "DadU/Src/Memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { scMem_Forget(); }
  void TearDown() override { scMem_FreeAll(); }
};

TEST_F(MemoryTest, AllocIsZeroFilled) {
  auto* bytes = static_cast<unsigned char*>(scMem_Alloc(64));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(MemoryTest, GrowthFollowsTheEighthPlusCountPlus256Rule) {
  scBuffer buffer;
  scBuf_Init(&buffer, 4090);
  const char filler[4070] = {};
  scBuf_Append(&buffer, 4070, filler);
  EXPECT_EQ(buffer.capacity, 4090);
  scBuf_Append(&buffer, 10, filler);  // 4090 <= 4070 + 16 + 10
  // An eighth of 4090 is 511 in whole numbers, so the capacity becomes 4867.
  EXPECT_EQ(buffer.capacity, 4090 + 511 + 10 + 256);
  EXPECT_EQ(buffer.length, 4080);
}

TEST_F(MemoryTest, Align4AndStringAppends) {
  struct Case { int startLength; int expectedLength; const char* why; };
  const Case cases[] = {
      {0, 0, "empty buffer is aligned"},
      {4, 4, "multiple of four appends nothing"},
      {5, 8, "length five gets three zero bytes"},
      {7, 8, "length seven gets one zero byte"},
  };
  for (const Case& c : cases) {
    scBuffer buffer;
    scBuf_Init(&buffer, 8);
    // The filler is ones, so that the zero bytes added by the alignment stand out from the data.
    const char ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    scBuf_Append(&buffer, c.startLength, ones);
    scBuf_Align4(&buffer);
    EXPECT_EQ(buffer.length, c.expectedLength) << c.why;
    for (int i = c.startLength; i < buffer.length; ++i) EXPECT_EQ(buffer.data[i], 0) << c.why;
    scBuf_Free(&buffer);
  }
  scBuffer text;
  scBuf_Init(&text, 0);
  scBuf_AppendString(&text, "");
  EXPECT_EQ(text.length, 1) << "empty text appends its terminator";
  scBuf_AppendInt(&text, 0x04030201);
  // The int starts at byte 1, right behind the terminator, so it is unaligned and has to be
  // compared as bytes.
  EXPECT_EQ(std::memcmp(text.data + 1, "\x01\x02\x03\x04", 4), 0) << "ints are little-endian";
}

TEST_F(MemoryTest, ForgetKeepsEarlierBlocksAliveAndFreeAllFreesReallocatedOnce) {
  char* kept = scMem_Strdup("host registration");
  scMem_Forget();
  void* block = scMem_Alloc(16);
  block = scMem_Realloc(block, 100000);
  scMem_Free(nullptr);
  scMem_Free(std::malloc(8));  // untracked block is simply freed
  scMem_FreeAll();             // frees the grown block exactly once (ASan checks)
  EXPECT_STREQ(kept, "host registration");
  // The block left the tracked list at scMem_Forget, so scMem_FreeAll passed it by and the test
  // has to free it.
  std::free(kept);
}

}  // namespace
