// The console's "map", "spawn" and "dumpstate" on a real scene, through
// Console::ExecuteLine, wired the way main wires them.
#include "game/SceneConsole.h"

#include <gtest/gtest.h>

#include "scene/SceneFixture.h"

namespace {

using core::vec3_t;

// Each test runs command lines through the console and checks what they did to the scene, its
// message queue or the state file, along with the returned success flag and the console's last
// line. The commands act through the SceneConsole that SetUp builds over the fixture's console and
// scene, so one test removes it to see them refuse.
class SceneConsoleTest : public test::SceneTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp, so the hook is there when the scene is made. It reads the member
    // at each call, so a test can move the eye later.
    hooks.viewMatrix = [this] { return view; };
    test::SceneTest::SetUp();
    sceneConsole = std::make_unique<game::SceneConsole>(*console, Scene());
  }
  void TearDown() override {
    // Goes first, as it was built on the console and scene that the base fixture then tears down.
    sceneConsole.reset();
    test::SceneTest::TearDown();
  }
  core::Matrix4x4 view;  // identity: the eye at the origin
  std::unique_ptr<game::SceneConsole> sceneConsole;
};

TEST_F(SceneConsoleTest, MapQueuesTheDeletionOfEverythingAndTheLevel) {
  scene::GAME_OBJECT* crate = MakeObject("crate");
  Scene().Add(crate, scene::kListDynamic);
  ASSERT_TRUE(console->ExecuteLine("map x"));
  EXPECT_EQ(Scene().levelName, "start_level_x.xml");
  std::vector<std::string> queue;
  // No frame has run since the command, so its messages are still queued. Each is written as
  // id/lparam, and comparing the whole list also fixes their order and number.
  for (const scene::message& m : Scene().Queue()) {
    queue.push_back(std::to_string(m.message_id) + "/" + std::to_string(m.lparam));
  }
  EXPECT_EQ(queue, (std::vector<std::string>{"4/0", "2049/65535", "2048/0"}));
  EXPECT_NE(LogText().find("Loading: start_level_x.xml"), std::string::npos);

  EXPECT_FALSE(console->ExecuteLine("map"));
  EXPECT_EQ(console->LastLine(), "map: name expected");
}

TEST_F(SceneConsoleTest, SpawnClonesThePoolItemBelowTheEye) {
  scene::GAME_OBJECT* crate = MakeObject("item_crate");
  Scene().Add(crate, scene::kListPool);
  // Without rotation, the view's translation is the eye's position negated, hence the minus signs.
  view.m[12] = -10;  // the eye at (10, 20, 30)
  view.m[13] = -20;
  view.m[14] = -30;
  Frame(16);  // the frame reads the eye from the view
  // The command is given "crate" and finds the pool's "item_crate".
  ASSERT_TRUE(console->ExecuteLine("spawn crate"));
  ASSERT_EQ(Scene().DynamicObjects().size(), 1u);
  scene::GAME_OBJECT* copy = Scene().DynamicObjects()[0];
  EXPECT_STREQ(copy->name, "item_crate");
  vec3_t position;
  ASSERT_TRUE(copy->GetBonePosition(0, position));
  EXPECT_EQ(position.x, 10.0f);
  EXPECT_EQ(position.y, 20.0f);
  EXPECT_EQ(position.z, 30.0f - game::kSpawnDepth);

  EXPECT_FALSE(console->ExecuteLine("spawn barrel"));
  EXPECT_EQ(console->LastLine(), "spawn: item not found");
  EXPECT_FALSE(console->ExecuteLine("spawn"));
  EXPECT_EQ(console->LastLine(), "spawn: item name expected");
}

TEST_F(SceneConsoleTest, DumpStateWritesTheTimeAndEveryListedObject) {
  // Sends state.txt into the test's own directory.
  core::cvar::base_dir->stringValue = root.string();
  // The space in the name shows why the dump puts names in quotes.
  scene::GAME_OBJECT* crate = MakeObject("big crate", 1, vec3_t(1, 2.5f, -3));
  Scene().Add(crate, scene::kListDynamic);
  Scene().Add(MakeObject("item_gun"), scene::kListPool);
  Frame(40);
  ASSERT_TRUE(console->ExecuteLine("dumpstate"));
  // The ids are taken from the objects, not written out as numbers. Dynamic objects come before
  // those in the pool, and coordinates have four decimals.
  const std::string expected = "time=40\nGrenadeCount=0\n"
                               "object list=dynamic id=" + std::to_string(crate->uid) +
                               " x=1.0000 y=2.5000 z=-3.0000 name=\"big crate\""
                               " class=0 superclass=0 controller=other timers=none\n"
                               "object list=pool id=" + std::to_string(Scene().Pool().objects[0]->uid) +
                               " x=0.0000 y=0.0000 z=0.0000 name=\"item_gun\""
                               " class=0 superclass=0 controller=other timers=none\n";
  EXPECT_EQ(ReadText(root / "state.txt"), expected);
  EXPECT_EQ(console->LastLine(), "dumpstate: wrote " + (root / "state.txt").string());
}

TEST_F(SceneConsoleTest, WithoutTheSceneConsoleTheCommandsSayTheyCannotActYet) {
  // The console still knows the commands after this, but they fail with a message of their own.
  sceneConsole.reset();
  EXPECT_FALSE(console->ExecuteLine("spawn crate"));
  EXPECT_FALSE(console->ExecuteLine("dumpstate"));
  EXPECT_EQ(console->LastLine(), "dumpstate: no scene");
}

}  // namespace
