// Size classes are powers of two from 16 bytes: a text rounds up by less than half
// its size, and a block's class is found from its size with one bit scan.
#include "DadU/Src/SmallBlocks.h"

#include <array>
#include <bit>
#include <unordered_map>
#include <vector>

#include "DadU/Src/ScriptSpace.h"

namespace {

constexpr uint32_t kSmallestClassShift = 4;  // 16 bytes
constexpr uint32_t kClassCount = 8;          // 16 .. 2048 bytes
constexpr uint32_t kLargestSmall = 1u << (kSmallestClassShift + kClassCount - 1);
constexpr uint32_t kPageBytes = 64u << 10;
constexpr uint8_t kLargeBlock = 0xFF;  // straight from the space

struct SmallState {
  std::array<std::vector<uint32_t>, kClassCount> freeBlocks;
  std::unordered_map<uint32_t, uint8_t> live;  // block address -> class or kLargeBlock
};

SmallState& Small() {
  static SmallState state;
  return state;
}

uint32_t ClassOf(uint32_t size) {
  const uint32_t rounded = std::bit_ceil(size < 16 ? 16u : size);
  return static_cast<uint32_t>(std::countr_zero(rounded)) - kSmallestClassShift;
}

uint32_t ClassBytes(uint32_t sizeClass) { return 1u << (sizeClass + kSmallestClassShift); }

bool AddPage(uint32_t sizeClass) {
  const uint32_t page = scSpace_Alloc(kPageBytes);
  if (page == 0) return false;
  const uint32_t bytes = ClassBytes(sizeClass);
  std::vector<uint32_t>& blocks = Small().freeBlocks[sizeClass];
  // Pushed from the end, so the page is handed out from its start.
  for (uint32_t at = kPageBytes; at >= bytes; at -= bytes) blocks.push_back(page + at - bytes);
  return true;
}

}  // namespace

uint32_t scSmall_Alloc(uint32_t size) {
  SmallState& small = Small();
  if (size > kLargestSmall) {
    const uint32_t block = scSpace_Alloc(size);
    if (block != 0) small.live.emplace(block, kLargeBlock);
    return block;
  }
  const uint32_t sizeClass = ClassOf(size);
  std::vector<uint32_t>& blocks = small.freeBlocks[sizeClass];
  if (blocks.empty() && !AddPage(sizeClass)) return 0;
  const uint32_t block = blocks.back();
  blocks.pop_back();
  small.live.emplace(block, static_cast<uint8_t>(sizeClass));
  return block;
}

bool scSmall_Free(uint32_t address) {
  SmallState& small = Small();
  const auto found = small.live.find(address);
  if (found == small.live.end()) return false;
  const uint8_t sizeClass = found->second;
  small.live.erase(found);
  if (sizeClass == kLargeBlock) scSpace_Free(address);
  else small.freeBlocks[sizeClass].push_back(address);
  return true;
}

uint32_t scSmall_Capacity(uint32_t address) {
  const auto found = Small().live.find(address);
  if (found == Small().live.end()) return 0;
  return found->second == kLargeBlock ? scSpace_BlockSize(address) : ClassBytes(found->second);
}

uint32_t scSmall_LiveCount() { return static_cast<uint32_t>(Small().live.size()); }
