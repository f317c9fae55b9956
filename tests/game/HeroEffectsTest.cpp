// The effects against the real hero: a laser trap's bolt reaches him and he says so and
// loses health; an explosion beside him hurts him too.
#include <gtest/gtest.h>

#include "HeroFixture.h"
#include "game/Laser.h"

namespace {

using core::vec3_t;

class HeroEffectsTest : public test::HeroTest {
 protected:
  void AddPoolObject(const char* name, const char* scriptName, float radius) {
    auto* object = new scene::GAME_OBJECT;
    object->SetName(name);
    (void)object->MakeBones(1);
    (void)object->SetBoneBBox(0, radius, vec3_t(4, 4, 4));
    object->UpdateBones(1);
    object->CreateController(scriptName, nullptr);
    Scene().Add(object, scene::kListPool);
  }
};

TEST_F(HeroEffectsTest, ALaserTrapsBoltHitsTheHeroWhoSaysSoAndLosesHealth) {
  AddPoolObject("laser", "_laser", 7.0f);
  MakeHero(vec3_t(0, 0, 0));
  // Bone 0's box is made around the other bones: give the eye and the head a size.
  for (int bone = 1; bone < 3; ++bone) (void)hero->SetBoneBBox(bone, 40.0, vec3_t(20, 20, 20));
  auto* trap = new scene::GAME_OBJECT;
  trap->SetName("trap");
  (void)trap->MakeBones(1);
  (void)trap->SetBonePosition(0, vec3_t(0, 600, 156));  // at eye height; it fires toward -y
  trap->UpdateBones(1);
  trap->CreateController("_laser_emitter_100", nullptr);
  Scene().Add(trap, scene::kListDynamic);
  Post(trap, scene::EM_CREATE);
  ClearLog();
  for (int i = 0; i < 40 && game::PlayerHealth() == 100; ++i) Frame(10);
  EXPECT_LT(game::PlayerHealth(), 100);
  EXPECT_NE(NewLog().find("Попадание из лазера"), std::string::npos) << NewLog();
}

TEST_F(HeroEffectsTest, AnExplosionBesideTheHeroHurtsHim) {
  AddPoolObject("explosion", "_explosion", 300.0f);
  MakeHero(vec3_t(0, 0, 0));
  ClearLog();
  scene::GAME_OBJECT* blast = Scene().CloneObject("explosion", scene::kListDynamic);
  ASSERT_NE(blast, nullptr);
  (void)blast->SetBonePosition(0, vec3_t(100, 0, 0));
  Frame(10);
  Frame(10);
  EXPECT_LT(game::PlayerHealth(), 100);
  EXPECT_NE(NewLog().find("Попадание взрыв"), std::string::npos) << NewLog();
}

}  // namespace
