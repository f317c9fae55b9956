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

}  // namespace
