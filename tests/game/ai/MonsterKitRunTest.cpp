// Runs over every monster kit: the scenario row of each kind in the arena (perceives
// the hero but not behind the pillar, runs up, strikes within its limits, takes damage
// by part, dies, leaves its corpse), two runs with one seed giving the same journals,
// and bad kits (too few bones, no links, missing states, pool objects and meshes, bad
// ai_params) giving one log line per object and cause and no crash.
#include <gtest/gtest.h>

#include <string>

#include "PoliceFixture.h"
#include "game/ai/ZombieAI.h"

namespace {

using core::vec3_t;

// The arena row of a kind: where it is set down, the walker state it runs in and the
// strikes it may request, the blow the hero gets, the part that takes double damage,
// and what its corpse leaves.
struct ScenarioRow {
  const char* scriptName;
  int runState;
  int strikeStates[2];
  int strikeEvent;
  int blowKind;
  int headPart;
  float headFactor;
  const char* gibName;
  int gibCount;
  int gibKind;
  int eventState = -1;  // the state of the hit event; -1: the first strike state
  const char* attacker = "none";  // whom the hero's journal names
  int thirdStrikeState = -1;  // -1: none
  float closeX = -800.0f;  // where it stands to strike (the hero's at -1000)
  int headExtra = 0;  // the health a head hit costs beyond the damage
  bool isPair = false;  // the determinism run makes two of it in one frame
};

const ScenarioRow kScenarios[] = {
    {"_police", 8, {13, 14}, 11, 108, 0, 2.0f, "gib1", 10, 137},
    // The pistol policeman raises his pistol (7) at a hero ahead of him, near or far, and
    // his firing clip (16) shoots.
    {"_police2", 7, {7, 16}, 11, 5, 0, 5.0f, "gib1", 10, 137, 16, "m"},
    // The zombie walks (1), bites within 95 with one of three attacks, and loses 100 more
    // to a head hit.
    {"_zombie", 1, {6, 7}, 11, 136, 0, 1.0f, "gib1", 10, 137, -1, "none", 9, -920.0f, 100},
    // The SWAT runs (5); close up it raises its rifle (2), and its bursts (36) shoot.
    {"_swat", 5, {2, 2}, 11, 7, 0, 2.0f, "gib1", 10, 137, 36, "m", -1, -960.0f, 0, true},
};

class MonsterKitRunTest : public test::PoliceTest {
 protected:
  void SetUp() override {
    PoliceTest::SetUp();
    // The real zombie here, not the tests' kind.
    game::SetControllerConstructor(game::ControllerType::Zombie, game::ai::MakeZombieAI);
  }
  // A monster of the kind at position, standing as the kits' skeletons do, its AI
  // switched on.
  game::ai::MonsterAI* SpawnKind(const char* name, const char* scriptName, vec3_t position,
                                 const std::string& inside = "", int boneCount = 60) {
    scene::GAME_OBJECT* object = SpawnObject(name, scriptName, position, inside, boneCount);
    StandAsKit(*object);
    Scene().DispatchMessages();
    game::ai::MonsterAI* monster = game::ai::MonsterOf(object);
    if (monster) monster->aiActive = 1;
    return monster;
  }
};

TEST_F(MonsterKitRunTest, EachKindPerceivesApproachesStrikesTakesDamageByPartDiesAndLeavesItsCorpse) {
  for (const ScenarioRow& row : kScenarios) {
    SCOPED_TRACE(row.scriptName);
    // The game has run a while: a pistol's first burst waits for the game time to pass 0.
    RunFrames(1, 100);
    const std::string run = "request 0 " + std::to_string(row.runState);
    // Behind the pillar (x 900 to 1100) he neither sees the hero nor runs at him.
    game::ai::MonsterAI* hidden = SpawnKind("hidden", row.scriptName, vec3_t(1600, 0, 100));
    ASSERT_NE(hidden, nullptr);
    TakeLinks();
    Tick(hidden->owner);
    EXPECT_EQ(hidden->seesEnemy, 0);
    EXPECT_EQ(TakeLinks().find(run), std::string::npos);
    Scene().DeleteObjectNow(hidden->owner);

    // In the open, 700 away: he sees the hero and runs at him.
    game::ai::MonsterAI* monster = SpawnKind("m", row.scriptName, vec3_t(-300, 0, 100));
    ASSERT_NE(monster, nullptr);
    TakeLinks();
    Tick(monster->owner);
    EXPECT_EQ(monster->seesEnemy, 1);
    EXPECT_EQ(monster->Enemy(), hero);
    EXPECT_NE(TakeLinks().find(run), std::string::npos) << "approaches";

    // Close: a strike is requested, and its hit frame hurts the hero with the kind's blow.
    monster->owner->SetBonePosition(0, vec3_t(row.closeX, 0, 100));
    monster->owner->UpdateBones(Scene().GetTime() + 2);
    Tick(monster->owner);
    const std::string links = TakeLinks();
    bool isStriking = false;
    for (int strike : {row.strikeStates[0], row.strikeStates[1], row.thirdStrikeState}) {
      isStriking = isStriking || (strike >= 0 && links.find("request 0 " + std::to_string(strike)) != std::string::npos);
    }
    EXPECT_TRUE(isStriking) << links;
    heroHits.clear();
    AnimationEvent(*monster, row.strikeEvent, row.eventState >= 0 ? row.eventState : row.strikeStates[0]);
    Scene().DispatchMessages();
    ASSERT_EQ(heroHits.size(), 1u);
    EXPECT_EQ(heroHits[0], "damage " + std::to_string(row.blowKind) + " " +
                               std::to_string(static_cast<float>(monster->primary_damage)) + " from " +
                               row.attacker);

    // Damage by part: the head weighs its factor; a killing blow drops the ragdoll.
    const int before = monster->health;
    Hit(*monster, 5, 10.0f, row.headPart, hero);
    EXPECT_EQ(monster->health, before - static_cast<int>(10.0f * row.headFactor) - row.headExtra);
    TakeLinks();
    Hit(*monster, 5, 1000.0f, 3, hero);
    EXPECT_EQ(monster->dead, 1);
    const std::string death = TakeLinks();
    EXPECT_NE(death.find("ragdoll on"), std::string::npos) << death;

    // The corpse goes within its countdown and leaves its gibs.
    int ticks = 0;
    while (GibKinds(row.gibName).empty() && ticks < 100) {
      Tick(monster->owner);
      ++ticks;
    }
    EXPECT_EQ(GibKinds(row.gibName), std::vector<int>(static_cast<size_t>(row.gibCount), row.gibKind));
    Scene().DispatchMessages();
    EXPECT_EQ(Find("m"), nullptr);
    for (int slot = 0; slot < physics::kGibSlots; ++slot) delete world->TakeGib(slot);
  }
}

TEST_F(MonsterKitRunTest, TwoRunsWithOneSeedWriteTheSameJournals) {
  for (const ScenarioRow& row : kScenarios) {
    SCOPED_TRACE(row.scriptName);
    std::string journals[2];
    for (std::string& journal : journals) {
      core::SeedRandom(135);
      TakeLinks();
      heroHits.clear();
      effects.clear();
      PlaceHero(vec3_t(-1000, 0, 100));
      game::ai::MonsterAI* monster = SpawnKind("m", row.scriptName, vec3_t(-300, 0, 100));
      ASSERT_NE(monster, nullptr);
      game::ai::MonsterAI* twin = row.isPair ? SpawnKind("m2", row.scriptName, vec3_t(-300, 300, 100)) : nullptr;
      for (int frame = 0; frame < 40; ++frame) {
        RunFrames(1, 50);
        if (frame % 7 == 3) AnimationEvent(*monster, row.strikeEvent, row.strikeStates[frame % 2]);
        if (frame % 7 == 3 && row.eventState >= 0) AnimationEvent(*monster, row.strikeEvent, row.eventState);
        if (frame == 20) Hit(*monster, 4, 5.0f, 6, hero);
      }
      Hit(*monster, 5, 1000.0f, 3, hero);
      if (twin) Hit(*twin, 5, 1000.0f, 3, hero);
      RunFrames(45, 100);
      journal = TakeLinks();
      for (const std::string& hit : heroHits) journal += "\n" + hit;
      for (const std::string& effect : effects) journal += "\n" + effect;
      for (int slot = 0; slot < physics::kGibSlots; ++slot) delete world->TakeGib(slot);
      Scene().DispatchMessages();
      EXPECT_EQ(Find("m"), nullptr);
      EXPECT_EQ(Find("m2"), nullptr);
    }
    EXPECT_FALSE(journals[0].empty());
    EXPECT_EQ(journals[0], journals[1]);
  }
}

TEST_F(MonsterKitRunTest, ABadKitLogsOneLinePerObjectAndCauseAndTheMonsterLivesAndDiesWithoutACrash) {
  struct Row {
    int boneCount;
    bool hasWalker;
    bool hasRagdoll;
    int missingState;  // -1 none
    const char* missingPool;
    const char* missingMesh;  // in the parts objects
    const char* params;
    const char* logLine;
    const char* scriptName = "_police";
  };
  const Row rows[] = {
      {10, true, true, -1, nullptr, nullptr, "", "bad: 10 bones, PoliceAI uses bone 52."},
      {1, true, true, -1, nullptr, nullptr, "", "bad: 1 bones, PoliceAI uses bone 52."},
      {60, false, true, -1, nullptr, nullptr, "", "bad: no walker link."},
      {60, true, false, -1, nullptr, nullptr, "", "bad: no ragdoll link."},
      {60, false, false, -1, nullptr, nullptr, "", "bad: no ragdoll link."},
      {60, true, true, 13, nullptr, nullptr, "", "bad: the walker has no state 13 on layer 0."},
      {60, true, true, -1, "police_parts", nullptr, "", "bad: no pool object \"police_parts\"."},
      {60, true, true, -1, "police_baton", nullptr, "", "bad: no pool object \"police_baton\"."},
      {60, true, true, -1, "part_blood_fountain", nullptr, "", "bad: no pool object \"part_blood_fountain\"."},
      {60, true, true, -1, nullptr, "Police_head", "", "has no mesh \"Police_head"},
      {60, true, true, -1, nullptr, "Police_neck", "", "has no mesh \"Police_neck"},
      {60, true, true, -1, "gib1", nullptr, "", "gib1"},
      {60, true, true, -1, nullptr, nullptr, R"(<ai_params max_health="lots" front_attack_distance="-"/>)",
       "bad: ai_params max_health=\"lots\" is no number"},
      {10, true, true, -1, nullptr, nullptr, "", "bad: 10 bones, PoliceAI2 uses bone 52.", "_police2"},
      {60, false, true, -1, nullptr, nullptr, "", "bad: no walker link.", "_police2"},
      {60, true, true, 16, nullptr, nullptr, "", "bad: the walker has no state 16 on layer 0.", "_police2"},
      {60, true, true, -1, "police_gun", nullptr, "", "bad: no pool object \"police_gun\".", "_police2"},
      {60, true, true, -1, nullptr, "Police_right_hand", "", "has no mesh \"Police_right_hand", "_police2"},
      {10, true, true, -1, nullptr, nullptr, "", "bad: 10 bones, ZombieAI uses bone 52.", "_zombie"},
      {60, true, true, 9, nullptr, nullptr, "", "bad: the walker has no state 9 on layer 0.", "_zombie"},
      {60, true, true, -1, "zombie_parts", nullptr, "", "bad: no pool object \"zombie_parts\".", "_zombie"},
      {10, true, true, -1, nullptr, nullptr, "", "bad: 10 bones, SWATAI uses bone 51.", "_swat"},
      {60, true, true, 42, nullptr, nullptr, "", "bad: the walker has no state 42 on layer 0.", "_swat"},
      {60, true, true, -1, "swat_groza", nullptr, "", "bad: no pool object \"swat_groza\".", "_swat"},
      {60, true, true, -1, nullptr, "04_SWAT_Rhand", "", "no mesh \"04_SWAT_Rhand\"", "_swat"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.logLine);
    // Each row on a fresh kit.
    for (const char* name : {"police_parts", "police_baton", "part_blood_fountain", "police_head1", "police_head2",
                             "police_head4", "gib1", "police_gun", "item_pm_magazin", "zombie_parts",
                             "zombie_head", "swat_parts", "swat_groza", "item_groza_oboima", "item_groza_grenade",
                             "hide_corpse_blood_fountain"}) {
      RemoveFromPool(name);
    }
    AddKit();
    if (row.missingPool) RemoveFromPool(row.missingPool);
    for (const char* parts : {"police_parts", "zombie_parts", "swat_parts"}) {
      if (row.missingMesh) RemoveFromPool(parts, row.missingMesh);
    }
    hasWalker = row.hasWalker;
    hasRagdoll = row.hasRagdoll;
    missingStates.clear();
    if (row.missingState >= 0) missingStates.insert(row.missingState);
    const size_t mark = LogText().size();
    game::ai::MonsterAI* monster = SpawnKind("bad", row.scriptName, vec3_t(-300, 0, 100), row.params, row.boneCount);
    ASSERT_NE(monster, nullptr);
    game::ai::MonsterAI& police = *monster;
    RunFrames(5, 50);
    for (int part : {0, 4, 6, 2}) Hit(police, 4, 1.0f, part, hero);
    AnimationEvent(police, 11, 13);
    AnimationEvent(police, 11, 16);
    police.Stop();
    // 3000 ms to bleed out, then at most 40 ticks of the corpse (frames last 50 ms at most).
    RunFrames(180, 50);
    for (int slot = 0; slot < physics::kGibSlots; ++slot) delete world->TakeGib(slot);
    Scene().DispatchMessages();
    EXPECT_EQ(Find("bad"), nullptr) << "bled out and removed";
    const std::string log = LogText().substr(mark);
    EXPECT_GE(Occurrences(log, row.logLine), 1) << log;
    // Creation's lines are written once for the object.
    if (std::string(row.logLine).starts_with("bad:") && !row.missingPool) {
      EXPECT_EQ(Occurrences(log, row.logLine), 1) << log;
    }
  }
}

}  // namespace
