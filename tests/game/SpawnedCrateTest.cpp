// "spawn crate" through the scene console: the pool's item_crate is copied with its
// rigid body, which falls onto the floor and rests there.
#include <gtest/gtest.h>

#include "game/SceneConsole.h"
#include "physics/BodyFixture.h"
#include "scene/Scene.h"

namespace {

class SpawnedCrateTest : public test::BodyTest {};

TEST_F(SpawnedCrateTest, ASpawnedCrateFallsAndRestsOnTheFloor) {
  // The floor's top at -200, below the spawn point (50 below the eye at the origin).
  AddBoxObject("floor", {0, 0, -250}, {2000, 2000, 50});
  AddBodyObject("item_crate", {0, 0, 0}, {24, 24, 24}, RigidElement("crate", "20"), scene::kListPool);
  game::SceneConsole sceneConsole(*console, Scene());
  ASSERT_TRUE(console->ExecuteLine("spawn crate"));
  EXPECT_EQ(LogText().find("not found"), std::string::npos);
  ASSERT_EQ(Scene().DynamicObjects().size(), 1u);
  scene::GAME_OBJECT* crate = Scene().DynamicObjects()[0];
  ASSERT_NE(LinkOf(*crate).Body(), nullptr);
  for (int step = 0; step < 300; ++step) {
    (void)world->ProcessPhysics(step == 0);
    scene::LINK::UpdateTree(crate, static_cast<uint32_t>(step + 1));
  }
  core::vec3_t position;
  ASSERT_TRUE(crate->GetBonePosition(0, position));
  EXPECT_NEAR(position.z, -200.0f + 24.0f, 0.5f) << "bone 0 at floor height + half size";
  EXPECT_TRUE(LinkOf(*crate).Body()->isAsleep);
  EXPECT_EQ(LogText().find("object_hit"), std::string::npos);
}

}  // namespace
