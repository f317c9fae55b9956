// The monster base: difficulty and tuning, copies, shrinking, stepping on, freezing,
// the hit reaction and the live count on each of its paths.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "MonsterFixture.h"
#include "game/SceneConsole.h"
#include "objects/WallMarks.h"

namespace {

using core::vec3_t;
using game::ai::ActiveMonsterCount;
using game::ai::MonsterAI;

// Adds two helpers to the MonsterTest fixture. The tests share a pattern: spawn by name, run a
// frame so that EM_CREATE is delivered and the monster is counted, set fields by hand, then send a
// Tick and look at the fields, the log and the live count.
class MonsterAITest : public test::MonsterTest {
 protected:
  // The log written since mark.
  std::string LogSince(size_t mark) { return LogText().substr(mark); }
  // Looks the object up by name, so it can be asked after the deletion, when a kept MonsterAI
  // pointer must not be used any more. It needs the name to be unique: another living object of
  // that name would make it false.
  bool IsGone(const char* name) { return Find(name) == nullptr; }
};

// The checks follow SpawnMonster without a frame between them, so the scaling has to be done by
// the time the monster is set up, before its EM_CREATE. Health and maxHealth both get the scaled
// value.
TEST_F(MonsterAITest, DifficultyScalesHealthAndDamageOnce) {
  struct Row {
    uint32_t difficulty;
    const char* params;
    int health;
    int primary;
    int maxHealth;
    bool isLoggedInvalid;
    const char* reason;
  };
  // The element gives max_health but no primary_damage, so primary starts from its default of 20.
  // In the first row 45 x 0.5 = 22.5 is cut to 22; in the last, -45 x 1e30 stops at INT_MIN while
  // 20 x 1e30 stops at INT_MAX.
  const Row rows[] = {
      {1, R"(max_health="45" easy_factor="0.5")", 22, 10, 22, false, "easy: 45 x 0.5 truncated, 20 x 0.5"},
      {2, R"(max_health="45" easy_factor="0.5" hard_factor="2")", 45, 20, 45, false, "normal scales nothing"},
      {3, R"(max_health="45" hard_factor="2")", 90, 40, 90, false, "hard: the hard factor"},
      {0, R"(max_health="45" easy_factor="0.5")", 45, 20, 45, true, "0 is no difficulty: normal"},
      {4, R"(max_health="45" hard_factor="2")", 45, 20, 45, true, "4 is no difficulty: normal"},
      {3, R"(max_health="45" hard_factor="1e30")", INT_MAX, INT_MAX, INT_MAX, false, "huge products saturate"},
      {1, R"(max_health="-45" easy_factor="1e30")", INT_MIN, INT_MAX, INT_MIN, false, "negative ones too"},
  };
  for (const Row& row : rows) {
    // Has to be set before the spawn: the factor is applied then, and a later change would not
    // rescale this monster.
    game::Variables()->gameDifficulty = row.difficulty;
    const size_t mark = LogText().size();
    MonsterAI* monster = SpawnMonster("m", vec3_t(0, 0, 40), std::string("<ai_params ") + row.params + "/>");
    ASSERT_NE(monster, nullptr) << row.reason;
    EXPECT_EQ(monster->health, row.health) << row.reason;
    EXPECT_EQ(monster->primary_damage, row.primary) << row.reason;
    EXPECT_EQ(monster->maxHealth, row.maxHealth) << row.reason;
    const bool isLogged = LogSince(mark).find("Invalid game difficulty: " + std::to_string(row.difficulty)) !=
                          std::string::npos;
    EXPECT_EQ(isLogged, row.isLoggedInvalid) << row.reason;
    // The index is the difficulty less one for 1 and 3, and 1 (normal) for every other value in
    // the rows, 0 and 4 included.
    EXPECT_EQ(game::ai::DifficultyIndex(), row.difficulty == 1 ? 0 : row.difficulty == 3 ? 2 : 1) << row.reason;
    Scene().DeleteObjectNow(monster->owner);
  }
}

TEST_F(MonsterAITest, TheDifficultyALoadedSaveSetsIsTheOneMonstersRead) {
  scene::SceneHooks saveHooks;
  game::FillScriptVariableHooks(saveHooks);
  // Goes through the hook instead of writing the variable directly, so a second copy of the
  // difficulty behind the hook would leave the health at 45 instead of 45 x 2 = 90.
  saveHooks.setGameDifficulty(3);  // as a loaded save sets it
  EXPECT_EQ(game::Variables()->gameDifficulty, 3u) << "one variable for scripts, saves and monsters";
  MonsterAI* monster = SpawnMonster("m", vec3_t(0, 0, 40), R"(<ai_params max_health="45" hard_factor="2"/>)");
  ASSERT_NE(monster, nullptr);
  EXPECT_EQ(monster->health, 90);
  EXPECT_EQ(game::ai::DifficultyIndex(), 2);
}

TEST_F(MonsterAITest, EveryAiParamsElementIsReadInOrderAndBadValuesKeepTheField) {
  const size_t mark = LogText().size();
  // The elements are joined into one string. The third only begins with the name ai_params: if
  // names were matched by their beginning, its max_health of 1 would come last and win over the
  // 60.
  MonsterAI* monster = SpawnMonster("m", vec3_t(0, 0, 40),
                                    R"(<ai_params max_health="50" frustrum_angle="90" primary_damage="30"/>)"
                                    R"(<ai_params primary_damage="x7" side_attack_distance="120" max_health="60"/>)"
                                    R"(<ai_params_extra max_health="1"/><ai_params listen_distance="7.5abc"/>)"
                                    R"(<ai_params is_resizeable="3" freeze_distance="5000"/>)");
  ASSERT_NE(monster, nullptr);
  EXPECT_EQ(monster->health, 60) << "a later element wins";
  EXPECT_EQ(monster->maxHealth, 60);
  EXPECT_FLOAT_EQ(monster->frustrum_angle, 90.0f * 0.017453293f) << "degrees to radians";
  EXPECT_EQ(monster->primary_damage, 30) << "\"x7\" is no number: kept";
  // One attribute fills both entries of the array; there is no separate value for each side.
  EXPECT_EQ(monster->side_attack_distance[0], 120.0f);
  EXPECT_EQ(monster->side_attack_distance[1], 120.0f);
  // The number must take up the whole text. Reading just the leading 7.5 would replace the default
  // of 1000 with a tiny distance.
  EXPECT_EQ(monster->listen_distance, 1000.0f) << "\"7.5abc\" is no number either";
  EXPECT_EQ(monster->freeze_distance, 5000.0f);
  EXPECT_EQ(monster->is_resizeable, 1) << "stored as 1";
  EXPECT_EQ(monster->resizeAllowed, 1);
  const std::string log = LogSince(mark);
  EXPECT_NE(log.find("m: ai_params primary_damage=\"x7\" is no number, kept as it was."), std::string::npos) << log;
  EXPECT_NE(log.find("listen_distance=\"7.5abc\""), std::string::npos) << log;
}

TEST_F(MonsterAITest, WithoutAnElementNothingIsReadAndNothingScaled) {
  game::Variables()->gameDifficulty = 1;
  // Built directly with neither an owner nor an element. Health keeps its initial 100, but
  // maxHealth stays 0 because only reading an element or copying another monster fills it here.
  test::TestMonster monster(nullptr, nullptr);
  EXPECT_EQ(monster.health, 100);
  EXPECT_EQ(monster.maxHealth, 0) << "left for CopyFrom";
}

TEST_F(MonsterAITest, CopyFromTakesTheTuningButNotTheKindsOwnFields) {
  // Neighbouring attributes get different values, so a copy taken from the wrong neighbour shows
  // up. The 77 stays unscaled despite the factors 9 and 10, since the difficulty is normal here.
  MonsterAI* source = SpawnMonster("source", vec3_t(0, 0, 40),
                                   R"(<ai_params max_health="77" primary_damage="5" secondary_damage="6")"
                                   R"( frustrum_distance="1" freeze_distance="2" frustrum_angle="3" listen_distance="4")"
                                   R"( front_attack_distance="5" rear_attack_distance="6" side_attack_distance="7")"
                                   R"( up_attack_distance="8" easy_factor="9" hard_factor="10" is_resizeable="1"/>)");
  // The attribute set both sides to 7; changing one by hand proves that the copy takes each entry
  // and does not spread the first over both.
  source->side_attack_distance[1] = 17.0f;
  // A fresh monster has 1 here, so with 0 in the source the copy's 1 can only be its own initial
  // value.
  source->resizeAllowed = 0;
  test::TestMonster copy(nullptr, nullptr);
  copy.CopyFrom(source);
  EXPECT_EQ(copy.health, 77);
  EXPECT_EQ(copy.maxHealth, 77);
  EXPECT_EQ(copy.primary_damage, 5);
  EXPECT_EQ(copy.secondary_damage, 6);
  EXPECT_EQ(copy.frustrum_distance, 1.0f);
  EXPECT_EQ(copy.freeze_distance, 2.0f);
  EXPECT_FLOAT_EQ(copy.frustrum_angle, 3.0f * 0.017453293f);
  EXPECT_EQ(copy.listen_distance, 4.0f);
  EXPECT_EQ(copy.front_attack_distance, 5.0f);
  EXPECT_EQ(copy.rear_attack_distance, 6.0f);
  EXPECT_EQ(copy.side_attack_distance[0], 7.0f);
  EXPECT_EQ(copy.side_attack_distance[1], 17.0f);
  EXPECT_EQ(copy.up_attack_distance, 8.0f);
  EXPECT_EQ(copy.easy_factor, 9.0f);
  EXPECT_EQ(copy.is_resizeable, 1);
  EXPECT_EQ(copy.hard_factor, 1.0f) << "not copied";
  EXPECT_EQ(copy.resizeAllowed, 1) << "not copied";
  copy.CopyFrom(nullptr);
  EXPECT_EQ(copy.health, 77) << "a null other does nothing";
}

// Shrink cuts the health to a tenth and the scale to a third, and starts a countdown that Tick
// runs down. The full health and the scale come back together when it is over.
TEST_F(MonsterAITest, ShrinkingTakesATenthAndOneThirdOfTheSizeFor100Ticks) {
  MonsterAI* monster = SpawnMonster("m", vec3_t(0, 0, 40), R"(<ai_params max_health="7" is_resizeable="1"/>)");
  Frame(16);
  EXPECT_EQ(monster->Shrink(0), 1);
  EXPECT_EQ(monster->health, 1) << "7 / 10 is 0, at least 1";
  EXPECT_EQ(monster->shrunk, 1);
  EXPECT_EQ(monster->sizeState, -1);
  EXPECT_FLOAT_EQ(monster->owner->bones[0].scale.x, 1.0f / 3.0f);
  // The countdown is in ticks, not milliseconds. A hundred of them bring it to 0 and the monster
  // is still small; the next one finds 0 and lets it grow.
  for (int tick = 0; tick < 100; ++tick) Tick(monster->owner);
  EXPECT_EQ(monster->shrunk, 1) << "the 100th tick leaves the countdown at 0";
  Tick(monster->owner);
  EXPECT_EQ(monster->shrunk, 0);
  EXPECT_EQ(monster->health, 7);
  EXPECT_EQ(monster->sizeState, 1);
  EXPECT_NEAR(monster->owner->bones[0].scale.z, 1.0f, 1e-6f);

  // Shrink needs is_resizeable and resizeAllowed together. It answers 1 even when it refuses, so a
  // caller has to look at shrunk to learn whether anything happened.
  monster->is_resizeable = 0;
  EXPECT_EQ(monster->Shrink(0), 1);
  EXPECT_EQ(monster->shrunk, 0) << "both flags are needed";
  EXPECT_EQ(monster->ShrinkShared(1), 0) << "the shared body answers 0";
}

TEST_F(MonsterAITest, AStoppedShrunkMonsterGrowsAtOnce) {
  MonsterAI* monster = SpawnMonster("m", vec3_t(0, 0, 40), R"(<ai_params max_health="30" is_resizeable="1"/>)");
  Frame(16);
  (void)monster->Shrink(0);
  // Skips the countdown: a single tick brings back the full 30 from the 3 left by shrinking, where
  // a running monster would need 101.
  monster->stopped = 1;
  Tick(monster->owner);
  EXPECT_EQ(monster->shrunk, 0);
  EXPECT_EQ(monster->health, 30);
}

TEST_F(MonsterAITest, ThePlayerStepsOnAShrunkMonsterCloserThan100) {
  struct Row {
    float distance;
    bool isSteppedOn;
    const char* reason;
  };
  const Row rows[] = {
      {99.9f, true, "below 100"},
      {100.0f, false, "exactly 100 is not below"},
  };
  for (const Row& row : rows) {
    MonsterAI* monster = SpawnMonster("small", vec3_t(0, 0, 40), R"(<ai_params is_resizeable="1"/>)");
    Frame(16);
    // Taken after the frame that counted this monster, so the expected drop of one is measured
    // with it included.
    const int countBefore = ActiveMonsterCount();
    (void)monster->Shrink(0);
    (void)hero->SetBonePosition(0, vec3_t(row.distance, 0, 40));
    const size_t mark = LogText().size();
    // The tick decides about the step and the following frame carries out the deletion, so the
    // name is looked up only after both.
    Tick(monster->owner);
    Frame(16);
    EXPECT_EQ(IsGone("small"), row.isSteppedOn) << row.reason;
    EXPECT_EQ(LogSince(mark).find("Step on resized monster: small") != std::string::npos, row.isSteppedOn)
        << row.reason;
    EXPECT_EQ(ActiveMonsterCount(), countBefore - (row.isSteppedOn ? 1 : 0)) << row.reason;
    // The monster that was not stepped on is deleted by hand. Whichever way it went, the count
    // must then be exactly one lower, which would fail if a step-on were subtracted twice.
    if (!row.isSteppedOn) Scene().DeleteObjectNow(monster->owner);
    EXPECT_EQ(ActiveMonsterCount(), countBefore - 1) << row.reason;
  }
}

// Follows one monster through freezing, waking, freezing again and deletion. With the default
// freeze distance, 3600 away is far enough to freeze and 1000 is near enough to wake.
TEST_F(MonsterAITest, AFarMonsterFreezesAndGoes10000MsLaterUnlessThePlayerComesBack) {
  MonsterAI* monster = SpawnMonster("far", vec3_t(0, 0, 40));
  Frame(16);
  EXPECT_EQ(ActiveMonsterCount(), 1);
  // Both are set by hand to values other than 0, so the checks below prove that freezing clears
  // them. Waking sets aiActive again.
  monster->aiActive = 1;
  monster->state = 5;
  (void)hero->SetBonePosition(0, vec3_t(-3600, 0, 40));
  Tick(monster->owner);
  EXPECT_TRUE(monster->IsFrozen());
  EXPECT_EQ(monster->aiActive, 0);
  EXPECT_EQ(monster->state, 0) << "Stop through the slot";
  EXPECT_EQ(ActiveMonsterCount(), 0);
  const int32_t deadline = monster->freezeKillTime;
  EXPECT_EQ(deadline, static_cast<int32_t>(Scene().GetTime() + 10000));

  // The player comes back: woken, counted again.
  (void)hero->SetBonePosition(0, vec3_t(-1000, 0, 40));
  size_t mark = LogText().size();
  Tick(monster->owner);
  EXPECT_FALSE(monster->IsFrozen());
  EXPECT_EQ(monster->aiActive, 1);
  EXPECT_EQ(ActiveMonsterCount(), 1);
  EXPECT_NE(LogSince(mark).find("Unfreeze monster: far"), std::string::npos);

  // Frozen again, then deleted once the game time is past the deadline.
  (void)hero->SetBonePosition(0, vec3_t(-3600, 0, 40));
  // The second freeze sets a new deadline counted from now; what was left of the first one plays
  // no part.
  Tick(monster->owner);
  const uint32_t frozenAt = Scene().GetTime();
  while (Scene().GetTime() < frozenAt + 10000) Frame(50);
  // Steps of 50 divide 10000 evenly, so the loop lands exactly on the deadline. The next check
  // needs that: the deletion asks for a time later than the deadline, not equal to it.
  ASSERT_EQ(Scene().GetTime(), frozenAt + 10000);
  mark = LogText().size();
  Tick(monster->owner);
  EXPECT_FALSE(IsGone("far")) << "at the deadline, not past it";
  Frame(1);
  Tick(monster->owner);
  Frame(16);
  EXPECT_TRUE(IsGone("far"));
  EXPECT_NE(LogSince(mark).find("Kill freezed monster: far"), std::string::npos);
  // Freezing already took the monster out of the count, so its deletion must not subtract it a
  // second time.
  EXPECT_EQ(ActiveMonsterCount(), 0);
}

TEST_F(MonsterAITest, AMonsterThatSeesItsEnemyOrNeverFreezesStaysAwake) {
  MonsterAI* seeing = SpawnMonster("seeing", vec3_t(0, 0, 40));
  MonsterAI* never = SpawnMonster("never", vec3_t(0, 0, 40));
  Frame(16);
  // Each monster gets just one of the two exemptions, so each flag must be enough by itself to
  // keep it awake at a distance that freezes others.
  seeing->seesEnemy = 1;
  never->neverFreeze = 1;
  (void)hero->SetBonePosition(0, vec3_t(-3600, 0, 40));
  Tick(seeing->owner);
  Tick(never->owner);
  EXPECT_FALSE(seeing->IsFrozen());
  EXPECT_FALSE(never->IsFrozen());
  EXPECT_EQ(ActiveMonsterCount(), 2);
}

TEST_F(MonsterAITest, ADeadMonsterFarAwayIsRemovedInsteadOfFrozen) {
  MonsterAI* monster = SpawnMonster("corpse", vec3_t(0, 0, 40));
  Frame(16);
  // Set after the creation frame, so the monster has been counted while alive. Its removal then
  // has to lower the count exactly once.
  monster->dead = 1;
  (void)hero->SetBonePosition(0, vec3_t(-3600, 0, 40));
  Tick(monster->owner);
  Frame(16);
  EXPECT_TRUE(IsGone("corpse"));
  EXPECT_EQ(ActiveMonsterCount(), 0) << "once, not twice";
}

// The stream holds the time left, not the absolute deadline, because the game clock differs
// between saving and loading. Reading adds the current time again.
TEST_F(MonsterAITest, AMonsterSavedFrozenWakesOrGoesAfterTheTimeItHadLeft) {
  MonsterAI* monster = SpawnMonster("saved", vec3_t(0, 0, 40));
  Frame(16);
  (void)hero->SetBonePosition(0, vec3_t(-3600, 0, 40));
  Tick(monster->owner);
  ASSERT_TRUE(monster->IsFrozen());
  while (static_cast<int32_t>(monster->freezeKillTime - Scene().GetTime()) > 4000) Frame(50);
  // From 10000 left, 120 frames of 50 bring it to exactly 4000, a value the loaded deadline can be
  // compared with.
  ASSERT_EQ(monster->freezeKillTime - static_cast<int32_t>(Scene().GetTime()), 4000);
  scene::SerialStream saved;
  monster->Serialize(&saved);
  Scene().DeleteObjectNow(monster->owner);
  EXPECT_EQ(ActiveMonsterCount(), 0);

  // Moves the clock on by 1000 ms. A deadline stored as an absolute time would now be only 3000
  // away, so the check for 4000 tells the two apart.
  for (int i = 0; i < 20; ++i) Frame(50);  // loaded a while later
  MonsterAI* loaded = SpawnMonster("loaded", vec3_t(0, 0, 40));
  // The direction is shared by all serializing and not part of the stream, so the saving above has
  // to be finished before it is switched to reading.
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  loaded->Serialize(&saved);
  EXPECT_EQ(loaded->freezeKillTime, static_cast<int32_t>(Scene().GetTime() + 4000));
  const uint32_t loadedAt = Scene().GetTime();
  Frame(16);  // EM_CREATE: not counted while frozen
  EXPECT_EQ(ActiveMonsterCount(), 0);
  // The player is still far away, so the loaded monster is not woken. The clock passes loadedAt +
  // 16 + 50 n; the last round reaches 4016, and its tick is the first one past the deadline.
  while (Scene().GetTime() <= loadedAt + 4000) {
    EXPECT_FALSE(IsGone("loaded"));
    Frame(50);
    Tick(Find("loaded"));
  }
  Frame(16);
  EXPECT_TRUE(IsGone("loaded"));
  EXPECT_EQ(ActiveMonsterCount(), 0);
}

// A monster saved just past its deadline (not deleted yet) writes at least 0, never -1
// ("not frozen"), so after loading it is due at once instead of staying frozen for good.
TEST_F(MonsterAITest, AMonsterSavedPastItsDeadlineIsDueAtOnceAfterLoading) {
  MonsterAI* monster = SpawnMonster("late", vec3_t(0, 0, 40));
  Frame(16);
  monster->freezeKillTime = static_cast<int32_t>(Scene().GetTime() - 1);
  scene::SerialStream saved;
  monster->Serialize(&saved);
  int32_t written = 0;
  // The freeze time is the first thing the monster writes, as four bytes, so it can be read from
  // the start of the stream. Writing another field before it would break this check.
  std::memcpy(&written, saved.Data(), 4);
  EXPECT_EQ(written, 0);
  MonsterAI* loaded = SpawnMonster("loaded", vec3_t(0, 0, 40));
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  loaded->Serialize(&saved);
  EXPECT_TRUE(loaded->IsFrozen());
  // With 0 left, the deadline is the very time of loading. The frame moves the clock past it,
  // which the tick needs before it deletes the monster.
  Frame(16);
  Tick(Find("loaded"));
  Frame(16);
  EXPECT_TRUE(IsGone("loaded"));
}

// A hit raises an animation weight to 10000 and starts a timer. When that timer fires, the weight
// returns to 0, the stored timer is cleared and the kind is told.
TEST_F(MonsterAITest, TheHitReactionTimerReachesTheKindAsMessage0) {
  MonsterAI* monster = SpawnMonster("m", vec3_t(0, 0, 40));
  Frame(16);
  (void)TakeLinks();
  scene::message hit = scene::MakeMessage(scene::EM_DAMAGE, 0);
  hit.i[6] = 0;
  // The message slots are integers, so the float travels as its bit pattern; a plain assignment
  // would store the integer 1, which reads back as a number close to 0.
  hit.i[7] = std::bit_cast<int32_t>(1.0f);
  Deliver(monster->owner, hit);
  ASSERT_NE(monster->hitReactionTimer, 0);
  EXPECT_NE(TakeLinks().find("weight 1 10000"), std::string::npos);
  const int timer = monster->hitReactionTimer;
  test::TestMonster& kind = Test(monster);
  // Emptied so that the list holds only what the timer message causes, without the creation and
  // the hit.
  kind.seenIds.clear();
  scene::message tick = scene::MakeMessage(scene::EM_TIME, 0);
  // The timer message carries the timer's number, which must be the one the monster stored. It is
  // delivered by hand, so the test need not wait for the timer to run out.
  tick.rparam = timer;
  Deliver(monster->owner, tick);
  // A list with the single id 0: the kind gets message 0 in place of the EM_TIME that was
  // delivered.
  EXPECT_EQ(kind.seenIds, std::vector<int>{0});
  EXPECT_EQ(monster->hitReactionTimer, 0);
  EXPECT_EQ(TakeLinks(), "weight 1 0");
}

TEST_F(MonsterAITest, AShrinkRayHitStartsNoHitReactionOnAMonsterNotShrunkYet) {
  MonsterAI* monster = SpawnMonster("m", vec3_t(0, 0, 40), R"(<ai_params is_resizeable="1"/>)");
  Frame(16);
  scene::message hit = scene::MakeMessage(scene::EM_DAMAGE, 0);
  hit.rparam = game::ai::kShrinkRayDamage;
  Deliver(monster->owner, hit);
  EXPECT_EQ(monster->hitReactionTimer, 0);
  EXPECT_EQ(monster->shrunk, 1) << "the kind's OnDamage shrank it";
  // The same message once more. The first hit arrived with shrunk at 0 and only shrank the
  // monster; now shrunk is 1, so the hit starts the reaction timer.
  Deliver(monster->owner, hit);
  EXPECT_NE(monster->hitReactionTimer, 0) << "a shrunk monster reacts";
}

TEST_F(MonsterAITest, ADeadMonsterLoadedIsDeletedByItsCreation) {
  MonsterAI* monster = SpawnMonster("dead", vec3_t(0, 0, 40));
  // Set before the first frame, so EM_CREATE already finds the monster dead, as it would after
  // loading. The first frame delivers that message, the second completes the deletion, and the
  // monster never enters the count.
  monster->dead = 1;
  Frame(16);
  Frame(16);
  EXPECT_TRUE(IsGone("dead"));
  EXPECT_EQ(ActiveMonsterCount(), 0);
}

// The count holds exactly the counted live monsters on every path: step-on, a dead
// monster removed by distance, kinds that skip the base handling, and the full clear
// whose destructions come after it.
TEST_F(MonsterAITest, TheLiveCountEqualsTheCountedMonstersOnEveryPath) {
  MonsterAI* a = SpawnMonster("a", vec3_t(0, 0, 40), R"(<ai_params is_resizeable="1"/>)");
  MonsterAI* b = SpawnMonster("b", vec3_t(0, 0, 40));
  MonsterAI* c = SpawnMonster("c", vec3_t(0, 0, 40));
  // Its pointer is not kept because nothing is done to it directly: it is the one monster still
  // counted when the full clear comes.
  SpawnMonster("d", vec3_t(0, 0, 40));
  // A kind that skips the base handling: never counted, never uncounted.
  test::TestMonster* uncounted = new test::TestMonster(nullptr, nullptr);
  scene::GAME_OBJECT* skipper = MakeBody("skipper", 1, vec3_t(0, 0, 40), 40.0f);
  skipper->SetController(uncounted);
  uncounted->SetOwner(skipper);
  Frame(16);
  EXPECT_EQ(ActiveMonsterCount(), 4);
  // Adds up the monsters' own counted flags and compares them with the global number. The skipper
  // is among the objects too, but its flag is not set.
  int counted = 0;
  for (scene::GAME_OBJECT* object : Scene().DynamicObjects()) {
    const MonsterAI* monster = game::ai::MonsterOf(object);
    if (monster && monster->IsCounted()) ++counted;
  }
  EXPECT_EQ(counted, 4);

  (void)a->Shrink(0);
  (void)hero->SetBonePosition(0, vec3_t(50, 0, 40));
  Tick(a->owner);  // stepped on
  Frame(16);
  EXPECT_EQ(ActiveMonsterCount(), 3) << "step-on";
  (void)hero->SetBonePosition(0, vec3_t(-3600, 0, 40));
  b->dead = 1;
  Tick(b->owner);  // removed by distance
  // Of the four, a is gone, b is removed here and c is frozen. Only d, which gets no tick and so
  // does not freeze, is left to count.
  Tick(c->owner);  // frozen
  Frame(16);
  EXPECT_EQ(ActiveMonsterCount(), 1) << "removal by distance and freezing";
  Scene().DeleteObjectNow(skipper);
  EXPECT_EQ(ActiveMonsterCount(), 1) << "the uncounted kind's destruction";
  // Destroys d, which is counted, together with c, which is frozen and already uncounted. The
  // result must be 0, not below it.
  Scene().Delete(scene::kDeleteAll);
  Frame(16);
  Frame(16);
  EXPECT_EQ(ActiveMonsterCount(), 0) << "after a full clear";
}

TEST_F(MonsterAITest, TheHookAndDumpstateShowTheMonster) {
  MonsterAI* monster = SpawnMonster("m", vec3_t(0, 0, 40));
  Frame(16);
  EXPECT_EQ(ActiveMonsterCount(), 1);
  std::string line;
  monster->DescribeFields(line);
  // The whole text is compared, so a new, renamed or reordered field has to be changed here as
  // well. A fresh monster shows none as its enemy and -1 for each part of its goal.
  EXPECT_EQ(line, " health=100 state=0 dead=0 aiActive=0 frozen=0 shrunk=0 enemy=none goal=-1,-1,-1");
  EXPECT_EQ(monster->owner->GetAI(), monster);
  const std::string state = game::DescribeState(Scene());
  // The line breaks at both ends make this match a complete line, so a count such as 10 cannot
  // pass for 1.
  EXPECT_NE(state.find("\nActiveMonsterCount=1\n"), std::string::npos) << state;
  EXPECT_NE(state.find("name=\"m\" class=7 superclass=2 controller=ZombieAI health=100 state=0"), std::string::npos)
      << state;
  EXPECT_EQ(scene::Services().AniLinkFromHandle(monster->Handle()), nullptr) << "a handle of its own kind";
  EXPECT_NE(state.find("\nWallMarks=\n"), std::string::npos) << "no marks without the set\n" << state;
}

TEST_F(MonsterAITest, DumpstateCountsTheMarksOfEachKindThatHasAny) {
  objects::WallMarks marks;
  context.wallMarks = &marks;
  EXPECT_NE(game::DescribeState(Scene()).find("\nWallMarks=\n"), std::string::npos) << "none placed";
  // The counts are written straight into the pools, with no marks placed. The dump lists each kind
  // that has any as kind:count, by rising kind, and leaves the empty ones out.
  marks.Pool(objects::kWallMarkKindRedLake).liveQuads = 1;
  marks.Pool(17).liveQuads = 400;
  const std::string state = game::DescribeState(Scene());
  EXPECT_NE(state.find("\nWallMarks=2:1,17:400\n"), std::string::npos) << state;
  // The marks are a local object while the context belongs to the fixture, so the pointer has to
  // be cleared before they go out of scope, or the teardown could meet a dangling one.
  context.wallMarks = nullptr;
}

}  // namespace
