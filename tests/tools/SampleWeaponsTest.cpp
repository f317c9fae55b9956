// The hero's weapons as the build wrote them into data/: the view models, flashes and
// effects of the effects' pool (Effects.XML), read by the engine's level loader through
// the range level that includes it, each view model a mesh with a FreeWalk of states
// 0 .. 6 whose clips load; the weapon sounds the hero makes; and the range level with
// its targets, loaded without a refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "anim/FreeWalk.h"
#include "anim/SampleSceneFixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(KORVEL_SOURCE_DIR) / "data";

// The view models the hero clones by weapon ("<name>_for_hero"), the makarov's shell and
// clip; the minigun's one model is held twice.
const std::vector<std::string> kViewModels = {
    "makarov_for_hero", "makarov_for_hero_gilza", "makarov_for_hero_obojma", "knife_for_hero", "axe_for_hero",
    "katana_for_hero",  "ak_for_hero",            "groza_for_hero",          "igla_for_hero",  "molotov_for_hero",
    "f1_for_hero",      "brick_for_hero",         "mini_for_hero",           "horn_for_hero",  "saw_for_hero",
    "wand_for_hero",    "minigun_for_hero"};

// The short-lived effects the weapons clone, and katana_effect_2, the special cut's blast.
const std::vector<std::string> kLifetimeEffects = {
    "shoot_for_makarov", "groza_shoot",     "ak_shoot",    "minigun_shoot", "minigun_shoot_2", "horn_notes",
    "katana_effect",     "saw_particles",   "wand_effect", "wand_unitaz",   "wand_cannabis"};

// Every sound the hero makes for his weapons, the wand's landing and his voice casting it.
const std::vector<std::string> kWeaponSounds = {
    "knife_no_hit",  "knife_alt_no_hit",  "axe_no_hit",          "axe_alt_no_hit",       "katana_no_hit",
    "makarov_shoot", "makarov_reload",    "ak_shoot",            "ak_reload",            "groza_shoot",
    "groza_reload",  "groza_granade_trow", "groza_grenade_change", "rocket_launcher_shoot", "brick_no_hit",
    "molotov_coctail_alt", "miniatur_shoot", "miniatur_alt_shoot", "horn", "horn_alt", "saw_loop", "saw_hit_meat",
    "minigun_fire",  "minigun_reload",    "minigun_strike",      "minigun_on",           "minigun_off",
    "respawn",       "wand_spell"};

class SampleWeaponsTest : public test::SampleSceneTest {
 protected:
  void SetUp() override {
    if (!fs::exists(kData / "start_level_range.xml") || !fs::exists(kData / "anims" / "view_still.eza")) {
      GTEST_SKIP() << "the sample game is not built";
    }
    SetUpSample({"start_level_range.xml", "Effects.XML"});
    Scene().LoadLevel("start_level_range.xml");
  }

  scene::GAME_OBJECT* PoolObject(const std::string& name) {
    for (scene::GAME_OBJECT* object : Scene().Pool().objects) {
      if (name == object->name) return object;
    }
    return nullptr;
  }
  // The classes of an object's animation links, in chain order.
  static std::vector<int> LinkClasses(const scene::GAME_OBJECT& object) {
    std::vector<int> classes;
    for (const scene::ANILINK* link = object.GetAniLink(); link; link = link->GetChild()) {
      classes.push_back(link->GetAnimationClass());
    }
    return classes;
  }
};

TEST_F(SampleWeaponsTest, TheRangeLevelLoadsWithTheHeroTheEffectsAndItsTargets) {
  for (const char* word : {"refused", "skipped", "not found", "не найден", "Effects.XML"}) {
    EXPECT_EQ(LogText().find(word), std::string::npos) << word << "\n" << LogText();
  }
  ASSERT_NE(Find("hero"), nullptr) << LogText();
  ASSERT_NE(Find("morda"), nullptr) << LogText();
  ASSERT_NE(State("hero"), nullptr);
  EXPECT_STREQ(State("hero")->name, "_player");
  int targets = 0;
  for (scene::GAME_OBJECT* object : Scene().DynamicObjects()) {
    if (std::string(object->name) != "target") continue;
    ++targets;
    ASSERT_NE(object->GetController(), nullptr);
    EXPECT_STREQ(object->GetController()->name, "scripts\\target.scv");
    // At the hero's eye height (156), so a level shot from the eye meets it.
    EXPECT_NEAR(object->bones[0].position.z, 156.0f, 1e-3f);
  }
  EXPECT_EQ(targets, 4);
}

// Each view model is a pool object with a mesh and a FreeWalk first (the hero takes the
// first link of class 2), states 0 .. 6 on its one bone, each state's clip loaded.
TEST_F(SampleWeaponsTest, EveryViewModelHasAMeshAndAFreeWalkOfSevenStates) {
  for (const std::string& name : kViewModels) {
    SCOPED_TRACE(name);
    scene::GAME_OBJECT* model = PoolObject(name);
    ASSERT_NE(model, nullptr) << LogText();
    EXPECT_TRUE(fs::exists(kData / "meshes" / (name + ".meat3")));
    ASSERT_NE(model->GetAniLink(), nullptr);
    ASSERT_EQ(model->GetAniLink()->GetType(), scene::kAnimationClassFreeWalk);
    const auto& walk = static_cast<const anim::FreeWalkAnimation&>(*model->GetAniLink());
    ASSERT_GE(walk.LayerCount(), 1);
    const anim::FreeWalkLayer& layer = walk.Layer(0);
    ASSERT_EQ(layer.states.size(), 7u);
    EXPECT_EQ(layer.activeState, 0);
    ASSERT_EQ(layer.channels.size(), 1u);
    EXPECT_EQ(layer.channels[0].boneId, 0);
    for (const anim::FreeWalkState& state : layer.states) {
      EXPECT_GT(state.Duration(), 0.0f) << "state " << state.id << ": its clip loaded";
    }
    // The thrown ones carry a rigid body after it (its kind is the physics', read in the
    // game's tests) and the controller they fly with.
    const bool isThrown = name == "molotov_for_hero" || name == "f1_for_hero" || name == "brick_for_hero";
    EXPECT_EQ(LinkClasses(*model).size(), isThrown ? 2u : 1u);
    if (isThrown) {
      ASSERT_NE(model->GetController(), nullptr);
      EXPECT_STREQ(model->GetController()->name, name == "molotov_for_hero" ? "_molotov_coctail" : "_grenade");
    }
  }
}

// The flashes and effects live a short while ("_lifetime_" and their milliseconds); the
// katana's blast is an explosion that spares the hero.
TEST_F(SampleWeaponsTest, TheEffectsAreShortLivedPoolObjects) {
  for (const std::string& name : kLifetimeEffects) {
    SCOPED_TRACE(name);
    scene::GAME_OBJECT* effect = PoolObject(name);
    ASSERT_NE(effect, nullptr) << LogText();
    ASSERT_NE(effect->GetController(), nullptr);
    const std::string scriptName = effect->GetController()->name;
    ASSERT_TRUE(scriptName.starts_with("_lifetime_")) << scriptName;
    const int lifetime = std::stoi(scriptName.substr(10));
    EXPECT_GT(lifetime, 0);
    EXPECT_LE(lifetime, 20000);
  }
  scene::GAME_OBJECT* blast = PoolObject("katana_effect_2");
  ASSERT_NE(blast, nullptr);
  ASSERT_NE(blast->GetController(), nullptr);
  EXPECT_STREQ(blast->GetController()->name, "_explosion_katana");
  for (const char* name : {"wand_unitaz", "wand_cannabis"}) {
    EXPECT_TRUE(fs::exists(kData / "meshes" / (std::string(name) + ".meat3"))) << name;
  }
}

TEST_F(SampleWeaponsTest, EveryWeaponSoundIsInTheSoundsFolder) {
  for (const std::string& name : kWeaponSounds) {
    const fs::path file = kData / "sounds" / (name + ".ogg");
    ASSERT_TRUE(fs::exists(file)) << name;
    EXPECT_GT(fs::file_size(file), 100u) << name;
  }
}

}  // namespace
