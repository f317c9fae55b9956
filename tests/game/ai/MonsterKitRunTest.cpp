// Runs over every monster kit: the scenario row of each kind in the arena (perceives
// the hero but not behind the pillar, runs up, strikes within its limits, takes damage
// by part, dies, leaves its corpse), two runs with one seed giving the same journals,
// and bad kits (too few bones, no links, missing states, pool objects and meshes, bad
// ai_params) giving one log line per object and cause and no crash.
#include <gtest/gtest.h>

#include <string>

#include "PoliceFixture.h"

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
};

const ScenarioRow kScenarios[] = {
    {"_police", 8, {13, 14}, 11, 108, 0, 2.0f, "gib1", 10, 137},
};

class MonsterKitRunTest : public test::PoliceTest {
 protected:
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
  void Event(const game::ai::MonsterAI& monster, int id, int state) {
    scene::message m = scene::MakeMessage(scene::EN_ANIMATION, 0);
    m.lparam = id;
    m.rparam = state;
    Deliver(monster.owner, m);
  }
};

TEST_F(MonsterKitRunTest, EachKindPerceivesApproachesStrikesTakesDamageByPartDiesAndLeavesItsCorpse) {
  for (const ScenarioRow& row : kScenarios) {
    SCOPED_TRACE(row.scriptName);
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
    monster->owner->SetBonePosition(0, vec3_t(-800, 0, 100));
    monster->owner->UpdateBones(Scene().GetTime() + 2);
    Tick(monster->owner);
    const std::string links = TakeLinks();
    const bool isStriking = links.find("request 0 " + std::to_string(row.strikeStates[0])) != std::string::npos ||
                            links.find("request 0 " + std::to_string(row.strikeStates[1])) != std::string::npos;
    EXPECT_TRUE(isStriking) << links;
    heroHits.clear();
    Event(*monster, row.strikeEvent, row.strikeStates[0]);
    Scene().DispatchMessages();
    ASSERT_EQ(heroHits.size(), 1u);
    EXPECT_EQ(heroHits[0], "damage " + std::to_string(row.blowKind) + " " +
                               std::to_string(static_cast<float>(monster->primary_damage)) + " from none");

    // Damage by part: the head weighs its factor; a killing blow drops the ragdoll.
    const int before = monster->health;
    Hit(*static_cast<game::ai::PoliceAI*>(monster), 5, 10.0f, row.headPart, hero);
    EXPECT_EQ(monster->health, before - static_cast<int>(10.0f * row.headFactor));
    TakeLinks();
    Hit(*static_cast<game::ai::PoliceAI*>(monster), 5, 1000.0f, 3, hero);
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
      for (int frame = 0; frame < 40; ++frame) {
        RunFrames(1, 50);
        if (frame % 7 == 3) Event(*monster, row.strikeEvent, row.strikeStates[frame % 2]);
        if (frame == 20) Hit(*static_cast<game::ai::PoliceAI*>(monster), 4, 5.0f, 6, hero);
      }
      Hit(*static_cast<game::ai::PoliceAI*>(monster), 5, 1000.0f, 3, hero);
      RunFrames(45, 100);
      journal = TakeLinks();
      for (const std::string& hit : heroHits) journal += "\n" + hit;
      for (const std::string& effect : effects) journal += "\n" + effect;
      for (int slot = 0; slot < physics::kGibSlots; ++slot) delete world->TakeGib(slot);
      Scene().DispatchMessages();
      EXPECT_EQ(Find("m"), nullptr);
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
    const char* missingMesh;  // in "police_parts"
    const char* params;
    const char* logLine;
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
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.logLine);
    // Each row on a fresh kit.
    for (const char* name : {"police_parts", "police_baton", "part_blood_fountain", "police_head1", "police_head2",
                             "police_head4", "gib1"}) {
      RemoveFromPool(name);
    }
    AddKit();
    if (row.missingPool) RemoveFromPool(row.missingPool);
    if (row.missingMesh) RemoveFromPool("police_parts", row.missingMesh);
    hasWalker = row.hasWalker;
    hasRagdoll = row.hasRagdoll;
    missingStates.clear();
    if (row.missingState >= 0) missingStates.insert(row.missingState);
    const size_t mark = LogText().size();
    game::ai::MonsterAI* monster = SpawnKind("bad", "_police", vec3_t(-300, 0, 100), row.params, row.boneCount);
    ASSERT_NE(monster, nullptr);
    auto& police = *static_cast<game::ai::PoliceAI*>(monster);
    RunFrames(5, 50);
    for (int part : {0, 4, 6, 2}) Hit(police, 4, 1.0f, part, hero);
    Event(police, 11, 13);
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
