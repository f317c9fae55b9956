/*
 * Checks a table that loads a resource once per base name and hands out slot numbers with a
 * reference count. The fixture's callback records the paths it is asked for, and the returned
 * slots, Find and Count show which slot was taken, shared, reused or left. In the tests on reuse,
 * failure and purging, a name such as m3 tells the slot it lands in, which relies on the slot
 * order tested before them.
 */
#include "core/ResourceTable.h"

#include <gtest/gtest.h>

namespace {

int liveRecords = 0;

// A record that owns memory, so a byte copy or a missed destructor would show under the
// sanitizers, and that counts how many exist.
struct TestRecord : core::ResourceBase {
  TestRecord() : data(std::make_unique<std::string>()) { ++liveRecords; }
  ~TestRecord() override { --liveRecords; }
  std::unique_ptr<std::string> data;
};

class ResourceTableTest : public ::testing::Test {
 protected:
  // Loads succeed unless the path holds "missing"; every load is counted.
  int Load(const std::string& path, int32_t keepLevel = -1) {
    return table.GetOrLoad(path, keepLevel, [this](TestRecord& record, const std::string& lowerPath) {
      // The path is noted before the result is decided, so a failed load is counted too. The
      // callback gets the whole path in lower case, while the table's key is the base name.
      loadedPaths.push_back(lowerPath);
      *record.data = lowerPath;
      return lowerPath.find("missing") == std::string::npos;
    });
  }
  core::ResourceTable<TestRecord> table;
  std::vector<std::string> loadedPaths;
};

TEST(ResourceBaseNameTest, CutsFoldersAndTheLastExtension) {
  struct Case {
    const char* path;
    const char* name;
    const char* reason;
  } cases[] = {
      {"Data\\Meshes\\Door.Meat3", "door", "folders and extension cut, lower case"},
      {"a.b.meat3", "a.b", "only the last extension goes"},
      {"meshes/Door", "door", "a forward slash cuts too; no extension"},
      {"meshes\\", "", "nothing after the last slash"},
  };
  for (const Case& c : cases) EXPECT_EQ(core::ResourceBaseName(c.path), c.name) << c.reason;
}

TEST_F(ResourceTableTest, SameBaseNameIsSharedAndLoadedOnce) {
  const int first = Load("a\\door.meat3");
  EXPECT_EQ(Load("b\\DOOR.MEAT3"), first);
  EXPECT_EQ(table.GetSlot(first)->referenceCount, 2);
  EXPECT_EQ(loadedPaths, std::vector<std::string>{"a\\door.meat3"});
}

TEST_F(ResourceTableTest, SlotsAreTakenInTheTableOrder) {
  std::vector<int> slots;
  for (const char* name : {"m1", "m2", "m3", "m4", "m5", "m6"}) slots.push_back(Load(name));
  // With five slots, 0 is taken first and 4, the last, is passed over: 3, 2, 1. The fifth load
  // finds none, so the table grows to ten and takes the first new slot, 5. Now 9 is last, which
  // makes 8 next.
  EXPECT_EQ(slots, (std::vector<int>{0, 3, 2, 1, 5, 8}))
      << "slot 0 first, then the highest never-taken slot below the last, growing by 5";
  EXPECT_EQ(table.Count(), 10);
  for (int slot : slots) EXPECT_EQ(table.GetSlot(slot)->ownSlotIndex, slot);
}

TEST_F(ResourceTableTest, UnreferencedSlotIsReusedOnlyInsideTheRangeAndBelowKeepLevel) {
  for (const char* name : {"m0", "m3", "m2", "m1"}) Load(name);
  table.Release(2);
  table.Release(1);
  table.Release(0);
  EXPECT_EQ(Load("new1"), 1) << "the first unreferenced slot in ascending order";
  EXPECT_EQ(table.Find("m1"), -1) << "its old record is gone";
  EXPECT_EQ(Load("new2"), 2);
  EXPECT_EQ(Load("new3"), 5) << "slot 0 is never reused: the table grows";

  // The same layout in a second table, but loaded with keep level 1000. Slot 1 is released here
  // too, yet it is not given up.
  core::ResourceTable<TestRecord> kept;
  for (const char* name : {"m0", "m3", "m2", "m1"}) kept.GetOrLoad(name, 1000, [](TestRecord&, const std::string&) { return true; });
  kept.Release(1);
  EXPECT_EQ(kept.GetOrLoad("other", -1, [](TestRecord&, const std::string&) { return true; }), 5)
      << "keep level 1000 keeps its slot";
}

TEST_F(ResourceTableTest, FailedLoadLeavesASlotTheNextLoadTakes) {
  for (const char* name : {"m0", "m3"}) Load(name);
  // The failed load used slot 2 and left it without a name, so a search for an empty name could
  // match it by mistake.
  EXPECT_EQ(Load("missing1"), -1);
  EXPECT_EQ(table.Find(""), -1) << "an unnamed slot is no resource";
  EXPECT_EQ(Load("m2"), 2) << "the failed slot is taken again";
}

TEST_F(ResourceTableTest, LongNamesAreComparedWhole) {
  // A name field of 32 bytes held 31 characters: names of 31 characters, of 32 (the 32nd
  // the first one a cut would lose) and far longer all stay apart.
  struct Row {
    size_t commonLength;
    char fill;
    const char* reason;
  } rows[] = {
      {30, 'w', "31 characters, the last one differs"},
      {31, 'x', "32 characters, the 32nd differs"},
      {40, 'y', "41 characters"},
  };
  for (const Row& row : rows) {
    // A row's own fill letter keeps its names apart from those of the other rows. The letter added
    // below makes them one longer than commonLength: 30 + 1 = 31.
    const std::string common(row.commonLength, row.fill);
    const int a = Load(common + "a.meat3");
    const int b = Load(common + "b.meat3");
    EXPECT_NE(a, b) << row.reason;
    EXPECT_EQ(Load(common + "A.MEAT3"), a) << row.reason;
    EXPECT_EQ(table.Find(common + "b"), b) << row.reason;
    EXPECT_EQ(table.Find(common), -1) << row.reason << ": a cut name matches no longer name";
  }
}

TEST_F(ResourceTableTest, PurgeRebuildsUnreferencedRecordsButNotTheEnds) {
  for (const char* name : {"m0", "m3", "m2", "m1", "m5"}) Load(name);  // grows to 10; m5 in slot 5
  for (int slot : {0, 1, 2, 5}) table.Release(slot);
  table.PurgeUnused();
  EXPECT_EQ(table.Find("m0"), 0) << "slot 0 stays even unreferenced";
  EXPECT_EQ(table.Find("m1"), -1);
  EXPECT_EQ(table.Find("m2"), -1);
  EXPECT_EQ(table.Find("m3"), 3) << "still referenced";
  EXPECT_EQ(table.Find("m5"), -1);
  // Purging puts a fresh record in the slot instead of leaving a gap, so there are still as many
  // records as slots.
  EXPECT_EQ(liveRecords, table.Count());
  table.Clear();
  EXPECT_EQ(liveRecords, 0);
  EXPECT_EQ(table.GetSlot(0), nullptr);
}

TEST_F(ResourceTableTest, GrowthKeepsRecordsInPlace) {
  Load("m0");
  const TestRecord* before = table.GetSlot(0);
  // Five slots exist after the first load, so asking for 5 does nothing. Growing to 500 gives
  // slots 0 to 499, which leaves 500 and -1 outside, and a pointer taken before it must stay
  // valid.
  EXPECT_FALSE(table.Grow(5));
  EXPECT_TRUE(table.Grow(500));
  EXPECT_EQ(table.GetSlot(0), before);
  EXPECT_EQ(*table.GetSlot(0)->data, "m0");
  EXPECT_EQ(table.GetSlot(500), nullptr);
  EXPECT_EQ(table.GetSlot(-1), nullptr);
}

}  // namespace
