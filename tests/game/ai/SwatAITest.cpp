// The SWAT trooper: the reseeded draws, the bursts and their pauses, the grenade that
// needs room ahead and carries secondary_damage, the dodge's tripled health (held at the
// int range), limbs lost and not lost, the collapse that drops the walker once, the
// corpse's moan, mark and drop, and the save's three words with one set of hands after
// loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "PoliceFixture.h"
#include "core/Random.h"
#include "game/Grenade.h"
#include "game/ai/SwatAI.h"
#include "scene/SerialStream.h"

namespace {

using core::vec3_t;
using game::ai::SwatAI;

// Adds the trooper and his grenade to the policeman's world. The tests drive him in two ways:
// AnimationEvent hands him a walker event with a chosen state, standing in for real animation, and
// RequestsOfATick runs one think step and returns the layer 0 states it asked for. His own fields,
// the hero's hit list and the link journal show the outcome, so leftovers from earlier steps are
// cleared before they are read.
class SwatAITest : public test::PoliceTest {
 protected:
  void SetUp() override {
    PoliceTest::SetUp();
    RunFrames(1, 100);
    // The thrown grenade: a pool object of class 30 run by a grenade controller.
    auto* grenade = new scene::GAME_OBJECT;
    // The throw test looks for this name in the dynamic list, so it must match the pool object the
    // trooper's throw draws from.
    grenade->SetName("groza_grenade");
    (void)grenade->MakeBones(1);
    grenade->objectClass = SwatAI::kGrenadeClass;
    auto* controller = new game::GrenadeController();
    controller->SetOwner(grenade);
    grenade->SetController(controller);
    Scene().Add(grenade, scene::kListPool);
  }
  // Spawns a trooper with 60 bones. He is posed before DispatchMessages, so EM_CREATE finds the
  // skeleton already standing. Returns null when the object's controller is not a SwatAI, which is
  // why callers assert on it first.
  SwatAI* SpawnSwat(const char* name, vec3_t position, const std::string& inside = "") {
    scene::GAME_OBJECT* object = SpawnObject(name, "_swat", position, inside, 60);
    StandAsKit(*object);
    Scene().DispatchMessages();
    auto* swat = game::ControllerCast<SwatAI>(object->GetController());
    if (swat) swat->aiActive = 1;
    return swat;
  }
  // A grenade lying at position, in the dynamic list.
  scene::GAME_OBJECT* DropGrenade(vec3_t position) {
    // The body gets the grenade class but no controller, so it just lies there: the dodge has to
    // react to the class and the distance.
    scene::GAME_OBJECT* grenade = MakeBody("lying_grenade", 1, position, 4.0f);
    grenade->objectClass = SwatAI::kGrenadeClass;
    return grenade;
  }
  int32_t Now() { return static_cast<int32_t>(Scene().GetTime()); }
  const vec3_t kFar = vec3_t(-300, 0, 100);
};

// The extra Random() call between the two constructions moves the generator on. Equal burst counts
// therefore show that the constructor reseeds it, not that the draws happened to line up.
TEST_F(SwatAITest, TheGeneratorIsReseededSoTwoTroopersOfOneFrameDrawAlike) {
  SwatAI first(nullptr, nullptr);
  (void)core::Random();
  SwatAI second(nullptr, nullptr);
  EXPECT_EQ(first.burstCount, second.burstCount);
  EXPECT_TRUE(first.burstCount >= 5 && first.burstCount <= 7) << first.burstCount;
  EXPECT_EQ(first.health, 200);
  EXPECT_EQ(first.deathTime, -1);

  SwatAI* a = SpawnSwat("a", kFar);
  SwatAI* b = SpawnSwat("b", vec3_t(-300, 300, 100));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->nextAttackTime, b->nextAttackTime) << "reseeded at EM_CREATE";
  EXPECT_NE(LogText().find("SWATAI create!"), std::string::npos);
  EXPECT_NE(a->Gun(), nullptr);
  EXPECT_EQ(a->Gun()->ownerBoneId, 28);
  EXPECT_TRUE(a->HasLeftHand() && a->HasRightHand());
}

// Each event 11 in states 31 to 40 counts as one shot. A burstCount of 1 before the event means
// this shot ends the burst, so the pause is read from nextAttackTime right after it. No frame is
// run between shots, so the test also relies on a shot event not waiting for nextAttackTime.
TEST_F(SwatAITest, BurstsOfFiveToSevenThenTenToTwelveWithPausesOfOneToThreeAndAHalfSeconds) {
  SwatAI* swat = SpawnSwat("s", vec3_t(-800, 0, 100), R"(<ai_params primary_damage="9"/>)");
  ASSERT_NE(swat, nullptr);
  swat->SetEnemy(hero);
  swat->enemyBearing = 0.0f;
  int firstBurst = swat->burstCount;
  ASSERT_TRUE(firstBurst >= 5 && firstBurst <= 7);
  int shots = 0;
  // The minimums start above and the maximums below anything expected, so the first finished burst
  // replaces them.
  int laterMin = 100, laterMax = 0, pauseMin = 1 << 30, pauseMax = 0, hits = 0;
  for (int event = 0; event < 400; ++event) {
    heroHits.clear();
    const int left = swat->burstCount;
    AnimationEvent(*swat, 11, 31 + event % 10);
    Scene().DispatchMessages();
    hits += static_cast<int>(heroHits.size());
    if (!heroHits.empty()) {
      EXPECT_EQ(heroHits[0], "damage 7 9.000000 from s");
    }
    ++shots;
    if (left == 1) {
      pauseMin = std::min(pauseMin, swat->nextAttackTime - Now());
      pauseMax = std::max(pauseMax, swat->nextAttackTime - Now());
      // The first burst is compared with the count drawn at creation; zeroing firstBurst then
      // sends every later burst to the 10 to 12 range.
      if (firstBurst) {
        EXPECT_EQ(shots, firstBurst);
        firstBurst = 0;
      } else {
        laterMin = std::min(laterMin, shots);
        laterMax = std::max(laterMax, shots);
      }
      shots = 0;
    }
  }
  // Looser than 400, so some shots may miss the hero; the burst lengths count events, not hits.
  EXPECT_GT(hits, 300);
  EXPECT_EQ(laterMin, 10);
  EXPECT_EQ(laterMax, 12);
  EXPECT_GE(pauseMin, 1000);
  EXPECT_LE(pauseMax, 3499);
  // Off by 90 degrees, or outside the shot states, no shot.
  heroHits.clear();
  swat->enemyBearing = 90.0f;
  AnimationEvent(*swat, 11, 31);
  swat->enemyBearing = 0.0f;
  // State 30 lies just below the shot states and 41 just above them, so both ends of the range are
  // checked.
  AnimationEvent(*swat, 11, 30);
  AnimationEvent(*swat, 11, 41 - 0);  // a throw state fires no shot either (it throws)
  Scene().DispatchMessages();
  EXPECT_TRUE(std::none_of(heroHits.begin(), heroHits.end(),
                           [](const std::string& hit) { return hit.starts_with("damage 7"); }));
}

TEST_F(SwatAITest, AGrenadeOnlyWithOneHundredEightyFreeAheadAndItCarriesSecondaryDamage) {
  struct Row {
    bool hasWall;
    bool isThrowSeen;
    const char* reason;
  };
  // A pole 150 ahead stops the front ray; the hero stands 23 degrees off to the side,
  // seen past it.
  const Row rows[] = {
      {true, false, "the front ray meets the pole under 180: no grenade"},
      {false, true, "the way ahead is free: a grenade now and then"},
  };
  // From x -300 the line to the hero has reached y of about -64 when it passes the pole at x -450
  // (150 * 300 / 700), well clear of the pole at y 0.
  PlaceHero(vec3_t(-1000, -300, 100));
  for (const Row& row : rows) {
    scene::GAME_OBJECT* wall = nullptr;
    if (row.hasWall) {
      wall = test::AddStaticBox(Scene(), geometry, "pole", vec3_t(-450, 0, 150), vec3_t(10, 10, 150), 0);
      // The area indexes are rebuilt after the pole is added and again after it is removed, so
      // each row's rays meet the right scene.
      Scene().areas.BuildIndexes(-1);
    }
    SwatAI* swat = SpawnSwat("s", kFar, R"(<ai_params secondary_damage="17"/>)");
    ASSERT_NE(swat, nullptr);
    int throws = 0;
    for (int tick = 0; tick < 60; ++tick) {
      AnimationEvent(*swat, 1, 1);
      // An attack is made due on every tick, giving the occasional throw 60 chances to come up.
      swat->nextAttackTime = 0;
      const std::string requests = RequestsOfATick(*swat);
      // With the hero in sight on every tick, a missing throw can only be put down to the blocked
      // front ray, not to a lost target.
      ASSERT_EQ(swat->seesEnemy, 1) << row.reason;
      throws += requests == "42" ? 1 : 0;
    }
    EXPECT_EQ(throws > 0, row.isThrowSeen) << row.reason << ": " << throws;
    EXPECT_EQ(swat->frontRay.isHit && swat->frontRay.length < 180.0f, row.hasWall) << row.reason;
    Scene().DeleteObjectNow(swat->owner);
    if (wall) {
      Scene().DeleteObjectNow(wall);
      Scene().areas.BuildIndexes(-1);
    }
  }
  PlaceHero(vec3_t(-1000, 0, 100));
  SwatAI* swat = SpawnSwat("t", kFar, R"(<ai_params secondary_damage="17"/>)");
  ASSERT_NE(swat, nullptr);
  swat->SetEnemy(hero);
  // Event 5 in throw state 42 is the moment the grenade leaves the hand; it is sent directly,
  // without waiting for a throw to be chosen.
  AnimationEvent(*swat, 5, 42);
  const auto& list = Scene().DynamicObjects();
  const auto thrown = std::find_if(list.begin(), list.end(), [](const scene::GAME_OBJECT* object) {
    return std::string(object->name) == "groza_grenade" && !object->IsDeleted();
  });
  ASSERT_NE(thrown, list.end());
  auto* controller = game::ControllerCast<game::GrenadeController>((*thrown)->GetController());
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->damage, 17.0f);
}

TEST_F(SwatAITest, ADodgeTriplesTheHealthUntilItsEndAndCostsNoLimb) {
  SwatAI* swat = SpawnSwat("s", kFar);
  ASSERT_NE(swat, nullptr);
  // 101 is traced through the whole dodge: tripled to 303, down to 300 after a hit of 3, then
  // divided back to 100 when the closing state is requested. Damage taken while dodging thus costs
  // a third.
  swat->health = 101;
  scene::GAME_OBJECT* grenade = DropGrenade(vec3_t(-300, 100, 100));
  const std::string dodge = RequestsOfATick(*swat);
  EXPECT_TRUE(dodge == "10" || dodge == "13") << dodge;
  EXPECT_EQ(swat->health, 303);
  AnimationEvent(*swat, 1, dodge == "10" ? 10 : 13);
  Hit(*swat, 5, 3.0f, 4, hero);
  EXPECT_TRUE(swat->HasRightHand()) << "a hit while dodging takes no limb";
  EXPECT_EQ(swat->health, 300);
  // The grenade goes before the dodge ends, so the next tick has nothing left to start another
  // one.
  Scene().DeleteObjectNow(grenade);
  AnimationEvent(*swat, 1, dodge == "10" ? 11 : 14);
  EXPECT_EQ(RequestsOfATick(*swat).substr(0, 2), dodge == "10" ? "12" : "15");
  EXPECT_EQ(swat->health, 100);

  // 120 away (twice the front distance) is no longer near.
  AnimationEvent(*swat, 1, 0);
  scene::GAME_OBJECT* far = DropGrenade(vec3_t(-300, 120, 100));
  EXPECT_EQ(RequestsOfATick(*swat).find("10"), std::string::npos);
  Scene().DeleteObjectNow(far);

  // Tripled past the int range, the health holds at its limit.
  AnimationEvent(*swat, 1, 0);
  // Three times this is 3000000000, past the int limit of 2147483647; unclamped, it would
  // overflow.
  swat->health = 1000000000;
  scene::GAME_OBJECT* near = DropGrenade(vec3_t(-300, 50, 100));
  (void)RequestsOfATick(*swat);
  EXPECT_EQ(swat->health, INT_MAX);
  Scene().DeleteObjectNow(near);
}

TEST_F(SwatAITest, ArmHitsAtFullHealth) {
  struct Row {
    int part;
    bool isArmed;
    const char* stump;
    const char* reason;
  };
  const Row rows[] = {
      {4, false, "04_SWAT_Rhand2", "the right arm: rifle and hand gone, it flees"},
      {3, true, "04_SWAT_Lhand2", "the left arm: it keeps fighting"},
  };
  for (const Row& row : rows) {
    SwatAI* swat = SpawnSwat("s", kFar);
    ASSERT_NE(swat, nullptr);
    TakeLinks();
    Hit(*swat, 5, 1.0f, row.part, hero);
    // No frame has run since the hit, so this is exactly the hit time plus 3000.
    const int32_t deadline = Now() + 3000;
    EXPECT_EQ(swat->HasRightHand(), row.isArmed) << row.reason;
    EXPECT_EQ(swat->HasLeftHand(), !row.isArmed) << row.reason;
    EXPECT_EQ(swat->Gun() != nullptr, row.isArmed) << row.reason;
    EXPECT_EQ(CountMeshes(*swat->owner, row.stump), 1) << row.reason;
    EXPECT_EQ(swat->deathTime, deadline) << row.reason;
    EXPECT_EQ(swat->health, 199) << row.reason;
    (void)RequestsOfATick(*swat);
    EXPECT_EQ(swat->moveVector.x > 0.0f, !row.isArmed) << row.reason << ": it flees from the hero at -x";
    // 60 frames of 50 bring the clock exactly to the deadline, where he still lives; the single
    // step after it is what lets him collapse.
    RunFrames(60, 50);
    Think(*swat);
    EXPECT_EQ(swat->dead, 0) << row.reason;
    Frame(1);
    TakeLinks();
    // Three ticks after the deadline show that the walker is deleted once, while the ragdoll is
    // switched on at each tick.
    for (int tick = 0; tick < 3; ++tick) Think(*swat);
    EXPECT_EQ(swat->dead, 1) << row.reason;
    const std::string links = TakeLinks();
    EXPECT_EQ(Occurrences(links, "delete walker"), 1) << row.reason << ": the walker goes once: " << links;
    EXPECT_GE(Occurrences(links, "ragdoll on"), 3) << row.reason;
    Scene().DeleteObjectNow(swat->owner);
  }
}

TEST_F(SwatAITest, TheCorpseMoansAtNineteenIsMarkedAtFifteenAndLeavesAClipOrAGrenade) {
  for (bool isShrunk : {false, true}) {
    SwatAI* swat = SpawnSwat("s", kFar);
    ASSERT_NE(swat, nullptr);
    // 210 exceeds the starting health of 200, so one hit kills.
    Hit(*swat, 5, 210.0f, 1, hero);
    ASSERT_EQ(swat->dead, 1);
    swat->shrunk = isShrunk ? 1 : 0;
    swat->shrinkCountdown = 100;
    marks.marks.clear();
    effects.clear();
    int ticks = 0;
    int markedAt = -1;
    // The burst of gibs marks the end of the corpse; the cap of 100 ticks keeps a corpse that
    // never bursts from hanging the test.
    while (GibKinds("gib1").empty() && ticks < 100) {
      const int before = swat->deathCountdown;
      Think(*swat);
      ++ticks;
      // The think step lowers the countdown by one before acting on it, so the value at which the
      // mark appeared is one less than the value read beforehand.
      if (!marks.marks.empty() && markedAt < 0) markedAt = before - 1;
    }
    if (isShrunk) {
      EXPECT_EQ(ticks, 1) << "shrunk: at once";
    } else {
      EXPECT_EQ(markedAt, 15);
    }
    EXPECT_EQ(GibKinds("gib1"), std::vector<int>(10, 137));
    EXPECT_EQ(effects, std::vector<std::string>{"hide_corpse_blood_fountain 0 0"});
    // Either item may drop, but exactly one of them does, hence the sum.
    EXPECT_EQ(CountDynamic("item_groza_oboima") + CountDynamic("item_groza_grenade"), 1);
    Scene().DispatchMessages();
    EXPECT_EQ(Find("s"), nullptr);
    // TakeGib hands the ball over, so it is deleted here. Balls left in flight would end the
    // second pass's loop before its first tick, and leftover items would spoil its count of one.
    for (int slot = 0; slot < physics::kGibSlots; ++slot) delete world->TakeGib(slot);
    for (const char* item : {"item_groza_oboima", "item_groza_grenade"}) {
      while (scene::GAME_OBJECT* dropped = Find(item)) Scene().DeleteObjectNow(dropped);
    }
  }
}

TEST_F(SwatAITest, TheSaveHoldsThreeWordsBeforeHomeAndALoadedBodyWearsOneSetOfHands) {
  SwatAI* swat = SpawnSwat("s", kFar);
  ASSERT_NE(swat, nullptr);
  swat->savedWords[0] = 0x01020304;
  swat->homePosition = vec3_t(7, 8, 9);
  scene::SerialStream stream;
  swat->Serialize(&stream);
  ASSERT_EQ(stream.Size(), 154) << "the base, the state block and three words";
  // The words fill bytes 130 to 141, low byte first, so 0x01020304 starts with 0x04. The home
  // position takes 142 to 153, and the top byte of its x lands at 145.
  EXPECT_EQ(stream.Data()[130], 0x04) << "the words after auxPoint";
  EXPECT_EQ(stream.Data()[145], 0x40) << "homePosition's x (7.0f, 0x40e00000) after them";

  scene::GAME_OBJECT* loaded = MakeBody("q", 60, kFar, 40.0f);
  loaded->objectClass = 7;
  loaded->superclass = game::ai::kMonsterSuperclass;
  // The body already wears a whole left hand and a right stump, as a loaded one would, so creation
  // must work from the meshes it finds.
  loaded->Attach(new test::NamedMesh("04_SWAT_Lhand"));
  loaded->Attach(new test::NamedMesh("04_SWAT_Rhand2"));
  loaded->CreateController("_swat", nullptr);
  auto* read = game::ControllerCast<SwatAI>(loaded->GetController());
  ASSERT_NE(read, nullptr);
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  read->Serialize(&stream);
  // The direction is shared by all streams, so it is set back to writing at once; otherwise later
  // saves would read instead.
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  EXPECT_EQ(read->savedWords[0], 0x01020304);
  // EM_CREATE comes after the saved state is read, so creation sees the loaded values and the
  // attached meshes together.
  Post(loaded, scene::EM_CREATE);
  Scene().DispatchMessages();
  EXPECT_EQ(CountMeshes(*loaded, "04_SWAT_Lhand"), 1) << "adopted, not doubled";
  EXPECT_TRUE(read->HasLeftHand());
  EXPECT_EQ(CountMeshes(*loaded, "04_SWAT_Rhand"), 0) << "a saved stump is a lost hand";
  EXPECT_FALSE(read->HasRightHand());
  EXPECT_EQ(read->Gun(), nullptr) << "no rifle without the hand";
}

}  // namespace
