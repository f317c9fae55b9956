// The play level the build wrote into data/ ("map play"), loaded by the scene's own
// loader with the real controllers: its four doors run as their scriptnames ask, the
// switch holds the locked door open and locks it again, and the pool holds every effect
// object the props' hit table names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GameFixture.h"
#include "game/DefaultController.h"
#include "game/HitEffectTable.h"
#include "objects/Occluder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(KORVEL_SOURCE_DIR) / "data";

class SamplePlayDoorsTest : public test::GameTest {
 protected:
  void SetUp() override {
    if (!fs::exists(kData / "start_level_play.xml")) GTEST_SKIP() << "the sample game is not built";
    GameTest::SetUp();
    for (const char* file : {"start_level_play.xml", "Effects.XML"}) fs::copy(kData / file, root / file);
    fs::create_directories(root / "scripts");
    for (const char* script : {"switch.scv", "level.scv"}) {
      fs::copy(kData / "scripts" / script, root / "scripts" / script);
    }
    objects::RegisterOccluderKind(services);
    Scene().LoadLevel("start_level_play.xml");
    Frame(16);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    GameTest::TearDown();
  }
  template <class T>
  T* ControllerNamed(const char* name) {
    scene::GAME_OBJECT* object = Find(name);
    return object ? game::ControllerCast<T>(object->GetController()) : nullptr;
  }
  bool IsInPool(const std::string& name) {
    for (const scene::GAME_OBJECT* object : Scene().Pool().objects) {
      if (name == object->name) return true;
    }
    return false;
  }
  void Use(const char* name) {
    scene::message m = scene::MakeMessage(scene::EM_NOTIFY, Find(name)->Handle());
    m.lparam = game::kNotifyUse;
    ASSERT_TRUE(Scene().PostMessage(m));
    Scene().DispatchMessages();
    Scene().DispatchMessages();  // what the switch's script posted
  }
};

TEST_F(SamplePlayDoorsTest, TheDoorsRunAsTheirScriptnamesAsk) {
  const struct {
    const char* name;
    game::ControllerType type;
    int objectClass;
    int flag;  // needs the key, or locked
  } rows[] = {
      {"door_hinged", game::ControllerType::Door, 8, 0},
      {"door_key", game::ControllerType::Door, 8, 1},
      {"door_sliding", game::ControllerType::AutoDoor, 9, 0},
      {"door_locked", game::ControllerType::AutoDoor, 9, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    scene::GAME_OBJECT* door = Find(row.name);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(game::TypeOf(door->GetController()), row.type);
    EXPECT_EQ(door->objectClass, row.objectClass);
    EXPECT_NE(scene::FirstNodeOfType(door, scene::kLinkTypeOccluder), nullptr) << "an occluder box";
    if (auto* hinged = ControllerNamed<game::DoorController>(row.name)) {
      EXPECT_EQ(hinged->needsKey, row.flag);
      EXPECT_EQ(hinged->angle, 0.0f) << "created shut";
    } else if (auto* sliding = ControllerNamed<game::AutoDoorController>(row.name)) {
      EXPECT_EQ(sliding->locked, row.flag);
      EXPECT_NEAR(sliding->slideLength, 1.86f * 48.0f, 1e-3f);
    }
  }

  // The hinged door swings from -x to -y about its hinge, away from the hero's way.
  Use("door_hinged");
  for (int frame = 0; frame < 60; ++frame) Frame(20);  // well past its 23 ticks
  EXPECT_EQ(ControllerNamed<game::DoorController>("door_hinged")->angle, 90.0f);
  const float* m = Find("door_hinged")->bones[0].world.m;
  EXPECT_NEAR(m[0], 0.0f, 1e-4f);
  EXPECT_NEAR(m[1], -1.0f, 1e-4f) << "its panel now runs to -y";
}

TEST_F(SamplePlayDoorsTest, TheSwitchHoldsTheLockedDoorOpenAndLocksItAgain) {
  auto* door = ControllerNamed<game::AutoDoorController>("door_locked");
  ASSERT_NE(door, nullptr);
  ASSERT_NE(Find("door_switch"), nullptr);
  Use("door_switch");
  EXPECT_EQ(door->heldOpen, 1);
  for (int frame = 0; frame < 30; ++frame) Frame(20);  // well past its 10 ticks
  EXPECT_EQ(door->slide, 1.0f) << "held open";
  Use("door_switch");
  EXPECT_EQ(door->locked, 1);
  EXPECT_EQ(door->heldOpen, 0);
  EXPECT_NE(LogText().find("switch: 1\n"), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("switch: 0\n"), std::string::npos) << LogText();
}

TEST_F(SamplePlayDoorsTest, ThePoolHoldsEveryEffectTheHitTableNames) {
  for (int kind = 0; kind < game::kHitEffectDamageKinds; ++kind) {
    for (int surface = 0; surface < game::kHitEffectSurfaceKinds; ++surface) {
      const game::HitEffect* cell = game::FindHitEffect(kind, surface);
      if (!cell || !cell->effect) continue;
      EXPECT_TRUE(IsInPool(cell->effect)) << cell->effect << " (kind " << kind << ", surface " << surface << ")";
    }
  }
  for (const char* fountain : {"gibs_blood_fountain", "gibs_green_fountain"}) {
    EXPECT_TRUE(IsInPool(fountain)) << fountain;
  }
}

}  // namespace
