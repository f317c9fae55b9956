// The range level the build wrote into data/ ("map range"), loaded by the scene's own
// loader with the real controllers: the hero takes the arsenal his saved state in the
// level gives him, as a saved game's hero does, and a target's script logs each damage
// it takes with the arguments ON_DAMAGE receives.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>

#include "GameFixture.h"
#include "game/Arsenal.h"
#include "physics/PhysicsAnimation.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(KORVEL_SOURCE_DIR) / "data";

class SampleRangeLevelTest : public test::GameTest {
 protected:
  void SetUp() override {
    if (!fs::exists(kData / "start_level_range.xml")) GTEST_SKIP() << "the sample game is not built";
    GameTest::SetUp();
    for (const char* file : {"start_level_range.xml", "Effects.XML"}) fs::copy(kData / file, root / file);
    fs::create_directories(root / "scripts");
    fs::copy(kData / "scripts" / "target.scv", root / "scripts" / "target.scv");
    game::SetUpWeapons(true);  // what the level gives replaces whatever was there
    physics::RegisterPhysicsKinds(services);
    Scene().LoadLevel("start_level_range.xml");
    Frame(16);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    GameTest::TearDown();
  }
};

TEST_F(SampleRangeLevelTest, TheHeroHoldsTheMakarovHisSavedArsenalGives) {
  EXPECT_EQ(LogText().find("Hero save"), std::string::npos) << LogText();
  EXPECT_EQ(game::CurrentWeapon, game::kWeaponMakarov);
  for (int id = 0; id < game::kWeaponCount; ++id) {
    const bool isOwned = id == game::kWeaponFists || id == game::kWeaponMakarov || id == game::kWeaponF1;
    EXPECT_EQ(game::WeaponTable[id].owned, isOwned ? 1 : 0) << "weapon " << id;
    // Every weapon keeps the ammunition kinds it starts with, so a later pickup fills it.
    EXPECT_EQ(game::WeaponTable[id].ammo, game::StartAmmoKind(id, false)) << "weapon " << id;
    EXPECT_EQ(game::WeaponTable[id].secondAmmo, game::StartAmmoKind(id, true)) << "weapon " << id;
  }
  EXPECT_EQ(game::WeaponTable[game::kWeaponMakarov].loaded, 8) << "a full clip";
  EXPECT_EQ(game::AmmoTable[0].count, 24) << "the makarov's reserve";
  EXPECT_EQ(game::AmmoTable[6].count, 2) << "two f1 grenades";
  for (int kind = 0; kind < game::kAmmoEntryCount; ++kind) {
    EXPECT_EQ(game::AmmoTable[kind].viaClip, kind <= 2 ? 1 : 0) << "kind " << kind;
  }
  const int32_t slots[game::kSlotCount] = {game::kWeaponFists, game::kWeaponMakarov, -1, -1, game::kWeaponF1, -1};
  for (int slot = 0; slot < game::kSlotCount; ++slot) EXPECT_EQ(game::SlotWeaponMap[slot], slots[slot]);
  EXPECT_EQ(game::PlayerHealth(), 100);
  EXPECT_EQ(game::hasKey, 0);
}

// The view models thrown from the hand are rigid bodies (after their FreeWalk) with the
// controller they fly with, which the hero sets up as he throws them.
TEST_F(SampleRangeLevelTest, TheThrownViewModelsAreRigidBodiesWithTheirControllers) {
  const struct {
    const char* name;
    game::ControllerType type;
  } rows[] = {{"molotov_for_hero", game::ControllerType::Molotov},
              {"f1_for_hero", game::ControllerType::Grenade},
              {"brick_for_hero", game::ControllerType::Grenade}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const scene::GAME_OBJECT* model = nullptr;
    for (const scene::GAME_OBJECT* object : Scene().Pool().objects) {
      if (std::string(object->name) == row.name) model = object;
    }
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->GetAniLink(), nullptr);
    const scene::ANILINK* body = model->GetAniLink()->GetChild();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetAnimationClass(), scene::kAnimationClassRigidBody);
    ASSERT_NE(model->GetController(), nullptr);
    EXPECT_EQ(static_cast<const game::Controller*>(model->GetController())->Type(), row.type);
  }
}

TEST_F(SampleRangeLevelTest, ATargetLogsEachDamageWithItsArguments) {
  scene::GAME_OBJECT* target = Find("target");
  ASSERT_NE(target, nullptr) << LogText();
  for (const float amount : {25.0f, 0.5f}) {
    scene::message damage = scene::MakeMessage(scene::EM_DAMAGE, target->Handle());
    damage.lparam = std::bit_cast<int32_t>(amount);
    damage.rparam = std::bit_cast<int32_t>(5.0f);
    damage.i[0] = std::bit_cast<int32_t>(1.5f);
    damage.i[1] = std::bit_cast<int32_t>(-2.5f);
    damage.i[2] = 7;
    Scene().PostMessage(damage);
    Frame(16);
  }
  const std::string log = LogText();
  const size_t first = log.find("target.scv: ON_DAMAGE 25.000000 5.000000 1.500000 -2.500000 7\n");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find("target.scv: ON_DAMAGE 0.500000 5.000000 1.500000 -2.500000 7\n", first), std::string::npos)
      << "each call its own line\n" << log;
}

}  // namespace
