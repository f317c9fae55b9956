// Rockets: homing and its end within 1000, straight flight without a "hero", impact by
// the ray ahead (never the launcher), shot down by the hero's weapons only, the shrink
// projectile's hit and its self-destruction, and the saved launch state.
#include <gtest/gtest.h>

#include "EffectFixture.h"
#include "game/Explosion.h"
#include "game/Rocket.h"
#include "scene/SerialStream.h"

namespace {

using core::vec3_t;
using game::ExplosionController;
using game::RocketController;

// Each test clones a rocket from the pool, writes its state straight into the controller and steps
// the scene in frames of 16. The outcome is then read from the controller's fields, the log, the
// damage journal and the explosion objects left in the scene. SetUp has to fill the pool first,
// because Launch clones from it. The serialization test stands apart and works on bare controllers
// with no scene object.
class RocketTest : public test::EffectTest {
 protected:
  void SetUp() override {
    test::EffectTest::SetUp();
    AddPoolObject("rocket", "_rocket", 5.0f);
    AddPoolObject("explosion", "_explosion", 50.0f);
    AddPoolObject("hren_explosion", "", 50.0f);  // no blast of its own here: the hit alone
  }
  // A launched rocket at position; mode, homing and flying as given.
  RocketController* Launch(vec3_t position, int mode, bool isHoming, bool isFlying = true) {
    scene::GAME_OBJECT* object = CloneAt("rocket", position);
    auto* rocket = ControllerOf<RocketController>(object);
    rocket->mode = mode;
    rocket->homing = isHoming ? 1 : 0;
    rocket->flying = isFlying ? 1 : 0;
    rocket->launchState = RocketController::kLaunched;
    return rocket;
  }
  // Walks the dynamic list from its end, so of several objects with the name the one listed last
  // is returned, and null when there is none.
  scene::GAME_OBJECT* Newest(const char* name) {
    const auto& list = Scene().DynamicObjects();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (std::string((*it)->name) == name) return *it;
    }
    return nullptr;
  }
  static core::Quaternion Rotation(const RocketController* rocket) { return rocket->owner->bones[0].rotation; }
};

TEST_F(RocketTest, AHomingRocketTurnsAt1500AndFliesStraightOnWithin1000) {
  struct Row {
    float distance;
    bool isStillHoming;
  };
  for (const Row& row : {Row{1500.0f, true}, Row{900.0f, false}}) {
    SCOPED_TRACE(row.distance);
    // The start is measured from x -1000: a distance of 1500 puts the rocket at x 500, one of 900
    // at x -100.
    RocketController* rocket = Launch(vec3_t(-1000.0f + row.distance, 0, 100), 0, true);
    const core::Quaternion before = Rotation(rocket);
    for (int i = 0; i < 3; ++i) Frame(16);
    EXPECT_EQ(rocket->homing, row.isStillHoming ? 1 : 0);
    // The rocket moves during the three frames, so its closest distance matches the starting one
    // only roughly.
    EXPECT_NEAR(rocket->closestDistance, row.distance, 100.0f);
    const core::Quaternion after = Rotation(rocket);
    // The comparison is exact on purpose: a rocket that isn't steered must keep its rotation
    // unchanged to the last bit.
    const bool isTurned = after.x != before.x || after.y != before.y || after.z != before.z || after.w != before.w;
    EXPECT_EQ(isTurned, row.isStillHoming);
    // Removed before the next row, so that two rockets never share the scene.
    Scene().DeleteObjectNow(rocket->owner);
  }
}

TEST_F(RocketTest, WithoutAHeroARocketFliesStraightOn) {
  // Under another name the hero can't be found as "hero", so the target stays 0 although homing is
  // on.
  hero->SetName("player");
  RocketController* rocket = Launch(vec3_t(0, 0, 1000), 0, true);
  const core::Quaternion before = Rotation(rocket);
  for (int i = 0; i < 4; ++i) Frame(16);
  EXPECT_EQ(rocket->target, 0u);
  const core::Quaternion after = Rotation(rocket);
  EXPECT_TRUE(after.x == before.x && after.y == before.y && after.z == before.z && after.w == before.w);
  vec3_t position;
  (void)rocket->owner->GetBonePosition(0, position);
  EXPECT_GT(position.y, 0.0f) << "along its local +y";
  EXPECT_EQ(rocket->closestDistance, 10000.0f) << "nothing measured";
}

TEST_F(RocketTest, TheRayAheadExplodesItOnTheFirstObjectButNeverOnItsLauncher) {
  // The launcher at y 650 stands between the rocket at y 500 and the crate at y 900. A ray that
  // didn't spare it would end there and never reach the crate.
  scene::GAME_OBJECT* launcher = MakeVictim("launcher", vec3_t(0, 650, 1000), 20, 7, 2);
  scene::GAME_OBJECT* crate = MakeVictim("crate", vec3_t(0, 900, 1000), 20);
  RocketController* rocket = Launch(vec3_t(0, 500, 1000), 0, false);
  rocket->SetShooter(launcher);
  rocket->explosionPower = 70.0f;
  // Ends at the explosion or after 20 frames; the assertion below tells the two apart.
  for (int i = 0; i < 20 && !rocket->exploded; ++i) Frame(16);
  ASSERT_EQ(rocket->exploded, 1);
  EXPECT_NE(LogText().find("Rocket collided with crate face -1\n"), std::string::npos) << LogText();
  auto* blast = ControllerOf<ExplosionController>(Newest("explosion"));
  ASSERT_NE(blast, nullptr);
  EXPECT_EQ(blast->power, 70.0f);
  EXPECT_EQ(blast->groundObject, crate->Handle());
  EXPECT_EQ(game::BoneRadius(*blast->owner), 1000.0f);
  // Handle and pointer are both taken before the wait, since rocket->owner can't be read once the
  // rocket is gone.
  const uint32_t handle = rocket->owner->Handle();
  scene::GAME_OBJECT* object = rocket->owner;
  for (int i = 0; i < 110; ++i) Frame(16);
  EXPECT_FALSE(IsAlive(object, handle)) << "gone 100 ticks after the explosion";
}

TEST_F(RocketTest, OnlyTheHerosWeaponsShootItDown) {
  // Not flying, so the rocket stays in place and can't run into anything while the hits arrive.
  RocketController* rocket = Launch(vec3_t(0, 0, 1000), 0, false, false);
  Frame(16);
  // The three hits, all sent by the hero, are posted before the one frame that handles them. The
  // count of one explosion shows that together they set off no more than one.
  for (int kind : {124, 0x83, 6}) {
    scene::message hit = game::DamageMessage(hero, kind, 10.0f);
    game::PostTo(rocket->owner, hit);
  }
  Frame(16);
  EXPECT_EQ(rocket->exploded, 1);
  EXPECT_EQ(CountCreated("explosion"), 1);
  auto* blast = ControllerOf<ExplosionController>(Newest("explosion"));
  ASSERT_NE(blast, nullptr);
  // explosionPower is left alone here, and the blast has power 45 and radius 500, against 70 and
  // 1000 in the ray test.
  EXPECT_EQ(blast->power, 45.0f);
  EXPECT_EQ(game::BoneRadius(*blast->owner), 500.0f);
  EXPECT_NE(LogText().find("########################## ракету кто-то сбил\n"), std::string::npos);
}

TEST_F(RocketTest, AShrinkProjectileHitsInThePlayersNameOnceAndBurstsAloneWhenItsFuelIsLongGone) {
  scene::GAME_OBJECT* monster = MakeVictim("monster", vec3_t(500, 0, 40), 20, 7, 2);
  RocketController* shot = Launch(vec3_t(470, 0, 40), 1, false, false);
  Frame(16);
  Contact(shot->owner, monster, vec3_t(480, 0, 40), vec3_t(-1, 0, 0), -1);
  // The same contact a second time, before any frame has run: the journal must still hold one
  // damage entry and the scene one explosion.
  Contact(shot->owner, monster, vec3_t(480, 0, 40), vec3_t(-1, 0, 0), -1);
  Frame(16);
  Frame(16);
  // Taking the journal here lets the empty string expected at the end speak for the second shot
  // alone. The explosion count isn't reset and goes on from 1 to 2.
  EXPECT_EQ(TakeEffectJournal(), "monster damage 12 0 from hero katana 0");
  EXPECT_EQ(CountListed("hren_explosion"), 1);

  RocketController* lost = Launch(vec3_t(-500, 0, 1000), 1, false, false);
  lost->fuel = 2;
  int frames = 0;
  // From 2 down to -301 is 303 steps, so at one step a frame the limit of 400 leaves room and
  // still stops a shot that never bursts.
  while (!lost->exploded && frames < 400) {
    Frame(16);
    ++frames;
    if (lost->fuel == -1) {
      EXPECT_EQ(lost->shooter, lost->owner->Handle()) << "at 0 it stops sparing its launcher";
    }
  }
  EXPECT_EQ(lost->fuel, -301);
  EXPECT_EQ(CountListed("hren_explosion"), 2);
  vec3_t position;
  (void)Newest("hren_explosion")->GetBonePosition(0, position);
  EXPECT_EQ(position.x, -500.0f) << "where it was";
  Frame(16);
  EXPECT_EQ(TakeEffectJournal(), "") << "its damage had no one to go to";
}

TEST_F(RocketTest, TheSavedLaunchStateReadsBackAndWritesTheSameBytes) {
  RocketController saved;
  saved.launchState = RocketController::kLaunched;
  saved.flying = 1;
  // Serialize both writes and reads, depending on this shared direction, so it has to be set
  // before each change of use.
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  scene::SerialStream written;
  saved.Serialize(&written);
  ASSERT_EQ(written.Size(), 8);
  RocketController read;
  scene::SerialStream input;
  const std::string hex = written.ToHex();
  // The opening marker takes 9 characters and the closing one 3, so the text between them is the
  // whole length less 12.
  input.FromHex(std::string_view(hex).substr(9, hex.size() - 12));  // inside the CDATA markers
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  read.Serialize(&input);
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  EXPECT_EQ(read.launchState, RocketController::kLaunched);
  EXPECT_EQ(read.flying, 1);
  scene::SerialStream again;
  // Writing the restored controller again compares all the bytes, not just the two fields checked
  // by name.
  read.Serialize(&again);
  EXPECT_EQ(again.ToHex(), written.ToHex());
}

}  // namespace
