// The baton policeman and the policeman's body: the cuts by part, kind and health, the
// bleeding out and its single walker deletion, the stop that kills an unarmed one, the
// strike's limits, the corpse's mark and gibs, and the save that keeps one head.
#include <gtest/gtest.h>

#include <string>

#include "PoliceFixture.h"
#include "core/CLocale.h"
#include "game/GameLogic.h"
#include "physics/RagdollAnimation.h"
#include "scene/SerialStream.h"

namespace {

using core::vec3_t;
using game::ai::BodyPiece;
using game::ai::PoliceAI;

// Adds the baton policeman to the police fixture. The tests set his fields or send him hits and
// animation events, think by hand, and then read the meshes he wears, the gibs, the marks and the
// link journal. Rows spawn a new policeman and delete him again, so damage does not carry over.
class PoliceAITest : public test::PoliceTest {
 protected:
  // The flying head's name starts with a small p, unlike the mesh he wears, and also counts from
  // 1: variant 3 throws police_head4.
  std::string FlyingHead(const PoliceAI& police) const {
    return "police_head" + std::to_string(police.Body().bodyVariant + 1);
  }
  int32_t Now() { return static_cast<int32_t>(Scene().GetTime()); }
  // 300 from the hero, who stands at x -1000.
  const vec3_t kNearHero = vec3_t(-700, 0, 40);
};

TEST_F(PoliceAITest, CreationLogsBindsTheLinksAndDressesTheBodyOfItsVariant) {
  PoliceAI* police = SpawnPolice("p", kNearHero);
  ASSERT_NE(police, nullptr);
  EXPECT_NE(LogText().find("PoliceAI create!"), std::string::npos);
  EXPECT_NE(TakeLinks().find("bind walker 15"), std::string::npos) << "layer 0 at speed 1.5";
  const int variant = police->Body().bodyVariant;
  EXPECT_TRUE(variant == 0 || variant == 1 || variant == 3) << variant;
  const std::string digit = std::to_string(variant + 1);
  EXPECT_EQ(CountMeshes(*police->owner, "Police_head" + digit), 1);
  EXPECT_EQ(CountMeshes(*police->owner, "Police_left_hand" + digit), 1);
  EXPECT_EQ(CountMeshes(*police->owner, "Police_right_hand" + digit), 1);
  EXPECT_EQ(CountAttached(*police->owner, "police_baton"), 1);
  ASSERT_NE(police->Body().Weapon(), nullptr);
  EXPECT_EQ(police->Body().Weapon()->ownerBoneId, 29) << "the baton follows the right hand";
  EXPECT_EQ(police->health, 100);
  // The countdown is random from 20 to 39, so tests read it from him rather than assume a value.
  EXPECT_GE(police->deathCountdown, 20);
  EXPECT_LT(police->deathCountdown, 40);
}

// Three equally likely variants in 300 draws come about 100 times each; more than 60 leaves room
// for chance.
TEST_F(PoliceAITest, TheVariantsComeWithEqualChanceAndTwoIsNeverWorn) {
  int seen[4] = {};
  for (int i = 0; i < 300; ++i) {
    PoliceAI police(nullptr, nullptr);
    ASSERT_TRUE(police.Body().bodyVariant >= 0 && police.Body().bodyVariant <= 3);
    ++seen[police.Body().bodyVariant];
  }
  EXPECT_EQ(seen[2], 0);
  for (int variant : {0, 1, 3}) EXPECT_GT(seen[variant], 60) << variant;
}

// Each row hits one part once and checks the whole body. The damage is taken off before the
// threshold is tested, and the head counts double: from 12 health a hit of 1 leaves 10, which
// cuts, while from 13 it leaves 11, which does not.
TEST_F(PoliceAITest, APartComesOffOnlyWithABladeOrAtTenHealthOrLess) {
  struct Row {
    int health;
    int kind;
    int part;
    BodyPiece lost;  // Head when nothing is lost and isCut is false
    bool isCut;
    int bleedMs;  // after the hit; -1 none
    int healthAfter;
    const char* reason;
  };
  const Row rows[] = {
      {50, 5, 0, BodyPiece::Head, false, -1, 48, "a pistol head shot at 50: double damage, no cut"},
      {60, 5, 0, BodyPiece::Head, false, -1, 58, "at 60 the head's factor 2 still cuts nothing"},
      {12, 5, 0, BodyPiece::Head, true, 2000, 10, "the hit itself brings him to 10: cut"},
      {13, 5, 0, BodyPiece::Head, false, -1, 11, "11 left: no cut"},
      {100, 4, 0, BodyPiece::Head, true, 2000, 98, "the katana cuts at any health"},
      {100, 2, 0, BodyPiece::Head, true, 2000, 98, "the knife too"},
      {100, 14, 0, BodyPiece::Head, true, 2000, 98, "the saw too"},
      {100, 5, 4, BodyPiece::Head, false, -1, 99, "a pistol on the left arm at full health: nothing"},
      {100, 3, 4, BodyPiece::LeftHand, true, 3000, 99, "the axe takes the left hand"},
      {100, 4, 5, BodyPiece::LeftHand, true, 3000, 99, "part 5 is the left arm too"},
      {100, 4, 6, BodyPiece::RightHand, true, 3000, 99, "the katana takes the baton hand"},
      {10, 5, 7, BodyPiece::RightHand, true, 3000, 9, "at 10 a pistol takes it"},
      {100, 4, 2, BodyPiece::Head, false, -1, 99, "part 2 has nothing to cut"},
      {100, 4, 8, BodyPiece::Head, false, -1, 99, "nor a leg"},
  };
  int index = 0;
  for (const Row& row : rows) {
    // A name of its own for each row, so the policeman of one row is not mixed up with that of
    // another.
    const std::string name = "p" + std::to_string(index++);
    PoliceAI* police = SpawnPolice(name.c_str(), kNearHero);
    ASSERT_NE(police, nullptr);
    police->health = row.health;
    effects.clear();
    const int32_t hitTime = Now();
    // Heads thrown in earlier rows are still in the world, and rows can share a variant, so only
    // the difference counts.
    const int headsBefore = static_cast<int>(GibKinds(FlyingHead(*police).c_str()).size());
    Hit(*police, row.kind, 1.0f, row.part);
    const game::ai::PoliceBody& body = police->Body();
    EXPECT_EQ(police->health, row.healthAfter) << row.reason;
    // A lost piece is swapped for its stump: of the two meshes exactly one must hang on the body,
    // for the piece that was hit as well as for the others.
    for (BodyPiece piece : {BodyPiece::Head, BodyPiece::LeftHand, BodyPiece::RightHand}) {
      const bool isLost = row.isCut && piece == row.lost;
      EXPECT_EQ(body.Has(piece), !isLost) << row.reason;
      EXPECT_EQ(CountMeshes(*police->owner, body.PieceMeshName(piece)), isLost ? 0 : 1) << row.reason;
      EXPECT_EQ(CountMeshes(*police->owner, body.StumpMeshName(piece)), isLost ? 1 : 0) << row.reason;
    }
    EXPECT_EQ(CountAttached(*police->owner, "part_blood_fountain"), row.isCut ? 1 : 0) << row.reason;
    const bool isHeadCut = row.isCut && row.lost == BodyPiece::Head;
    const std::vector<int> heads = GibKinds(FlyingHead(*police).c_str());
    EXPECT_EQ(static_cast<int>(heads.size()) - headsBefore, isHeadCut ? 1 : 0) << row.reason;
    if (isHeadCut) {
      EXPECT_EQ(heads.back(), 136) << row.reason << ": the flying head keeps its scale";
    }
    // The baton hangs on the right hand and goes with it; losing the head or the left hand leaves
    // it in place.
    const bool isWeaponGone = row.isCut && row.lost == BodyPiece::RightHand;
    EXPECT_EQ(CountAttached(*police->owner, "police_baton"), isWeaponGone ? 0 : 1) << row.reason;
    EXPECT_EQ(body.bleedOutTime, row.bleedMs < 0 ? -1 : hitTime + row.bleedMs) << row.reason;
    // A cut does not kill by itself, it only sets the deadline.
    EXPECT_EQ(police->dead, 0) << row.reason;
    Scene().DeleteObjectNow(police->owner);
  }
}

TEST_F(PoliceAITest, ASecondHeadHitThrowsNoSecondHeadAndKeepsTheDeadlineASecondArmHitRenewsIt) {
  PoliceAI* police = SpawnPolice("p", kNearHero);
  ASSERT_NE(police, nullptr);
  Hit(*police, 4, 1.0f, 0);
  const int32_t firstDeadline = police->Body().bleedOutTime;
  // 500 ms pass, so a deadline set anew by the second hit would differ from the first. From a
  // first hit at T the head's deadline is T + 2000 and must stay there.
  RunFrames(10, 50);
  Hit(*police, 4, 1.0f, 0);
  EXPECT_EQ(GibKinds(FlyingHead(*police).c_str()).size(), 1u) << "one head";
  EXPECT_EQ(CountMeshes(*police->owner, police->Body().StumpMeshName(BodyPiece::Head)), 1) << "one stump";
  EXPECT_EQ(CountAttached(*police->owner, "part_blood_fountain"), 1);
  EXPECT_EQ(police->Body().bleedOutTime, firstDeadline) << "the head branch needs the head";
  Hit(*police, 4, 1.0f, 4);
  const int32_t armDeadline = police->Body().bleedOutTime;
  // The arm's hit overwrites the head's deadline even though it is later: at T + 500 it becomes T
  // + 3500.
  EXPECT_EQ(armDeadline, Now() + 3000);
  // Again moves the clock, so that the renewed deadline, T + 3700, can be told from the previous
  // one.
  Frame(200);
  Hit(*police, 4, 1.0f, 5);
  EXPECT_EQ(police->Body().bleedOutTime, Now() + 3000) << "an arm hit renews it, hand or not";
  EXPECT_EQ(CountAttached(*police->owner, "part_blood_fountain"), 2) << "no second fountain for a lost hand";
}

// Deadlines end only when the time has passed them, so he is checked once at the exact moment and
// again one millisecond later. The ticks after his death must repeat the ragdoll's wake-up but not
// the walker's deletion.
TEST_F(PoliceAITest, HeBleedsOutAtTheDeadlineDroppingTheWalkerOnceAndWakingTheRagdollEachTick) {
  struct Row {
    int part;
    int delayMs;
    const char* reason;
  };
  for (const Row& row : {Row{0, 2000, "the head: 2000 ms"}, Row{6, 3000, "the baton arm: 3000 ms"}}) {
    PoliceAI* police = SpawnPolice("p", kNearHero);
    ASSERT_NE(police, nullptr);
    Hit(*police, 4, 1.0f, row.part);
    const int32_t deadline = Now() + row.delayMs;
    ASSERT_EQ(police->Body().bleedOutTime, deadline) << row.reason;
    // 40 frames for the head or 60 for the arm land exactly on the deadline, as the assertion
    // below confirms.
    RunFrames(row.delayMs / 50, 50);
    ASSERT_EQ(Now(), deadline);
    Think(*police);
    EXPECT_EQ(police->dead, 0) << row.reason << ": at the deadline he still stands";
    // Empties the journal, so the counts below cover only his death and the ticks after it.
    TakeLinks();
    Frame(1);  // its think timer may tick in this frame too
    for (int tick = 0; tick < 3; ++tick) Think(*police);
    EXPECT_EQ(police->dead, 1) << row.reason;
    EXPECT_EQ(police->aiActive, 0) << row.reason;
    const std::string links = TakeLinks();
    EXPECT_EQ(Occurrences(links, "delete walker"), 1) << row.reason << ": " << links;
    // At least three rather than exactly three, as his own timer may add a tick to those made
    // here.
    EXPECT_GE(Occurrences(links, "ragdoll on"), 3) << row.reason << ": woken on each tick: " << links;
    Scene().DeleteObjectNow(police->owner);
  }
}

TEST_F(PoliceAITest, DropWalkerTwiceDeletesOnce) {
  game::ai::MonsterAI* monster = SpawnMonster("m", kNearHero);
  ASSERT_NE(monster, nullptr);
  TakeLinks();
  monster->DropWalker();
  monster->DropWalker();
  // One line for two calls: the first also clears the pointer, and the second finds no walker to
  // delete.
  EXPECT_EQ(TakeLinks(), "delete walker");
  EXPECT_EQ(monster->Walker(), nullptr);
}

// Crosses running or standing with armed or not. A stop only takes hold in a running state, and it
// kills only when the baton hand is gone.
TEST_F(PoliceAITest, AStopWhileRunningHoldsHimArmedAndKillsHimOnTheNextTickUnarmed) {
  struct Row {
    int animState;
    bool isArmed;
    bool isStopped;
    bool isDeadNextTick;
    const char* reason;
  };
  const Row rows[] = {
      {8, true, true, false, "running with both hands: he stands and waits"},
      {7, true, true, false, "state 7 runs too"},
      {0, true, false, false, "standing: the stop does nothing"},
      {8, false, true, true, "running without the baton hand: dead on the next tick"},
      {0, false, false, false, "standing unarmed: nothing, he bleeds out later"},
  };
  for (const Row& row : rows) {
    PoliceAI* police = SpawnPolice("p", kNearHero);
    ASSERT_NE(police, nullptr);
    // The katana takes the baton hand. Its bleeding lasts 3000 ms, so a death one millisecond
    // later can come only from the stop.
    if (!row.isArmed) Hit(*police, 4, 1.0f, 6);
    scene::message entered = scene::MakeMessage(scene::EN_ANIMATION, 0);
    entered.lparam = 1;
    entered.rparam = row.animState;
    Deliver(police->owner, entered);
    // Makes sure the event was taken over, since the result of Stop depends on this state.
    ASSERT_EQ(police->animState, row.animState);
    TakeLinks();
    police->Stop();
    EXPECT_EQ(police->stopped, row.isStopped ? 1 : 0) << row.reason;
    // A stop that takes hold forces the walker back to 0; one that does nothing leaves the journal
    // empty.
    EXPECT_EQ(TakeLinks(), row.isStopped ? "force 0 0 0 0" : "") << row.reason;
    Frame(1);
    Think(*police);
    EXPECT_EQ(police->dead, row.isDeadNextTick ? 1 : 0) << row.reason;
    Scene().DeleteObjectNow(police->owner);
  }
}

// Both limits are strict: the bearing must be less than 90 degrees to either side and the distance
// less than 350, so 349 hits and 350 misses.
TEST_F(PoliceAITest, TheStrikeHurtsOnlyInsideTheReachAndBearingAndNamesNoAttacker) {
  struct Row {
    int state;
    float bearing;
    float distance;
    bool isArmed;
    bool isHit;
    const char* reason;
  };
  const Row rows[] = {
      {13, 0.0f, 100.0f, true, true, "straight ahead, close"},
      {14, -89.0f, 349.0f, true, true, "just inside both limits"},
      {13, 90.0f, 100.0f, true, false, "90 degrees off is outside"},
      {13, -90.5f, 100.0f, true, false, "and so is beyond it on the other side"},
      {14, 0.0f, 350.0f, true, false, "at the reach itself"},
      {8, 0.0f, 100.0f, true, false, "event 11 in a running state strikes nothing"},
  };
  for (const Row& row : rows) {
    PoliceAI* police = SpawnPolice("p", kNearHero, R"(<ai_params primary_damage="25"/>)");
    ASSERT_NE(police, nullptr);
    police->SetEnemy(hero);
    // Set by hand, without a think step that would work them out again. The distance is the length
    // of moveVector, so it is put on one axis.
    police->enemyBearing = row.bearing;
    police->moveVector = vec3_t(row.distance, 0, 0);
    heroHits.clear();
    scene::message strike = scene::MakeMessage(scene::EN_ANIMATION, 0);
    strike.lparam = 11;
    strike.rparam = row.state;
    Deliver(police->owner, strike);
    // The blow reaches the hero as a message, so nothing is recorded before this.
    Scene().DispatchMessages();
    EXPECT_EQ(heroHits.size(), row.isHit ? 1u : 0u) << row.reason;
    if (row.isHit && !heroHits.empty()) {
      EXPECT_EQ(heroHits[0], "damage 108 25.000000 from none") << row.reason;
    }
    Scene().DeleteObjectNow(police->owner);
  }
}

TEST_F(PoliceAITest, TheCorpseGetsItsMarkAtTickTenAndGoesAsTenGibs) {
  struct Row {
    float amount;
    bool isMarked;
    const char* reason;
  };
  const Row rows[] = {
      {150.0f, true, "killed: the countdown runs down with the mark at 10"},
      {500.0f, false, "overkill: the countdown is 0, he goes on the next tick unmarked"},
  };
  for (const Row& row : rows) {
    PoliceAI* police = SpawnPolice("p", kNearHero);
    ASSERT_NE(police, nullptr);
    Hit(*police, 5, row.amount, 3);
    ASSERT_EQ(police->dead, 1) << row.reason;
    // Read after the hit, which can change it: an overkill sets it to 0.
    const int countdown = police->deathCountdown;
    marks.marks.clear();
    int ticks = 0;
    int markedAt = -1;
    // The gibs fly when the corpse goes (its deletion is then posted, not yet done).
    while (GibKinds("gib1").empty() && ticks < 100) {
      // A tick counts down by one, so the count after it is one less than before; markedAt holds
      // the count at which the mark appeared.
      const int before = police->deathCountdown;
      Think(*police);
      ++ticks;
      if (!marks.marks.empty() && markedAt < 0) markedAt = before - 1;
    }
    // The tick that finds the count at 0 removes him, which makes one more than the countdown:
    // from 20 it takes 21 ticks, from 0 just one.
    EXPECT_EQ(ticks, countdown + 1) << row.reason;
    EXPECT_EQ(markedAt, row.isMarked ? 10 : -1) << row.reason;
    if (row.isMarked) {
      EXPECT_EQ(marks.marks, std::vector<int>{2}) << row.reason;
    }
    const std::vector<int> gibs = GibKinds("gib1");
    EXPECT_EQ(gibs, std::vector<int>(10, 137)) << row.reason;
    Scene().DispatchMessages();
    EXPECT_EQ(Find("p"), nullptr) << row.reason;
    // Empties the world for the next row, which again waits for the first gib1 to appear; the gibs
    // taken out belong to the caller.
    for (int slot = 0; slot < physics::kGibSlots; ++slot) delete world->TakeGib(slot);
  }
}

// Runs the shared corpse phase on a plain monster, so that only the data of each row decides.
// Fields a row does not name keep their defaults, which is why rows without a mark setting but
// with a long enough countdown would still leave one of kind 2.
TEST_F(PoliceAITest, TheCorpsePhaseDoesWhatItsDataSays) {
  struct Row {
    game::ai::CorpsePhase phase;
    int countdown;
    bool isShrunk;
    int ticks;  // until the corpse goes
    std::vector<int> marks;
    std::vector<std::string> effects;
    int gibs;
    const char* reason;
  };
  // The ticks follow from the countdown: 12 takes 13, 2 takes 3 and 0 takes 1. A shrunk corpse of
  // a kind that goes at once needs one tick whatever its count, here 30, and so never reaches its
  // mark.
  const Row rows[] = {
      {{}, 12, false, 13, {2}, {}, 0, "the default: a mark of kind 2 at 10, nothing left"},
      {{.markTick = 3, .markKind = 5}, 12, false, 13, {5}, {}, 0, "another tick and kind"},
      {{.markTick = -1}, 12, false, 13, {}, {}, 0, "no mark"},
      {{.fountain = "hide_corpse_blood_fountain", .gibName = "gib1", .gibCount = 3}, 0, false, 1, {},
       {"hide_corpse_blood_fountain 0 0"}, 3, "overkill's 0: the fountain and gibs at once"},
      {{.isAtOnceWhenShrunk = true}, 30, true, 1, {}, {}, 0, "shrunk: at once"},
      {{.isAtOnceWhenShrunk = false}, 2, true, 3, {}, {}, 0, "shrunk, but this kind waits"},
      {{.isAtOnceWhenShrunk = true}, 2, false, 3, {}, {}, 0, "not shrunk: the countdown"},
  };
  for (const Row& row : rows) {
    game::ai::MonsterAI* monster = SpawnMonster("m", kNearHero);
    ASSERT_NE(monster, nullptr);
    // Lets the creation finish first, so its messages cannot disturb the fields set next.
    Scene().DispatchMessages();
    monster->dead = 1;
    monster->shrunk = row.isShrunk ? 1 : 0;
    monster->deathCountdown = row.countdown;
    marks.marks.clear();
    effects.clear();
    TakeLinks();
    int ticks = 0;
    bool isThere = true;
    while (isThere && ticks < 100) {
      // Returns false on the tick the corpse goes, and that tick is counted too.
      isThere = monster->RunCorpsePhase(row.phase);
      ++ticks;
    }
    EXPECT_EQ(ticks, row.ticks) << row.reason;
    EXPECT_EQ(marks.marks, row.marks) << row.reason;
    EXPECT_EQ(effects, row.effects) << row.reason;
    EXPECT_EQ(static_cast<int>(GibKinds("gib1").size()), row.gibs) << row.reason;
    // Each way of going removes the ragdoll once and touches no other link.
    EXPECT_EQ(TakeLinks(), "delete ragdoll") << row.reason;
    Scene().DispatchMessages();
    EXPECT_EQ(Find("m"), nullptr) << row.reason;
    for (int slot = 0; slot < physics::kGibSlots; ++slot) delete world->TakeGib(slot);
  }
}

TEST_F(PoliceAITest, TheSaveHoldsTheVariantAfterStateAndALoadedBodyWearsOneHead) {
  PoliceAI* police = SpawnPolice("p", kNearHero);
  ASSERT_NE(police, nullptr);
  police->Body().bodyVariant = 3;
  // Four different bytes show both place and order: the low one, 0x44, is at byte 58 and the high
  // one, 0x11, at 61.
  police->state = 0x11223344;
  scene::SerialStream stream;
  police->Serialize(&stream);
  ASSERT_EQ(stream.Size(), 146) << "the base, state, the variant, the rest of the block";
  const uint8_t* bytes = stream.Data();
  EXPECT_EQ(bytes[58], 0x44);
  EXPECT_EQ(bytes[61], 0x11) << "state first";
  EXPECT_EQ(bytes[62], 3) << "then bodyVariant";
  // The variant takes four bytes, of which a value from 0 to 3 fills only the lowest.
  EXPECT_EQ(bytes[63] | bytes[64] | bytes[65], 0);

  // The loaded object carries what the save kept of its chain: the head, and the stump
  // of the right hand (the baton, the first attached object, was gone with the hand).
  scene::GAME_OBJECT* loaded = MakeBody("q", 60, kNearHero, 40.0f);
  loaded->objectClass = 7;
  loaded->superclass = game::ai::kMonsterSuperclass;
  // The saved variant 3 wears meshes ending in 4, so this head can be adopted; a head of another
  // number would not fit the variant read below.
  loaded->Attach(new test::NamedMesh("Police_head4"));
  loaded->Attach(new test::NamedMesh("Police_right_hand_cut"));
  loaded->CreateController("_police", nullptr);
  auto* read = game::ControllerCast<PoliceAI>(loaded->GetController());
  ASSERT_NE(read, nullptr);
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  // Has to come before the creation message, since dressing the body depends on the variant.
  read->Serialize(&stream);
  EXPECT_EQ(read->Body().bodyVariant, 3);
  EXPECT_EQ(read->state, 0x11223344);
  Post(loaded, scene::EM_CREATE);
  Scene().DispatchMessages();
  EXPECT_EQ(CountMeshes(*loaded, "Police_head4"), 1) << "the saved head adopted, no second one";
  EXPECT_TRUE(read->Body().Has(BodyPiece::Head));
  EXPECT_EQ(CountMeshes(*loaded, "Police_left_hand4"), 1) << "the missing hand attached";
  EXPECT_EQ(CountMeshes(*loaded, "Police_right_hand4"), 0) << "a saved stump is a lost hand";
  EXPECT_FALSE(read->Body().Has(BodyPiece::RightHand));
  EXPECT_EQ(read->Body().Weapon(), nullptr) << "no baton without the hand";
  scene::SerialStream again;
  read->Serialize(&again);
  // Guards the comparison below, which takes 146 bytes from each stream.
  ASSERT_EQ(again.Size(), stream.Size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.Data()), 146),
            std::string(reinterpret_cast<const char*>(stream.Data()), 146))
      << "byte for byte";
}

}  // namespace

namespace {

// Builds a chain of three bones, each 20 above its parent, gives it a ragdoll and checks the text
// added for it.
TEST_F(PoliceAITest, DumpstateShowsEachRagdollsStateSleepAndPosedBoneHeights) {
  scene::GAME_OBJECT* figure = MakeBody("figure", 3, vec3_t(0, 0, 100), 10.0f);
  for (int i = 0; i < 3; ++i) {
    scene::Bone& bone = figure->bones[static_cast<size_t>(i)];
    bone.id = i;
    bone.parentIndex = i - 1;
    bone.radius = 5.0f;
    // The root's position is in the world, the others' are relative to their parents: the bones
    // stand at 100, 120 and 140.
    bone.position = i == 0 ? vec3_t(0, 0, 100) : vec3_t(0, 0, 20);
  }
  figure->UpdateBones(Scene().GetTime() + 1);
  platform::XmlDocument document;
  // The radius of 3 differs from the bones' own 5, so the expected 3.00 shows which of the two is
  // printed.
  ASSERT_TRUE(document.Parse("<ragdoll_animation vertex_count=\"3\" constraint_count=\"2\">"
                             "<bone_constraint bone_id=\"0\" radius=\"3\"/>"
                             "<bone_constraint bone_id=\"1\" radius=\"3\"/>"
                             "<bone_constraint bone_id=\"2\" radius=\"3\"/></ragdoll_animation>"));
  auto* link = new physics::RAGDOLL_ANI(figure);
  figure->AppendAniLink(link);
  link->LoadXML(*document.Root());
  ASSERT_NE(link->Body(), nullptr);
  std::string line;
  game::AppendObjectState(line, *figure);
  // Each point's radius is that of the thickest capsule at it; the last point, which no
  // segment starts from, poses no bone of its own and is not listed.
  const std::string expected = " ragdoll=0:1 posed=0:100.00:3.00,1:120.00:3.00";
  // Only the end is compared, as the fields before it are not this test's concern.
  EXPECT_TRUE(line.ends_with(expected)) << line;
  line.clear();
  game::AppendObjectState(line, *hero);
  EXPECT_EQ(line.find("ragdoll="), std::string::npos) << "no ragdoll, no field";
}

}  // namespace

namespace {

// CloneController hands back the controller only when it is of the class asked for, and null
// otherwise. A wrong class and a missing controller are each logged, but a repeat of the same case
// is not.
TEST_F(PoliceAITest, AClonesControllerIsFilledOnlyWhenItIsOfTheExpectedClassAndTheOtherCasesLogOnce) {
  PoliceAI* police = SpawnPolice("p", kNearHero);
  ASSERT_NE(police, nullptr);
  EXPECT_EQ(game::ai::CloneController<PoliceAI>(police->owner), police) << "the expected class";
  game::ai::MonsterAI* other = SpawnMonster("m", kNearHero);
  ASSERT_NE(other, nullptr);
  scene::GAME_OBJECT* bare = MakeBody("bare", 1, kNearHero, 10.0f);
  const size_t mark = LogText().size();
  // The second round gives the same answers but must add nothing to the log.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(game::ai::CloneController<PoliceAI>(other->owner), nullptr) << "another class: left alone";
    EXPECT_EQ(game::ai::CloneController<PoliceAI>(bare), nullptr) << "no controller: left alone";
    EXPECT_EQ(game::ai::CloneController<PoliceAI>(nullptr), nullptr) << "no clone";
  }
  const std::string log = LogText().substr(mark);
  EXPECT_EQ(Occurrences(log, "bare has no controller where a PoliceAI was expected"), 1) << log;
  // One mention for the object without a controller and one for the mismatch; the null clone logs
  // no line naming the class.
  EXPECT_EQ(Occurrences(log, "PoliceAI"), 2) << "the mismatch once too: " << log;
}

}  // namespace

namespace {

// The walker's answers are set by request number, and the journal shows whether he fell back to
// standing. Only an answer of 0 makes him send the second request.
TEST_F(PoliceAITest, ARequestCountsAsAcceptedWhenItAnswersAnythingButZero) {
  struct Row {
    float x;  // where he stands; the hero is at x -1000
    std::map<int, int> answers;
    const char* wanted;  // the requests of one think step, in order
    const char* reason;
  };
  const Row rows[] = {
      {-300, {}, "request 0 8", "700 away he runs: accepted"},
      {-300, {{8, 2}}, "request 0 8", "already running (2) is accepted too"},
      {-300, {{8, 3}}, "request 0 8", "refused during a cross-fade (3) counts as accepted"},
      {-300, {{8, 0}}, "request 0 8|request 0 0", "refused: he stands"},
      {-800, {{13, 0}, {14, 0}}, "request 0 1?|request 0 0", "a refused strike: he stands"},
  };
  for (const Row& row : rows) {
    // Set before he is spawned, so the answers already hold for his first request.
    walkerAnswers = row.answers;
    PoliceAI* police = SpawnPolice("p", vec3_t(row.x, 0, 100));
    ASSERT_NE(police, nullptr);
    police->aiActive = 1;
    TakeLinks();
    Think(*police);
    std::string requests;
    // Keeps only the requests and joins them with bars, since a think step may write other lines
    // to the journal as well.
    for (const std::string& line : test::linkJournal) {
      if (line.starts_with("request ")) requests += (requests.empty() ? "" : "|") + line;
    }
    test::linkJournal.clear();
    std::string wanted = row.wanted;
    const size_t any = wanted.find('?');
    // The question mark matches any one character: it is replaced by what was really requested, so
    // 13 and 14 both pass while the rest must match exactly.
    if (any != std::string::npos && any < requests.size()) wanted[any] = requests[any];
    EXPECT_EQ(requests, wanted) << row.reason;
    Scene().DeleteObjectNow(police->owner);
  }
}

}  // namespace
