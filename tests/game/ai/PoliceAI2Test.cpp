// The pistol policeman: his draws and body, the bursts and their pauses, the close
// shot's lock and the tick that ends it, the aim within 20 degrees (70 while aiming),
// the head's factor 5, the cuts without a blade and only with an attacker, the flight
// without the pistol hand, the corpse's fountain, gibs and magazine, and the save.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "PoliceFixture.h"
#include "core/Random.h"
#include "game/ai/PoliceAI2.h"
#include "scene/SerialStream.h"

namespace {

using core::vec3_t;
using game::ai::BodyPiece;
using game::ai::PoliceAI2;

// Adds the pistol policeman to the police fixture. Tests drive him by hand: Enter puts him into an
// animation state, a think step or a hit makes him act, and the link journal, the effects and the
// hero's hits show what came of it.
class PoliceAI2Test : public test::PoliceTest {
 protected:
  void SetUp() override {
    PoliceTest::SetUp();
    // The game has run a while: the first burst waits only for the game time to pass 0.
    RunFrames(1, 100);
  }
  // Dispatches the pending messages before it returns, so that he is created and dressed, and only
  // then switches his AI on. Gives null when the object's controller is not a PoliceAI2, which is
  // why callers assert on the result.
  PoliceAI2* SpawnPistol(const char* name, vec3_t position, const std::string& inside = "") {
    scene::GAME_OBJECT* object = SpawnObject(name, "_police2", position, inside, 60);
    StandAsKit(*object);
    Scene().DispatchMessages();
    auto* police = game::ControllerCast<PoliceAI2>(object->GetController());
    if (police) police->aiActive = 1;
    return police;
  }
  // Sends the event that tells him his walker has entered a state; he takes the number over as his
  // animState.
  void Enter(const PoliceAI2& police, int walkerState) { AnimationEvent(police, 1, walkerState); }
  // The deadlines he keeps are 32-bit, so the scene's time is narrowed once here for comparing
  // with them.
  int32_t Now() { return static_cast<int32_t>(Scene().GetTime()); }
  // The hero stands at x -1000, so this is 700 away, well beyond the close distance of 100.
  const vec3_t kFar = vec3_t(-300, 0, 100);
};

// The expected values are drawn from the same seed in the order the constructor must keep.
// Swapping two draws or adding one between them would shift the sequence and fail here.
TEST_F(PoliceAI2Test, CreationLogsArmsTheRightHandAndDrawsVariantCountdownAndBurstInOrder) {
  core::SeedRandom(7);
  const int variantDraw = core::Random() & 3;
  const int countdownDraw = core::Random() % 20;
  const int burstDraw = core::Random() % 3;
  // Starts the sequence over, so the constructor sees the same three numbers as the draws above.
  core::SeedRandom(7);
  PoliceAI2 drawn(nullptr, nullptr);
  // A draw of 2 becomes variant 3; the other draws are used as they are.
  EXPECT_EQ(drawn.Body().bodyVariant, variantDraw == 2 ? 3 : variantDraw);
  EXPECT_EQ(drawn.deathCountdown, 20 + countdownDraw);
  EXPECT_EQ(drawn.burstShotsLeft, 1 + burstDraw);
  EXPECT_EQ(drawn.shotLock, -1);
  EXPECT_EQ(drawn.nextBurstTime, 0);
  EXPECT_EQ(drawn.front_attack_distance, 100.0f);

  PoliceAI2* police = SpawnPistol("p", kFar);
  ASSERT_NE(police, nullptr);
  EXPECT_NE(LogText().find("PoliceAI2 create!"), std::string::npos);
  // Mesh names count from 1, so variant 3 wears Police_head4.
  const std::string digit = std::to_string(police->Body().bodyVariant + 1);
  EXPECT_EQ(CountMeshes(*police->owner, "Police_head" + digit), 1);
  EXPECT_EQ(CountMeshes(*police->owner, "Police_right_hand" + digit), 1);
  EXPECT_EQ(CountAttached(*police->owner, "police_gun"), 1);
  ASSERT_NE(police->Body().Weapon(), nullptr);
  EXPECT_EQ(police->Body().Weapon()->ownerBoneId, 29) << "the pistol follows the right hand";
}

// Four equally likely draws with 2 turned into 3 give 800 / 4 = 200 each for variants 0 and 1, and
// 400 for 3. The margins leave room for chance.
TEST_F(PoliceAI2Test, VariantsOneAndZeroComeAQuarterOfTheTimeThreeHalfAndFirstBurstsHoldOneToThree) {
  int seen[4] = {};
  int bursts[5] = {};
  for (int i = 0; i < 800; ++i) {
    PoliceAI2 police(nullptr, nullptr);
    // The mask keeps the index inside the array whatever the variant is.
    ++seen[police.Body().bodyVariant & 3];
    ASSERT_TRUE(police.burstShotsLeft >= 1 && police.burstShotsLeft <= 3) << police.burstShotsLeft;
    ++bursts[police.burstShotsLeft];
  }
  EXPECT_EQ(seen[2], 0);
  EXPECT_NEAR(seen[0], 200, 60);
  EXPECT_NEAR(seen[1], 200, 60);
  EXPECT_NEAR(seen[3], 400, 80);
  for (int shots = 1; shots <= 3; ++shots) EXPECT_GT(bursts[shots], 150) << shots;
}

// Plays 600 shots without moving the clock, so each pause can be read as nextBurstTime minus now.
// The count is read before a shot and compared after it, and the burst lengths are tallied apart
// for the first burst and the later ones.
TEST_F(PoliceAI2Test, EachShotCountsDownTheBurstWhoseLastSetsAPauseAndANewBurstOfTwoToFour) {
  PoliceAI2* police = SpawnPistol("p", vec3_t(-800, 0, 100), R"(<ai_params primary_damage="7"/>)");
  ASSERT_NE(police, nullptr);
  police->SetEnemy(hero);
  int minPause = 1 << 30;
  int maxPause = 0;
  int laterBursts[5] = {};
  int shotsInBurst = 0;
  // The constructor's burst holds one to three shots, later ones two to four, so the first is
  // checked against its own count. Setting this to 0 marks it as done.
  int firstBurst = police->burstShotsLeft;
  int hits = 0;
  for (int shot = 0; shot < 600; ++shot) {
    heroHits.clear();
    const int left = police->burstShotsLeft;
    // Walks through the firing states 16 to 20; the end of the test shows that 15 and 21 lie
    // outside them.
    AnimationEvent(*police, 11, 16 + shot % 5);
    // The damage travels as a message, so it reaches heroHits only once the queue is dispatched.
    Scene().DispatchMessages();
    hits += static_cast<int>(heroHits.size());
    if (!heroHits.empty()) {
      EXPECT_EQ(heroHits[0], "damage 5 7.000000 from p") << "the Makarov, primary_damage, the policeman named";
    }
    ++shotsInBurst;
    // One shot was left before this event, so this shot ended the burst: the pause and the next
    // burst have just been set.
    if (left == 1) {
      const int pause = police->nextBurstTime - Now();
      minPause = std::min(minPause, pause);
      maxPause = std::max(maxPause, pause);
      if (firstBurst > 0) {
        EXPECT_EQ(shotsInBurst, firstBurst);
        firstBurst = 0;
      } else {
        ASSERT_TRUE(shotsInBurst >= 2 && shotsInBurst <= 4) << shotsInBurst;
        ++laterBursts[shotsInBurst];
      }
      shotsInBurst = 0;
    } else {
      ASSERT_EQ(police->burstShotsLeft, left - 1);
    }
  }
  EXPECT_GT(hits, 500) << "the shots from the hand reach the hero";
  EXPECT_GE(minPause, 1000);
  EXPECT_LE(maxPause, 3499);
  // At two to four shots a burst, 600 shots give some 200 pauses, enough for the shortest and
  // longest to come near the limits of 1000 and 3499.
  EXPECT_LT(minPause, 1200) << "the pauses spread over their range";
  EXPECT_GT(maxPause, 3300);
  for (int shots = 2; shots <= 4; ++shots) EXPECT_GT(laterBursts[shots], 20) << shots;

  // A counter of 0 sets nothing, but the firing clip still shoots.
  police->burstShotsLeft = 0;
  police->nextBurstTime = 5;
  heroHits.clear();
  AnimationEvent(*police, 11, 16);
  Scene().DispatchMessages();
  EXPECT_EQ(heroHits.size(), 1u);
  EXPECT_EQ(police->burstShotsLeft, 0);
  EXPECT_EQ(police->nextBurstTime, 5);
  // Event 11 outside the firing states, or without an enemy, shoots nothing.
  heroHits.clear();
  AnimationEvent(*police, 11, 15);
  AnimationEvent(*police, 11, 21);
  police->SetEnemy(nullptr);
  AnimationEvent(*police, 11, 16);
  Scene().DispatchMessages();
  EXPECT_TRUE(heroHits.empty());
}

TEST_F(PoliceAI2Test, CloseShotsWaitForTheLockAndTheTickThatEndsItDoesNothingElse) {
  // The lock's length is drawn at random between 800 and 1199 ms, so one run would prove little.
  for (int run = 0; run < 40; ++run) {
    PoliceAI2* police = SpawnPistol("p", vec3_t(-920, 0, 100));
    ASSERT_NE(police, nullptr);
    ASSERT_EQ(RequestsOfATick(*police), "7") << "standing, close, in sight: he raises the pistol";
    ASSERT_LE(police->moveVector.Len(), police->front_attack_distance);
    const int lockMs = police->shotLock - Now();
    ASSERT_TRUE(lockMs >= 800 && lockMs <= 1199) << lockMs;
    Enter(*police, 7);
    EXPECT_EQ(RequestsOfATick(*police), "") << "locked: he stands and waits";
    // The clock stays (his own think timer would tick too): the lock is moved instead.
    police->shotLock = Now();
    // The lock ends only when the time is greater than shotLock: equal still waits, and one
    // millisecond more, set below, ends it.
    EXPECT_EQ(RequestsOfATick(*police), "") << "at the lock's end itself he still waits";
    police->shotLock = Now() - 1;
    police->dead = 1;  // the corpse's count stands still on that tick too
    // A dead policeman would normally count down on each tick. An unchanged count shows that the
    // tick ending the lock returns before it gets to the corpse.
    const int countdown = police->deathCountdown;
    TakeLinks();
    Think(*police);
    EXPECT_EQ(TakeLinks(), "") << "the tick that ends the lock does nothing else";
    EXPECT_EQ(police->shotLock, -1);
    EXPECT_EQ(police->deathCountdown, countdown);
    police->dead = 0;
    EXPECT_EQ(RequestsOfATick(*police), "16") << "then he fires";
    // Firing sets a new lock, so the next close shot has to wait again.
    EXPECT_NE(police->shotLock, -1);
    Scene().DeleteObjectNow(police->owner);
  }
}

TEST_F(PoliceAI2Test, FarAwayHeStartsAShotWithinTwentyDegreesOrSeventyWhileAiming) {
  struct Row {
    float y;  // the hero stands at x -1000; he 700 ahead of him, y to the side
    int animState;
    float lowDeg;  // the bearing this puts him at
    float highDeg;
    const char* requests;
    const char* reason;
  };
  // With 700 along x, the side offset sets the bearing: 404 / 700 gives about 30 degrees, 1800 /
  // 700 about 68.7 and 2100 / 700 about 71.6. The allowed angle is 20, and 20 + 50 = 70 in the
  // aiming state 8.
  const Row rows[] = {
      {0, 0, 0, 5, "7", "straight ahead: he raises the pistol"},
      {404, 0, 28, 32, "", "30 degrees off, not aiming: no shot, and he stays as he is"},
      {1800, 8, 66, 70, "16", "aiming (tolerance 50): 68 degrees still fires"},
      {2100, 8, 70.5, 73, "11", "aiming, beyond 70: no shot, he runs on with it raised"},
      {404, 11, 28, 32, "", "running counts as not aiming"},
  };
  for (const Row& row : rows) {
    PoliceAI2* police = SpawnPistol("p", vec3_t(-300, row.y, 100));
    ASSERT_NE(police, nullptr);
    Enter(*police, row.animState);
    const std::string requests = RequestsOfATick(*police);
    const float bearing = std::fabs(police->enemyBearing);
    // Checks the setup first: a bearing outside the row's range would make the expected request
    // meaningless.
    ASSERT_TRUE(bearing >= row.lowDeg && bearing <= row.highDeg) << row.reason << ": " << bearing;
    EXPECT_EQ(police->seesEnemy, 1) << row.reason;
    EXPECT_EQ(requests, row.requests) << row.reason;
    Scene().DeleteObjectNow(police->owner);
  }
}

TEST_F(PoliceAI2Test, HitsByPartKindAndAttacker) {
  struct Row {
    int kind;
    float amount;
    int part;
    bool hasAttacker;
    int lost;  // 0 none, 1 head, 2 left hand, 3 right hand
    int bleedMs;  // -1 none
    bool isDead;
    const char* reason;
  };
  // He starts with 100 health, so the head's factor gives 20 * 5 = 100, which kills, 19 * 5 = 95,
  // which leaves 5, and 10 * 5 = 50, which is too little to cut. The arms come off at full health,
  // but only when the hit names an attacker.
  const Row rows[] = {
      {5, 20.0f, 0, true, 1, 2000, true, "a head shot of 20: factor 5 kills at full health"},
      {5, 19.0f, 0, true, 1, 2000, false, "19 leaves 5: the head comes off, he bleeds out"},
      {5, 10.0f, 0, true, 0, -1, false, "a head shot of 10: 50 left, nothing cut"},
      {5, 1.0f, 4, true, 2, 3000, false, "a pistol takes the left hand at full health"},
      {5, 1.0f, 7, true, 3, 3000, false, "and the right one"},
      {5, 1.0f, 4, false, 0, -1, false, "no attacker: no cut"},
      {4, 1.0f, 0, false, 0, -1, false, "not even with a katana"},
  };
  for (const Row& row : rows) {
    PoliceAI2* police = SpawnPistol("p", kFar);
    ASSERT_NE(police, nullptr);
    effects.clear();
    TakeLinks();
    // Taken before the hit, because the bleeding deadline counts from that moment.
    const int32_t hitTime = Now();
    // The hit's own blood (particles_blood, the base's) is not the cut's.
    Hit(*police, row.kind, row.amount, row.part, row.hasAttacker ? hero : nullptr);
    const std::string links = TakeLinks();
    EXPECT_EQ(police->dead, row.isDead ? 1 : 0) << row.reason;
    EXPECT_EQ(police->Body().Has(BodyPiece::Head), row.lost != 1) << row.reason;
    EXPECT_EQ(police->Body().Has(BodyPiece::LeftHand), row.lost != 2) << row.reason;
    EXPECT_EQ(police->Body().Has(BodyPiece::RightHand), row.lost != 3) << row.reason;
    EXPECT_EQ(CountAttached(*police->owner, "police_gun"), row.lost == 3 ? 0 : 1) << row.reason;
    EXPECT_EQ(police->Body().bleedOutTime, row.bleedMs < 0 ? -1 : hitTime + row.bleedMs) << row.reason;
    const bool isArm = row.lost >= 2;
    // Drops the blood of the hit itself, so the list left holds only what the cut adds.
    std::erase_if(effects, [](const std::string& effect) { return effect.starts_with("particles_blood"); });
    EXPECT_EQ(effects, isArm ? std::vector<std::string>{"hide_corpse_blood_fountain 0 0"} : std::vector<std::string>{})
        << row.reason << ": the blood at the forearm";
    // The walker is forced to 4 only when the pistol hand is lost, not for the head or the left
    // hand.
    EXPECT_EQ(links.find("force 0 0 0 4") != std::string::npos, row.lost == 3) << row.reason << ": " << links;
    Scene().DeleteObjectNow(police->owner);
  }
}

TEST_F(PoliceAI2Test, WithoutThePistolHandHeFleesNeverShootsAndBleedsOutThreeSecondsLater) {
  PoliceAI2* police = SpawnPistol("p", kFar);
  ASSERT_NE(police, nullptr);
  Hit(*police, 5, 1.0f, 6, hero);
  const int32_t deadline = Now() + 3000;
  ASSERT_EQ(police->Body().bleedOutTime, deadline);
  Enter(*police, 0);
  EXPECT_EQ(RequestsOfATick(*police), "11") << "he runs";
  EXPECT_GT(police->moveVector.x, 0.0f) << "away from the hero at -x";
  // 60 frames of 50 ms are exactly the 3000 until the deadline. He still lives on that tick and
  // dies one millisecond later, so the comparison is strict.
  RunFrames(60, 50);
  Think(*police);
  EXPECT_EQ(police->dead, 0);
  Frame(1);
  Think(*police);
  EXPECT_EQ(police->dead, 1);
  // A stop while running kills an unarmed one at once.
  PoliceAI2* other = SpawnPistol("q", kFar);
  ASSERT_NE(other, nullptr);
  Hit(*other, 5, 1.0f, 7, hero);
  Enter(*other, 11);
  other->Stop();
  EXPECT_EQ(other->stopped, 1);
  // A deadline of 1 is long past, since SetUp has already moved the clock on, so the next check of
  // the bleeding finds it due.
  EXPECT_EQ(other->Body().bleedOutTime, 1);
}

TEST_F(PoliceAI2Test, TheCorpseLeavesTheFountainTenGibsAndAMagazine) {
  PoliceAI2* police = SpawnPistol("p", kFar);
  ASSERT_NE(police, nullptr);
  Hit(*police, 5, 150.0f, 3, hero);
  ASSERT_EQ(police->dead, 1);
  effects.clear();
  int ticks = 0;
  // Thinks until the gibs appear, since the countdown is random; the limit of 100 ends the loop if
  // they never do.
  while (GibKinds("gib1").empty() && ticks < 100) {
    Think(*police);
    ++ticks;
  }
  EXPECT_EQ(GibKinds("gib1"), std::vector<int>(10, 137));
  EXPECT_EQ(effects, std::vector<std::string>{"hide_corpse_blood_fountain 0 0"});
  EXPECT_EQ(CountDynamic("item_pm_magazin"), 1);
  // The corpse only posts its own deletion, so the object is still found until the queue is
  // dispatched.
  Scene().DispatchMessages();
  EXPECT_EQ(Find("p"), nullptr);
  // TakeGib hands each gib over to the caller, who must delete it; deleting the null of an empty
  // slot does nothing.
  for (int slot = 0; slot < physics::kGibSlots; ++slot) delete world->TakeGib(slot);
}

TEST_F(PoliceAI2Test, TheSaveHoldsTheVariantAfterStateAndALoadedBodyWearsOneSetOfHands) {
  PoliceAI2* police = SpawnPistol("p", kFar);
  ASSERT_NE(police, nullptr);
  police->Body().bodyVariant = 1;
  police->state = 6;
  scene::SerialStream stream;
  police->Serialize(&stream);
  // 58 for the base, 4 for state, 4 for the variant and 80 for the rest of the block make 146. So
  // state starts at byte 58 and the variant at 62.
  ASSERT_EQ(stream.Size(), 146) << "the base, state, the variant, the rest of the block";
  EXPECT_EQ(stream.Data()[58], 6);
  EXPECT_EQ(stream.Data()[62], 1) << "bodyVariant after state";

  scene::GAME_OBJECT* loaded = MakeBody("q", 60, kFar, 40.0f);
  loaded->objectClass = 7;
  loaded->superclass = game::ai::kMonsterSuperclass;
  // Variant 1 wears the meshes ending in 2. They are attached before the creation message, as a
  // loaded object already carries its chain when its controller starts up.
  for (const char* mesh : {"Police_head2", "Police_left_hand2", "Police_right_hand2"}) {
    loaded->Attach(new test::NamedMesh(mesh));
  }
  loaded->CreateController("_police2", nullptr);
  auto* read = game::ControllerCast<PoliceAI2>(loaded->GetController());
  ASSERT_NE(read, nullptr);
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  read->Serialize(&stream);
  EXPECT_EQ(read->Body().bodyVariant, 1);
  // Sent only after the save has been read: the body then dresses by the saved variant and finds
  // the pieces that already hang on the object.
  Post(loaded, scene::EM_CREATE);
  Scene().DispatchMessages();
  for (const char* mesh : {"Police_head2", "Police_left_hand2", "Police_right_hand2"}) {
    EXPECT_EQ(CountMeshes(*loaded, mesh), 1) << mesh << ": adopted, not doubled";
  }
  EXPECT_EQ(CountAttached(*loaded, "police_gun"), 1);
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  scene::SerialStream again;
  read->Serialize(&again);
  // Must hold before the comparison below, which takes 146 bytes from both streams without looking
  // at their sizes.
  ASSERT_EQ(again.Size(), stream.Size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.Data()), 146),
            std::string(reinterpret_cast<const char*>(stream.Data()), 146))
      << "byte for byte";
}

}  // namespace
