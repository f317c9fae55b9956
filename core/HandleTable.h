// 32-bit handles of engine objects: what scripts and the 32-bit fields of messages
// hold instead of pointers. A handle is a slot index and a generation; it resolves to
// its object while the object is registered and to null after it is removed, however
// long the handle was kept. 0 is never a handle.
//
// Handles lie in [kHandleBase, 2^32), a range the script space never commits, so a
// handle read as a script address faults cleanly instead of reaching memory.
// Each slot also carries a kind, so a handle of one kind of object never resolves as
// another kind. One thread.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t kHandleBase = 0xF0000000u;

class HandleTable {
 public:
  static constexpr uint32_t kIndexBits = 18;  // 262144 live objects at most
  static constexpr uint32_t kMaxSlots = 1u << kIndexBits;
  static constexpr uint32_t kGenerationBits = 10;  // a slot is reused 1024 times before a
                                                   // stale handle could match again

  // A handle for the object, or 0 when every slot is taken. O(1).
  [[nodiscard]] uint32_t Add(void* object, uint8_t kind);

  // Forgets the object: its handle and every copy of it resolve to null from now on.
  // 0, stale and foreign handles are ignored. O(1).
  void Remove(uint32_t handle);

  // The object, or null for 0, a stale handle, a handle of another kind, or a number
  // that is no handle at all. O(1); call it on every use rather than keeping the
  // pointer across frames.
  void* Resolve(uint32_t handle, uint8_t kind) const;

  template <typename T>
  T* Get(uint32_t handle, uint8_t kind) const {
    return static_cast<T*>(Resolve(handle, kind));
  }

  uint32_t LiveCount() const { return liveCount; }

 private:
  struct Slot {
    void* object;         // null while free
    uint32_t generation;  // < 2^kGenerationBits; bumped on every removal
    uint32_t nextFree;    // index + 1 of the next free slot, 0 ends the list
    uint8_t kind;
  };
  const Slot* Find(uint32_t handle) const;

  std::vector<Slot> slots;
  uint32_t freeHead = 0;  // index + 1 of the first free slot; 0 when none
  uint32_t liveCount = 0;
};
