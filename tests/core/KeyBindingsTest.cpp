/*
 * Checks the key and action name tables, the default bindings and the refusal of codes that have
 * no binding slot. Names and bindings are separate ranges: code 255 has a name, but slots end at
 * 254. A refused binding changes nothing and leaves one line in the log, which the last test
 * compares as a whole.
 */
#include "core/KeyBindings.h"

#include <gtest/gtest.h>

#include <string>

#include "FileText.h"
#include "TestFolder.h"
#include "core/Log.h"

namespace {

// The folder member is built before the constructor body runs, so its path is ready for OpenLog.
// Bindings are process-wide and are reset for each test.
class KeyBindingsTest : public ::testing::Test {
 protected:
  KeyBindingsTest() {
    core::OpenLog(folder.path.c_str());
    core::ClearKeyBindings();
    core::ApplyDefaultKeyBindings();
  }
  TestFolder folder{"korvel-console"};
};

TEST_F(KeyBindingsTest, NameTablesAreOrderedAndComplete) {
  // Strictly rising codes also rule out two rows with the same code.
  for (int row = 1; row < core::kKeyNameCount; ++row) {
    EXPECT_LT(core::kKeyNameTable[row - 1].code, core::kKeyNameTable[row].code) << row;
  }
  EXPECT_STREQ(core::GetKeyName(41), "`");
  EXPECT_STREQ(core::GetKeyName(43), "\\");
  EXPECT_STREQ(core::GetKeyName(255), "CONTROLLER6");
  EXPECT_EQ(core::GetKeyName(58), nullptr);
  EXPECT_EQ(core::GetActionName(16), nullptr) << "16 to 19 name no action";
  EXPECT_STREQ(core::GetActionName(29), "ALT_ATTACK");
  // FindKeyName returns a table row, not a key code, hence the lookup.
  EXPECT_EQ(core::kKeyNameTable[core::FindKeyName("mwheelup")].code, 243)
      << "names match without regard to case";
  EXPECT_EQ(core::FindActionName("Quick_Load"), 28);
  EXPECT_EQ(core::FindKeyName("NOKEY"), -1);
}

TEST_F(KeyBindingsTest, DefaultsPutTwoKeysOnWalkForward) {
  int key1 = 0, key2 = 0;
  core::FindKeysByAction(int(core::Action::WalkForward), key1, key2);
  EXPECT_EQ(key1, 17);
  EXPECT_EQ(key2, 200);
  // key1 and key2 still hold 17 and 200, so reading -1 proves that both are overwritten when
  // nothing is found.
  core::FindKeysByAction(int(core::Action::Zoom), key1, key2);
  EXPECT_EQ(key1, -1) << "ZOOM has no default key";
  EXPECT_EQ(key2, -1);
  EXPECT_EQ(core::KeyBinding(240), int(core::Action::Attack)) << "the left mouse button attacks";
}

TEST_F(KeyBindingsTest, CodesWithoutASlotAreRefusedAndLogged) {
  struct Row {
    int keyCode;
    const char* reason;
  };
  const Row rows[] = {
      {255, "CONTROLLER6 has a name but no slot"},
      {256, "just past the key codes"},
      {-1, "negative"},
      {100000, "far outside"},
  };
  std::string expectedLog;
  for (const Row& row : rows) {
    EXPECT_FALSE(core::SetKeyBinding(row.keyCode, int(core::Action::Jump))) << row.reason;
    EXPECT_EQ(core::KeyBinding(row.keyCode), core::kNoAction) << row.reason;
    expectedLog += "Key code " + std::to_string(row.keyCode) +
                   " cannot be bound (codes 0 to 254 have a slot)\n";
  }
  EXPECT_EQ(ReadText(folder.path / "log.out"), "Program started.\n" + expectedLog);
  EXPECT_TRUE(core::SetKeyBinding(254, int(core::Action::Jump)));
  EXPECT_TRUE(core::SetKeyBinding(0, core::kNoAction));
}

}  // namespace
