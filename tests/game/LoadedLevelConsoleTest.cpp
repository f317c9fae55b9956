// "map" and "spawn" on a level loaded by the scene's own loader: map clears it and
// loads "start_level_<name>.xml" freshly; spawn copies the level's pool template.
#include <gtest/gtest.h>

#include "game/SceneConsole.h"
#include "scene/SceneFileFixture.h"

namespace {

using test::ObjectXml;

// Runs console lines against a scene filled from level files written by the test itself. SetUp
// loads a first level with one dynamic object and one pool template, then runs a frame, so each
// test starts from a level already in play. The console works on that same scene and is therefore
// destroyed before the base fixture tears it down.
class LoadedLevelConsoleTest : public test::SceneFileTest {
 protected:
  void SetUp() override {
    test::SceneFileTest::SetUp();
    sceneConsole = std::make_unique<game::SceneConsole>(*console, Scene());
    WriteGameFile("Start.XML", "<scene><dynamic_objects>" + ObjectXml("name=\"first\"") +
                                   "</dynamic_objects><pool_objects>" + ObjectXml("name=\"item_crate\"", 4) +
                                   "</pool_objects></scene>");
    WriteGameFile("start_level_x.xml",
                  "<scene><dynamic_objects>" + ObjectXml("name=\"second\"") + "</dynamic_objects></scene>");
    Scene().LoadLevel("Start.XML");
    Frame(16);
  }
  void TearDown() override {
    sceneConsole.reset();
    test::SceneFileTest::TearDown();
  }
  std::unique_ptr<game::SceneConsole> sceneConsole;
};

TEST_F(LoadedLevelConsoleTest, MapLoadsTheNamedLevelFreshly) {
  // SetUp has already loaded a level, so its steps and pictures are cleared to leave only those of
  // "map".
  physicsSteps = 0;
  pictures.clear();
  ASSERT_TRUE(console->ExecuteLine("map x"));
  Frame(16);
  EXPECT_EQ(Names(Scene().DynamicObjects()), "second");
  EXPECT_TRUE(Scene().Pool().objects.empty()) << "the old level's templates went with it";
  EXPECT_EQ(physicsSteps, 300) << "a fresh load settles the bodies";
  ASSERT_FALSE(pictures.empty());
  EXPECT_EQ(pictures.front().picture, scene::LoadPicture::BlackOut);
}

TEST_F(LoadedLevelConsoleTest, SpawnClonesThePoolObjectOfTheLevel) {
  // The console line names "crate", while the template it finds in the pool is called
  // "item_crate".
  ASSERT_TRUE(console->ExecuteLine("spawn crate"));
  EXPECT_EQ(Names(Scene().DynamicObjects()), "first item_crate");
  EXPECT_NE(Scene().DynamicObjects()[1], Scene().Pool().objects[0]) << "a copy, the template stays";
}

}  // namespace
