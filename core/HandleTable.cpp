// Handle layout: kHandleBase | generation << kIndexBits | index. With 18 index bits
// and 10 generation bits the whole 28-bit range below the base's top nibble is used.
#include "core/HandleTable.h"

static_assert(HandleTable::kIndexBits + HandleTable::kGenerationBits == 28,
              "handles fill the range above kHandleBase exactly");

namespace {

// Works as a mask only while kMaxSlots is a power of two.
constexpr uint32_t kIndexMask = HandleTable::kMaxSlots - 1;
constexpr uint32_t kGenerationMask = (1u << HandleTable::kGenerationBits) - 1;

// Index 5 in generation 2 gives kHandleBase | 0x80000 | 5.
uint32_t MakeHandle(uint32_t index, uint32_t generation) {
  return kHandleBase | generation << HandleTable::kIndexBits | index;
}

}  // namespace

uint32_t HandleTable::Add(void* object, uint8_t kind) {
  if (!object) return 0;
  uint32_t index;
  // The free list is threaded through the slots and stores index + 1, so 0 can mean that it is
  // empty.
  if (freeHead != 0) {
    index = freeHead - 1;
    freeHead = slots[index].nextFree;
  } else {
    if (slots.size() >= kMaxSlots) return 0;
    index = static_cast<uint32_t>(slots.size());
    slots.push_back(Slot{nullptr, 0, 0, 0});
  }
  Slot& slot = slots[index];
  slot.object = object;
  slot.kind = kind;
  slot.nextFree = 0;
  ++liveCount;
  return MakeHandle(index, slot.generation);
}

const HandleTable::Slot* HandleTable::Find(uint32_t handle) const {
  if ((handle & 0xF0000000u) != kHandleBase) return nullptr;
  const uint32_t index = handle & kIndexMask;
  if (index >= slots.size()) return nullptr;
  const Slot& slot = slots[index];
  const uint32_t generation = (handle >> kIndexBits) & kGenerationMask;
  // The generation tells a reused slot from the object an older handle named.
  if (!slot.object || slot.generation != generation) return nullptr;
  return &slot;
}

void HandleTable::Remove(uint32_t handle) {
  // Makes a second removal harmless: without it the slot would enter the free list twice and be
  // given to two objects.
  if (!Find(handle)) return;
  const uint32_t index = handle & kIndexMask;
  Slot& slot = slots[index];
  slot.object = nullptr;
  // The mask takes 1023 + 1 back to 0, keeping the number inside its 10 bits and out of the base.
  slot.generation = (slot.generation + 1) & kGenerationMask;
  slot.nextFree = freeHead;
  freeHead = index + 1;
  --liveCount;
}

void* HandleTable::Resolve(uint32_t handle, uint8_t kind) const {
  const Slot* slot = Find(handle);
  return slot && slot->kind == kind ? slot->object : nullptr;
}
