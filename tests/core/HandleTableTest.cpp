/*
 * Checks that a handle table gives out numbers for pointers and turns them back only while the
 * object is registered under the same kind. A handle carries a slot index in its low 18 bits and a
 * generation above them. Removing an object frees its slot for a later Add, and the changed
 * generation keeps the old number from reaching the new object.
 */
#include "core/HandleTable.h"

#include <gtest/gtest.h>

namespace {

constexpr uint8_t kObjectKind = 1;
constexpr uint8_t kSoundKind = 2;

TEST(HandleTableTest, HandleResolvesUntilRemovedThenNull) {
  HandleTable table;
  int object = 0;
  const uint32_t handle = table.Add(&object, kObjectKind);
  ASSERT_NE(handle, 0u);
  EXPECT_GE(handle, kHandleBase) << "handles lie in the range scripts can never address";
  EXPECT_EQ(table.Get<int>(handle, kObjectKind), &object);
  table.Remove(handle);
  EXPECT_EQ(table.Resolve(handle, kObjectKind), nullptr);
  table.Remove(handle);  // a second removal is ignored
  EXPECT_EQ(table.LiveCount(), 0u);
}

TEST(HandleTableTest, StaleHandleOfAReusedSlotStaysNull) {
  HandleTable table;
  int first = 1, second = 2;
  const uint32_t old = table.Add(&first, kObjectKind);
  table.Remove(old);
  const uint32_t fresh = table.Add(&second, kObjectKind);
  EXPECT_EQ(fresh & 0x3FFFFu, old & 0x3FFFFu) << "the slot is reused";
  EXPECT_NE(fresh, old);
  EXPECT_EQ(table.Resolve(old, kObjectKind), nullptr);
  EXPECT_EQ(table.Resolve(fresh, kObjectKind), &second);
}

TEST(HandleTableTest, NumbersThatAreNoHandlesResolveToNull) {
  HandleTable table;
  int object = 0;
  const uint32_t handle = table.Add(&object, kObjectKind);
  struct Case { uint32_t value; uint8_t kind; const char* why; };
  // Each value differs from the valid handle in one respect or is a plain number. Clearing the top
  // four bits takes away the handle range, adding 1 names the next slot while only one is in use,
  // and flipping bit 18 changes the lowest generation bit.
  const Case cases[] = {
      {0, kObjectKind, "zero is none"},
      {handle, kSoundKind, "a handle of another kind"},
      {handle & 0x0FFFFFFFu, kObjectKind, "a script address with the same low bits"},
      {handle + 1, kObjectKind, "an index past the table"},
      {handle ^ (1u << 18), kObjectKind, "another generation"},
      {0xFFFFFFFFu, kObjectKind, "minus one"},
  };
  for (const Case& c : cases) EXPECT_EQ(table.Resolve(c.value, c.kind), nullptr) << c.why;
  EXPECT_EQ(table.Add(nullptr, kObjectKind), 0u) << "null gets no handle";
}

TEST(HandleTableTest, FullTableGivesNoHandleUntilASlotIsFree) {
  // An index of 18 bits: one more slot would spill into the generation and make a
  // handle that names slot 0.
  HandleTable table;
  int object = 0;
  uint32_t last = 0;
  // The same pointer goes in every time, so the table gives each Add a slot of its own and does
  // not merge duplicates.
  for (uint32_t i = 0; i < HandleTable::kMaxSlots; ++i) last = table.Add(&object, kObjectKind);
  ASSERT_NE(last, 0u) << "the last of 262144 slots is taken";
  EXPECT_EQ(last & 0x3FFFFu, HandleTable::kMaxSlots - 1);
  EXPECT_EQ(table.Resolve(last, kObjectKind), &object);
  EXPECT_EQ(table.Add(&object, kObjectKind), 0u) << "slot 262145 does not exist";
  EXPECT_EQ(table.LiveCount(), HandleTable::kMaxSlots);
  table.Remove(last);
  const uint32_t again = table.Add(&object, kObjectKind);
  EXPECT_EQ(again & 0x3FFFFu, HandleTable::kMaxSlots - 1) << "the freed slot is taken again";
  EXPECT_EQ(table.Resolve(last, kObjectKind), nullptr);
}

}  // namespace
