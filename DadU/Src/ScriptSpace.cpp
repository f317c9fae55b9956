// Free ranges are kept in an ordered map keyed by start address, so neighbours are
// found in O(log n) when a block is freed and merged. Committed memory only grows: a
// level's scripts reach their high-water mark early and stay near it, and giving pages
// back would only be re-committed at the next level.
#include "DadU/Src/ScriptSpace.h"

#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/AddressSpace.h"

namespace {

constexpr uint64_t kReservedBytes = uint64_t{1} << 32;
constexpr uint32_t kCommitStep = 1u << 20;  // commit a MiB at a time: few system calls
constexpr uint32_t kBlockAlign = 16;

uint8_t* base = nullptr;
uint32_t committedEnd = kScriptNullZone;  // everything below is committed (except the null zone)
uint32_t top = kScriptNullZone;           // end of the highest block ever handed out
std::map<uint32_t, uint32_t> freeRanges;  // start -> size
std::unordered_map<uint32_t, uint32_t> blockSizes;

uint32_t RoundUp(uint32_t value, uint32_t step) { return (value + step - 1) / step * step; }

bool CommitTo(uint64_t end) {
  if (end <= committedEnd) return true;
  const uint64_t newEnd = (end + kCommitStep - 1) / kCommitStep * kCommitStep;
  if (newEnd > kScriptHandleBase) return false;
  if (!platform::CommitAddressSpace(base + committedEnd, newEnd - committedEnd)) return false;
  committedEnd = static_cast<uint32_t>(newEnd);
  return true;
}

uint32_t TakeFreeRange(uint32_t size) {
  for (auto it = freeRanges.begin(); it != freeRanges.end(); ++it) {
    if (it->second < size) continue;
    const uint32_t address = it->first;
    const uint32_t rest = it->second - size;
    freeRanges.erase(it);
    if (rest > 0) freeRanges.emplace(address + size, rest);
    return address;
  }
  return 0;
}

}  // namespace

bool scSpace_Init() {
  if (base) return true;
  base = static_cast<uint8_t*>(platform::ReserveAddressSpace(kReservedBytes));
  return base != nullptr;
}

uint32_t scSpace_Alloc(uint32_t size) {
  if (!scSpace_Init()) return 0;
  if (size == 0) size = 1;
  if (size > kScriptHandleBase) return 0;
  const uint32_t rounded = RoundUp(size, kBlockAlign);
  uint32_t address = TakeFreeRange(rounded);
  if (address == 0) {
    if (!CommitTo(uint64_t{top} + rounded)) return 0;
    address = top;
    top += rounded;
  }
  std::memset(base + address, 0, rounded);
  blockSizes[address] = rounded;
  return address;
}

void scSpace_Free(uint32_t address) {
  const auto found = blockSizes.find(address);
  if (found == blockSizes.end()) return;
  uint32_t start = address;
  uint32_t size = found->second;
  blockSizes.erase(found);
  // Merge with the free neighbours on either side.
  auto next = freeRanges.lower_bound(start);
  if (next != freeRanges.end() && start + size == next->first) {
    size += next->second;
    next = freeRanges.erase(next);
  }
  if (next != freeRanges.begin()) {
    auto previous = std::prev(next);
    if (previous->first + previous->second == start) {
      start = previous->first;
      size += previous->second;
      freeRanges.erase(previous);
    }
  }
  if (start + size == top) {
    top = start;  // the highest range goes back to the bump pointer
  } else {
    freeRanges.emplace(start, size);
  }
}

uint32_t scSpace_BlockSize(uint32_t address) {
  const auto found = blockSizes.find(address);
  return found == blockSizes.end() ? 0 : found->second;
}

uint32_t scSpace_End() { return committedEnd; }

uint8_t* scSpace_Base() { return base; }

uint32_t scSpace_AddressOf(const void* host) {
  return static_cast<uint32_t>(static_cast<const uint8_t*>(host) - base);
}
