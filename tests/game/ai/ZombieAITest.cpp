// The zombie: the deadly part 3, the head's extra 100 that never kill by themselves,
// the bite's reach and bearing, the flight and bleeding out without head and hands, the
// base's tick run twice (a shrunk one is restored on its 51st tick), the hunt from state
// 6 with and without a "hero", the corpse and the plain save.
#include <gtest/gtest.h>

#include <string>

#include "PoliceFixture.h"
#include "game/ai/ZombieAI.h"
#include "scene/SerialStream.h"

namespace {

using core::vec3_t;
using game::ai::BodyPiece;
using game::ai::ZombieAI;

// Spawns zombies in the police fixture's scene, pushes them with hits, animation events and think
// ticks, and reads the outcome from their fields, the log, the recorded effects and the gib slots.
// SpawnZombie hands a test its zombie with the creation handled and the AI on; Think and
// RequestsOfATick then move it a tick at a time. The hero and the gib slots are shared by all
// zombies of one test, so loops over rows delete the zombie, and where needed put the hero back or
// empty the slots, before the next row.
class ZombieAITest : public test::PoliceTest {
 protected:
  void SetUp() override {
    PoliceTest::SetUp();
    // The constructor has to stand before a "_zombie" object is spawned, because SpawnZombie casts
    // that object's controller to ZombieAI.
    game::SetControllerConstructor(game::ControllerType::Zombie, game::ai::MakeZombieAI);
  }
  // A zombie at position, its EM_CREATE delivered with state set first, its AI on.
  ZombieAI* SpawnZombie(const char* name, vec3_t position, int state = 0) {
    scene::GAME_OBJECT* object = SpawnObject(name, "_zombie", position, "", 60);
    StandAsKit(*object);
    auto* zombie = game::ControllerCast<ZombieAI>(object->GetController());
    if (!zombie) return nullptr;
    // Written before the dispatch because state 6 picks its enemy while EM_CREATE is handled: the
    // hunt test reads Enemy() with no tick in between.
    zombie->state = state;
    Scene().DispatchMessages();
    zombie->aiActive = 1;
    return zombie;
  }
  int32_t Now() { return static_cast<int32_t>(Scene().GetTime()); }
  // 700 along x from the hero's place at (-1000, 0, 100), far outside the bite's 95. The hero lies
  // towards -x, which the signs of moveVector below depend on.
  const vec3_t kFar = vec3_t(-300, 0, 100);
};

TEST_F(ZombieAITest, CreationLogsAndDressesTheThirdSet) {
  ZombieAI* zombie = SpawnZombie("z", kFar);
  ASSERT_NE(zombie, nullptr);
  EXPECT_NE(LogText().find("zombie create!"), std::string::npos);
  EXPECT_NE(TakeLinks().find("bind walker -10"), std::string::npos) << "the data's own speed";
  for (const char* mesh : {"Police_head3", "Police_left_hand3", "Police_right_hand3"}) {
    EXPECT_EQ(CountMeshes(*zombie->owner, mesh), 1) << mesh;
  }
  EXPECT_EQ(zombie->Body().Weapon(), nullptr);
  EXPECT_EQ(zombie->front_attack_distance, 95.0f);
}

// Health and dead are compared apart because they can disagree: a head hit of 1 costs 101 in all,
// leaving -1 of 100 with dead still 0, while part 3 at 0.2 x 500 ends at exactly 0 and dead.
TEST_F(ZombieAITest, PartThreeKillsAndTheHeadsExtraHundredNeverSetsDeadByItself) {
  struct Row {
    int health;
    float amount;
    int part;
    int healthAfter;
    bool isDead;
    const char* reason;
  };
  const Row rows[] = {
      {100, 0.2f, 3, 0, true, "0.2 on part 3 is 100 (factor 500): dead"},
      {100, 0.19f, 3, 5, false, "0.19 is 95: alive"},
      {100, 1.0f, 0, -1, false, "a head hit costs 100 more, and -1 is not dead"},
      {50, 1.0f, 2, 49, false, "elsewhere only the hit"},
  };
  for (const Row& row : rows) {
    ZombieAI* zombie = SpawnZombie("z", kFar);
    ASSERT_NE(zombie, nullptr);
    zombie->health = row.health;
    Hit(*zombie, 5, row.amount, row.part, hero);
    EXPECT_EQ(zombie->health, row.healthAfter) << row.reason;
    EXPECT_EQ(zombie->dead, row.isDead ? 1 : 0) << row.reason;
    if (row.part == 0) {
      EXPECT_FALSE(zombie->Body().Has(BodyPiece::Head)) << row.reason << ": no blade needed";
      EXPECT_EQ(GibKinds("zombie_head"), std::vector<int>{136}) << row.reason;
      // Part 2 costs just the hit's own amount, so it takes a health already below zero to make
      // this one deadly.
      Hit(*zombie, 5, 1.0f, 2, hero);
      EXPECT_EQ(zombie->dead, 1) << row.reason << ": the next hit kills";
    }
    Scene().DeleteObjectNow(zombie->owner);
    // The caller owns what TakeGib returns, so each slot's gib is deleted here.
    for (int slot = 0; slot < physics::kGibSlots; ++slot) delete world->TakeGib(slot);
  }
}

// Starting an attack depends on distance and bearing together, each with a row just inside and
// just outside its limit.
TEST_F(ZombieAITest, ItBitesOnlyInsideNinetyFiveAndEightyDegrees) {
  struct Row {
    float distance;  // from its eye to the hero's head
    float offDeg;
    bool isAttack;
    const char* reason;
  };
  const Row rows[] = {
      {95.0f, 0.0f, false, "exactly 95: no attack (it stands)"},
      {94.0f, 10.0f, true, "94 and 10 degrees off: it attacks"},
      {60.0f, 81.0f, false, "beyond 80 degrees: no attack"},
      {60.0f, 79.0f, true, "within 80"},
  };
  for (const Row& row : rows) {
    ZombieAI* zombie = SpawnZombie("z", kFar);
    ASSERT_NE(zombie, nullptr);
    (void)RequestsOfATick(*zombie);
    // The eye is read after one tick whose requests are thrown away, and the row's distance is
    // measured from it, not from the object's position.
    const vec3_t eye = zombie->frontRay.origin;
    const float rad = row.offDeg * 3.14159265f / 180.0f;
    // Bearing 0 points along -x. At 60 and 81 degrees the aim is about 9.4 ahead and 59.3 to the
    // side, at the eye's own height, so the length stays 60.
    const vec3_t aim(eye.x - row.distance * std::cos(rad), eye.y + row.distance * std::sin(rad), eye.z);
    // The hero's head is 60 above his position, so he stands that much below the aim point.
    PlaceHero(vec3_t(aim.x, aim.y, aim.z - 60.0f));
    const std::string requests = RequestsOfATick(*zombie);
    ASSERT_EQ(zombie->seesEnemy, 1) << row.reason;
    // These two checks prove the placement itself, so a wrong set-up isn't taken for a wrong
    // attack rule.
    ASSERT_NEAR(zombie->moveVector.Len(), row.distance, 0.01f) << row.reason;
    ASSERT_NEAR(std::fabs(zombie->enemyBearing), row.offDeg, 0.1f) << row.reason;
    const bool isAttack = requests == "6" || requests == "7" || requests == "9";
    EXPECT_EQ(isAttack, row.isAttack) << row.reason << ": " << requests;
    if (!row.isAttack) {
      EXPECT_EQ(requests, "") << row.reason;
    }
    // The bite lands at the hit frame, naming no attacker.
    heroHits.clear();
    AnimationEvent(*zombie, 11, 7);
    Scene().DispatchMessages();
    // The event is sent whether or not an attack was requested, and the bite then goes by distance
    // alone: the hero 81 degrees off at 60 is hit, the one at exactly 95 is not.
    EXPECT_EQ(heroHits.size(), row.distance < 95.0f ? 1u : 0u) << row.reason;
    if (!heroHits.empty()) {
      EXPECT_EQ(heroHits[0], "damage 136 20.000000 from none") << row.reason;
    }
    Scene().DeleteObjectNow(zombie->owner);
    PlaceHero(vec3_t(-1000, 0, 100));
  }
}

TEST_F(ZombieAITest, WithoutHeadAndHandsItTurnsAwayAndBleedsOutThreeSecondsAfterTheLast) {
  ZombieAI* zombie = SpawnZombie("z", kFar);
  ASSERT_NE(zombie, nullptr);
  Hit(*zombie, 5, 1.0f, 4, hero);
  Hit(*zombie, 5, 1.0f, 7, hero);
  EXPECT_EQ(zombie->Body().bleedOutTime, -1) << "the head is still on";
  EXPECT_EQ(RequestsOfATick(*zombie), "1") << "it keeps coming";
  EXPECT_LT(zombie->moveVector.x, 0.0f);
  // These 500 ms separate the loss of the hands from that of the head, so a deadline counted from
  // the hands would come out too early.
  RunFrames(10, 50);
  Hit(*zombie, 5, 1.0f, 0, hero);
  const int32_t deadline = Now() + 3000;
  EXPECT_EQ(zombie->Body().bleedOutTime, deadline);
  EXPECT_EQ(zombie->dead, 0);
  EXPECT_EQ(RequestsOfATick(*zombie), "1");
  EXPECT_GT(zombie->moveVector.x, 0.0f) << "away from the hero at -x";
  // 60 frames of 50 ms end exactly on the deadline, where it must still live; the single
  // millisecond after that kills it, so the comparison is strict.
  RunFrames(60, 50);
  Think(*zombie);
  EXPECT_EQ(zombie->dead, 0) << "at the deadline it still stands";
  Frame(1);
  Think(*zombie);
  EXPECT_EQ(zombie->dead, 1);
}

TEST_F(ZombieAITest, ShrunkItIsRestoredOnItsFiftyFirstThinkTick) {
  ZombieAI* zombie = SpawnZombie("z", kFar);
  ASSERT_NE(zombie, nullptr);
  zombie->is_resizeable = 1;  // the hero, 700 away, does not step on it
  ASSERT_EQ(zombie->Shrink(0), 0);
  ASSERT_EQ(zombie->shrunk, 1);
  // Fifty think ticks are 100 base ticks and leave it shrunk; the next one passes that count. With
  // one base tick per think it would still be shrunk at the 51st.
  for (int tick = 1; tick <= 50; ++tick) {
    Think(*zombie);
    ASSERT_EQ(zombie->shrunk, 1) << tick;
  }
  Think(*zombie);
  EXPECT_EQ(zombie->shrunk, 0) << "the base's tick runs twice per think tick";
  EXPECT_EQ(zombie->health, 100);
}

TEST_F(ZombieAITest, StateSixHuntsTheHeroFromTheStartAndWithoutOneStaysIdle) {
  ZombieAI* hunter = SpawnZombie("z", vec3_t(2000, 2000, 100), 6);
  ASSERT_NE(hunter, nullptr);
  EXPECT_EQ(hunter->Enemy(), hero);
  const vec3_t heroAt = game::BoneCentre(*hero);
  EXPECT_EQ(hunter->goalPosition.x, heroAt.x);
  EXPECT_EQ(hunter->goalPosition.y, heroAt.y);
  Scene().DeleteObjectNow(hunter->owner);

  // The hunt finds the hero by name, so renaming him is enough to hide him though he hasn't moved.
  hero->SetName("player");
  ZombieAI* idle = SpawnZombie("y", vec3_t(2000, 2000, 100), 6);
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->Enemy(), nullptr);
  EXPECT_EQ(idle->goalPosition.x, 0.0f) << "the goal is left unset";
  EXPECT_EQ(idle->goalPosition.y, 0.0f);
  hero->SetName("hero");
}

TEST_F(ZombieAITest, TheCorpseLeavesTheFountainAndTenGibs) {
  ZombieAI* zombie = SpawnZombie("z", kFar);
  ASSERT_NE(zombie, nullptr);
  Hit(*zombie, 5, 1.0f, 3, hero);
  ASSERT_EQ(zombie->dead, 1);
  // Drops the effects of the deadly hit, so that the list below holds those of the corpse alone.
  effects.clear();
  int ticks = 0;
  // The limit of 100 ticks turns a corpse that leaves no gibs into a failed check instead of an
  // endless loop.
  while (GibKinds("gib1").empty() && ticks < 100) {
    Think(*zombie);
    ++ticks;
  }
  // Round brackets make this ten elements of 137; braces would make the two elements 10 and 137.
  EXPECT_EQ(GibKinds("gib1"), std::vector<int>(10, 137));
  EXPECT_EQ(effects, std::vector<std::string>{"hide_corpse_blood_fountain 0 0"});
  // The removal is a queued message, so the object can be looked for in vain after this dispatch.
  Scene().DispatchMessages();
  EXPECT_EQ(Find("z"), nullptr);
  for (int slot = 0; slot < physics::kGibSlots; ++slot) delete world->TakeGib(slot);
}

TEST_F(ZombieAITest, TheSaveIsThePlainLayoutAndALoadedBodyWearsOneSetOfHands) {
  ZombieAI* zombie = SpawnZombie("z", kFar);
  ASSERT_NE(zombie, nullptr);
  zombie->state = 3;
  scene::SerialStream stream;
  zombie->Serialize(&stream);
  ASSERT_EQ(stream.Size(), 142) << "the base and the state block";

  // Built by hand because the meshes and the saved fields must be in place before EM_CREATE, which
  // SpawnZombie would deliver too early.
  scene::GAME_OBJECT* loaded = MakeBody("q", 60, kFar, 40.0f);
  loaded->objectClass = 7;
  loaded->superclass = game::ai::kMonsterSuperclass;
  loaded->Attach(new test::NamedMesh("Police_head3"));
  loaded->Attach(new test::NamedMesh("Police_left_hand_cut"));
  loaded->CreateController("_zombie", nullptr);
  auto* read = game::ControllerCast<ZombieAI>(loaded->GetController());
  ASSERT_NE(read, nullptr);
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  read->Serialize(&stream);
  EXPECT_EQ(read->state, 3);
  // The direction is a global setting: left on Reading, the second Serialize below would not
  // write.
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  Post(loaded, scene::EM_CREATE);
  Scene().DispatchMessages();
  EXPECT_EQ(CountMeshes(*loaded, "Police_head3"), 1) << "adopted, not doubled";
  EXPECT_EQ(CountMeshes(*loaded, "Police_left_hand3"), 0) << "a saved stump is a lost hand";
  EXPECT_EQ(CountMeshes(*loaded, "Police_right_hand3"), 1);
  // Saved again after the creation, so a create handler that changed a saved field would show up
  // in the bytes.
  scene::SerialStream again;
  read->Serialize(&again);
  ASSERT_EQ(again.Size(), stream.Size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.Data()), 142),
            std::string(reinterpret_cast<const char*>(stream.Data()), 142))
      << "byte for byte";
}

}  // namespace
