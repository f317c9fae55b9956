// The hero's per-frame step on a player body that is never stepped: the tests set its
// flags and positions and read back what the hero asked of it.
#include <gtest/gtest.h>

#include <cmath>

#include "HeroFixture.h"
#include "RecordingDraw.h"

namespace {

using test::HeroTest;
using test::vec3_t;

// A controller of no class of game logic that counts the use notices it gets.
class UseRecorder : public scene::ObjectController {
 public:
  // Keeps a reference to the test's own counter, so the object must be deleted before that counter
  // goes out of scope.
  explicit UseRecorder(int& countOf) : count(countOf) {}
  void OnEvent(scene::message* m) override {
    // Only EM_NOTIFY with lparam 1000 is a use notice. Other messages reaching the object, and
    // null, leave the count alone.
    if (m && m->message_id == scene::EM_NOTIFY && m->lparam == 1000) ++count;
  }
  ObjectController* Clone() const override { return nullptr; }
  int& count;
};

// Horizontal length of the acceleration asked for. The direction depends on the heading, so the
// tests compare the length.
float Acceleration(const physics::PlayerBody& body) {
  return std::hypot(body.walkAcceleration.x, body.walkAcceleration.y);
}

TEST_F(HeroTest, FirstUpdateMakesThePlayerBodyAtBoneZero) {
  MakeHero(vec3_t(100, 200, 300));
  EXPECT_EQ(Body(), nullptr) << "EM_CREATE only posts the first EM_TIME";
  // The first frame delivers the posted EM_TIME, and that update makes the body.
  Frame(10);
  ASSERT_NE(Body(), nullptr);
  EXPECT_EQ(Body()->radius, 100);
  EXPECT_EQ(Body()->point.position.z, 300.0f);
  EXPECT_TRUE(Scene().isPlayerView);
}

TEST_F(HeroTest, TheBodyGoesWithTheHerosBones) {
  MakeHero();
  Frame(10);
  ASSERT_NE(Body(), nullptr);
  Scene().DeleteObjectNow(hero);
  // The object is gone, so the fixture's pointer must not keep naming it.
  hero = nullptr;
  EXPECT_EQ(Body(), nullptr) << "the body moved the bones of the deleted object";
  world.StepPlayer(true);  // nothing left to step
}

// The rows build on each other, starting from 90 degrees: 50 counts down give 90 - 50 * 0.2 = 80.
// After the lower clamp, 10 counts up give 20 + 2 = 22, which shows that movement beyond the clamp
// is not stored up.
TEST_F(HeroTest, PitchClampsAtTwentyAndAHundredSeventyFive) {
  MakeHero();
  const struct {
    int mouseY;
    float pitch;
    const char* reason;
  } rows[] = {
      {50, 80.0f, "down by 0.2 a count"},
      {1000, 20.0f, "fully down clamps"},
      {100, 20.0f, "further down has no effect"},
      {-10, 22.0f, "back up from the clamp"},
      {-10000, 175.0f, "fully up clamps"},
  };
  for (const auto& row : rows) {
    Mouse(0, row.mouseY);
    Frame(10);
    EXPECT_NEAR(Pitch(), row.pitch, 0.01f) << row.reason;
  }
}

TEST_F(HeroTest, OpenConsoleTakesTheInput) {
  MakeHero();
  Frame(10);
  test::RecordingDraw draw;
  console->Begin2D(draw);
  console->Toggle();
  // The console is drawn once after the toggle so that it has begun to slide in. The assertion
  // below makes sure of it before the input is tested.
  console->Draw(draw, 100, 16, true);
  ASSERT_NE(console->SlidePosition(), 0);
  Body()->isOnGround = 1;
  Press(test::kKeyForward);
  Mouse(30, 40);
  // Read after the mouse has moved but before the frame, so any turn the frame made would show.
  const float pitch = Pitch();
  Frame(10);
  EXPECT_EQ(Acceleration(*Body()), 0.0f) << "the hero stands still";
  EXPECT_EQ(Pitch(), pitch) << "the view does not turn";
  // The input is erased as well as ignored, so nothing later in the frame can act on it.
  EXPECT_EQ(game::Variables()->input.keys[test::kKeyForward], 0);
  EXPECT_EQ(game::Variables()->input.mousey, 0);
}

TEST_F(HeroTest, MouseTurnsTheHeading) {
  MakeHero();
  Mouse(25, 0);
  Frame(10);
  vec3_t rotation;
  (void)hero->GetBoneRotation(0, rotation);
  // 25 counts at 0.2 degrees each are 5 degrees, and a move to the right lowers the angle.
  EXPECT_NEAR(rotation.z, -5.0f, 0.01f);
}

// The hero runs when exactly one of the cvar and the speed key is on. Walking asks for 8 * 10 / 3
// = 26.67 in a 10 ms frame, and running for 2.5 times that, 66.67.
TEST_F(HeroTest, AlwaysRunTurnsTheSpeedKeyRound) {
  MakeHero();
  Frame(10);
  const struct {
    float alwaysRun;
    bool isSpeedDown;
    float acceleration;
  } rows[] = {
      {0, false, 8 * 10 / 3.0f}, {0, true, 2.5f * 8 * 10 / 3.0f}, {1, true, 8 * 10 / 3.0f},
      {1, false, 2.5f * 8 * 10 / 3.0f}};
  for (const auto& row : rows) {
    core::cvar::p_always_run->floatValue = row.alwaysRun;
    Press(test::kKeyForward);
    Press(test::kKeySpeed, row.isSpeedDown);
    // No collision step runs in these tests, so the ground contact has to be set by hand.
    Body()->isOnGround = 1;
    Frame(10);
    EXPECT_NEAR(Acceleration(*Body()), row.acceleration, 0.01f) << row.alwaysRun << " " << row.isSpeedDown;
  }
  Press(test::kKeyDuck);
  Press(test::kKeySpeed, false);
  core::cvar::p_always_run->floatValue = 0;
  Frame(10);
  EXPECT_EQ(Body()->isCrouching, 1) << "the crouch request";
  // isCrouching is the hero's request and wasCrouching the body's answer. Speed follows the
  // answer, so it drops from 26.67 to 10 one step later.
  EXPECT_NEAR(Acceleration(*Body()), 8 * 10 / 3.0f, 0.01f) << "the body has not crouched yet";
  Body()->wasCrouching = 1;  // the body's collision reports it crouched
  Frame(10);
  EXPECT_NEAR(Acceleration(*Body()), 3 * 10 / 3.0f, 0.01f) << "crouched walks at 3";
  // Releasing the key withdraws the request, but the test leaves wasCrouching at 1, as a body
  // under a low ceiling would.
  Press(test::kKeyDuck, false);
  Frame(10);
  EXPECT_EQ(Body()->isCrouching, 0);
  EXPECT_NEAR(Acceleration(*Body()), 3 * 10 / 3.0f, 0.01f) << "a low ceiling keeps the body crouched";
  EXPECT_GT(Hero()->crouchBlend, 0.0f) << "and the eye down";
}

TEST_F(HeroTest, TwoFootstepNoisesABobCycleAndNoneStanding) {
  MakeHero();
  Frame(10);
  Body()->isOnGround = 1;
  Frame(10);  // the first update passes pi on its way to the resting phase
  // The count is taken after the bob has settled, so the noise made on the way there is left out.
  const int resting = Hero()->noiseCount;
  for (int frame = 0; frame < 200; ++frame) Frame(10);
  EXPECT_EQ(Hero()->noiseCount, resting) << "standing still";
  Press(test::kKeyForward);
  Frame(10);
  const int atStart = Hero()->noiseCount;
  // A cycle is 2 pi / (0.005 x 10 ms) = 125.7 frames of 10 ms; four cycles.
  for (int frame = 0; frame < 503; ++frame) {
    Body()->isOnGround = 1;
    Frame(10);
  }
  // Four cycles with two steps each.
  EXPECT_EQ(Hero()->noiseCount - atStart, 8);
}

// The fall is the distance between the body's previous and present height. Exactly 7 is still
// silent, and the -7.5 row shows that its sign does not matter.
TEST_F(HeroTest, LandingMakesANoiseOnlyAboveSevenUnits) {
  MakeHero();
  Frame(10);
  for (const auto& [fall, noises] : {std::pair<float, int>{7.0f, 0}, {7.5f, 1}, {-7.5f, 1}}) {
    // One frame in the air comes first, because a landing is the change from no ground to ground.
    Body()->isOnGround = 0;
    Frame(10);
    const int before = Hero()->noiseCount;
    Body()->isOnGround = 1;
    Body()->point.previous = vec3_t(0, 0, 100);
    Body()->point.position = vec3_t(0, 0, 100 - fall);
    Frame(10);
    EXPECT_EQ(Hero()->noiseCount - before, noises) << fall;
    // -1 means that no dip is running.
    EXPECT_EQ(Hero()->landingTimer == -1, noises == 0) << "the view dips after a landing";
    // 60 frames of 10 ms are 600 ms, enough to outlast the dip before the next row.
    for (int frame = 0; frame < 60; ++frame) Frame(10);
    EXPECT_EQ(Hero()->landingTimer, -1) << "the dip lasts 500 ms";
  }
}

TEST_F(HeroTest, LadderPutsTheWeaponAwayAndTakesItBack) {
  MakeHero();
  BindStubs();
  game::CurrentWeapon = game::kWeaponKnife;
  Frame(10);
  // Drops what the first frame asked of the hands, so that the put-away found below belongs to the
  // ladder.
  handsJournal.clear();
  Body()->isOnLadder = 1;
  Body()->isOnGround = 1;
  Press(test::kKeyForward);
  Frame(10);
  EXPECT_EQ(Hero()->onLadder, 1);
  EXPECT_EQ(Hero()->weaponBeforeLadder, game::kWeaponKnife);
  EXPECT_NE(std::find(handsJournal.begin(), handsJournal.end(), "force 0/0"), handsJournal.end());
  EXPECT_EQ(Body()->isJumpRequested, 1) << "forward climbs";
  EXPECT_EQ(Acceleration(*Body()), 0.0f) << "forward does not walk on a ladder";
  Press(test::kKeyForward, false);
  Press(test::kKeyJump);
  // The body is never stepped and so does not use up the climb request. It is cleared by hand, or
  // the next check would see the old one.
  Body()->isJumpRequested = 0;
  Body()->isOnGround = 1;
  Frame(10);
  EXPECT_EQ(Body()->isJumpRequested, 0) << "jump is no jump on a ladder";
  EXPECT_GT(Acceleration(*Body()), 0.0f) << "it steps back off";
  Press(test::kKeyJump, false);
  Press(test::kKeyBack);
  Frame(10);
  EXPECT_EQ(Body()->isCrouching, 1) << "back climbs down";
  Press(test::kKeyBack, false);
  Body()->isOnLadder = 0;
  Frame(10);
  EXPECT_EQ(Hero()->onLadder, 0);
}

TEST_F(HeroTest, HandsRestOnlyWhenNoSwitchRuns) {
  MakeHero();
  BindStubs();
  game::CurrentWeapon = game::kWeaponMakarov;
  game::WeaponTable[game::kWeaponFists].owned = 1;
  game::WeaponTable[game::kWeaponMakarov].owned = 1;
  handsJournal.clear();
  Frame(10);
  // Request 10 must be there while idle. Otherwise its absence during the switch below would prove
  // nothing.
  EXPECT_NE(std::find(handsJournal.begin(), handsJournal.end(), "request 10"), handsJournal.end())
      << "the makarov's rest while nothing goes on";
  Hero()->SelectWeapon(game::kWeaponFists);
  // 255 marks a switch in progress.
  ASSERT_EQ(Hero()->switching, 255);
  handsJournal.clear();
  for (int frame = 0; frame < 5; ++frame) Frame(10);
  EXPECT_EQ(std::find(handsJournal.begin(), handsJournal.end(), "request 10"), handsJournal.end())
      << "the put-away is left alone";
}

// Class 8 is a door and gets the notice within the frame of the key press. For class 5 it goes
// through the queue and arrives one frame later, hence 0 and then 1.
TEST_F(HeroTest, UseReachesADoorOnTheSameFrameOnce) {
  for (int objectClass : {8, 5}) {
    SCOPED_TRACE(objectClass);
    // The hero is made on the first pass and kept for the second. The door and its counter are new
    // each time.
    if (!hero) MakeHero();
    int uses = 0;
    auto* door = new scene::GAME_OBJECT;
    door->SetName("door");
    (void)door->MakeBones(1);
    (void)door->SetBonePosition(0, vec3_t(0, 120, 150));
    (void)door->SetBoneBBox(0, 60.0, vec3_t(50, 20, 50));
    door->objectClass = objectClass;
    door->SetController(new UseRecorder(uses));
    door->UpdateBones(1);
    Scene().Add(door, scene::kListDynamic);
    Frame(10);
    Press(test::kKeyUse);
    Frame(10);
    EXPECT_EQ(uses, objectClass == 8 ? 1 : 0) << "a door at once, anything else by the queue";
    Press(test::kKeyUse, true, true);
    Frame(10);
    EXPECT_EQ(uses, 1) << "holding USE does not repeat";
    // A repeat sent through the queue would arrive a frame late, so one more frame is run before
    // counting again.
    Frame(10);
    EXPECT_EQ(uses, 1);
    Press(test::kKeyUse, false);
    // Deleted while uses still exists, since the recorder refers to it.
    Scene().DeleteObjectNow(door);
  }
}

TEST_F(HeroTest, DrugEffectFollowsTheClockForTwentySeconds) {
  MakeHero();
  BindStubs();
  // Starts from a face other than idle, so that the return to idle at the end is a visible change.
  Hero()->faceKind = game::kFaceAttacking;
  Hero()->drugged = 1;
  Hero()->drugStart = Scene().GetTime();
  Frame(10);
  const uint32_t now = Scene().GetTime();
  EXPECT_EQ(core::cvar::e_effect_used->Float(), 1.0f);
  // Both parameters follow the scene clock itself, not the time since the drug was taken.
  EXPECT_FLOAT_EQ(core::cvar::e_effect_param_0->Float(), now * 0.0021816615f);
  EXPECT_FLOAT_EQ(core::cvar::e_effect_param_1->Float(), now * 0.0034906587f);
  // The effect must still hold at each time up to 20000 ms. The frame that passes this mark ends
  // it, so no further frame is needed before the checks.
  while (Scene().GetTime() - Hero()->drugStart <= 20000) {
    ASSERT_EQ(Hero()->drugged, 1) << Scene().GetTime();
    Frame(50);
  }
  EXPECT_EQ(Hero()->drugged, 0);
  EXPECT_EQ(core::cvar::e_effect_used->Float(), 0.0f);
  EXPECT_STREQ(core::cvar::r_effect->String(), "_glow");
  EXPECT_EQ(Hero()->faceKind, game::kFaceIdle) << "the face comes back to idle";
}

TEST_F(HeroTest, ScreamEffectWavesForAsecondAndEightTenths) {
  MakeHero();
  Hero()->screamed = 1;
  Hero()->screamStart = Scene().GetTime();
  // Set beforehand, so that the 0 below shows the scream clearing it.
  core::cvar::e_effect_used->floatValue = 1.0f;
  Frame(10);
  uint32_t elapsed = Scene().GetTime() - Hero()->screamStart;
  EXPECT_EQ(core::cvar::e_effect_used->Float(), 0.0f);
  EXPECT_STREQ(core::cvar::r_effect->String(), "_sound");
  // This wave runs on the time since the scream. Adding 1 and halving keeps it between 0 and 1,
  // and it starts near 0.5.
  EXPECT_NEAR(core::cvar::e_effect_param_0->Float(), (std::sin(elapsed * 0.0029088822f) + 1) * 0.5f, 1e-5f);
  while (Scene().GetTime() - Hero()->screamStart < 1800) {
    EXPECT_EQ(Hero()->screamed, 1);
    Frame(50);
  }
  // The loop stops once 1800 ms are reached, and one more frame lets the hero end the effect.
  Frame(10);
  EXPECT_EQ(Hero()->screamed, 0);
  EXPECT_STREQ(core::cvar::r_effect->String(), "_glow");
}

TEST_F(HeroTest, DeadHeroGetsNoInput) {
  MakeHero();
  Frame(10);
  game::PlayerHealth() = 0;
  Mouse(0, 100);
  // On a living hero the 100 counts would turn the view by 20 degrees in the next frame.
  const float pitch = Pitch();
  Body()->point.position = Body()->point.previous = vec3_t(5, 6, 7);
  Frame(10);
  EXPECT_EQ(Pitch(), pitch);
}

TEST(HeroEulerTest, ToEulerAnglesReadsTheColumnOrderMatrix) {
  core::Matrix4x4 m;
  m.Identity();
  // Angles are in radians, and the identity must give exact zeros.
  vec3_t angles = m.ToEulerAngles();
  EXPECT_EQ(angles.x, 0.0f);
  EXPECT_EQ(angles.y, 0.0f);
  EXPECT_EQ(angles.z, 0.0f);
  // A turn about z by 30 degrees: m[0] = cos, m[4] = -sin.
  m.m[0] = std::cos(0.5235988f);
  m.m[4] = -std::sin(0.5235988f);
  m.m[1] = std::sin(0.5235988f);
  m.m[5] = std::cos(0.5235988f);
  angles = m.ToEulerAngles();
  EXPECT_NEAR(angles.z, 0.5235988f, 1e-5f);
  // At the pole: x = 0 and z from m[1], m[5].
  core::Matrix4x4 pole;
  pole.Identity();
  // m[8] = 1 puts y at 90 degrees, where m[0] and m[10] become 0. Turns about x and z can no
  // longer be told apart there, so x is fixed at 0 and z takes the whole turn.
  pole.m[8] = 1.0f;
  pole.m[0] = pole.m[10] = 0.0f;
  angles = pole.ToEulerAngles();
  EXPECT_NEAR(angles.y, 1.5707964f, 1e-5f);
  EXPECT_EQ(angles.x, 0.0f);
  // Identity left m[1] = 0 and m[5] = 1, so z comes out as 0.
  EXPECT_NEAR(angles.z, std::atan2(0.0f, 1.0f), 1e-6f);
}

}  // namespace
