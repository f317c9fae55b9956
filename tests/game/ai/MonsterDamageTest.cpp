// Monsters taking hits (body parts, death, the ragdoll, the shrink ray, bad amounts),
// giving them (the hitscan shot's spread and amount) and being pushed apart.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <limits>

#include "MonsterFixture.h"

namespace {

using core::vec3_t;
using game::ai::MonsterAI;

// Builds damage messages by hand and gives them straight to OnDamage, with no queue between a hit
// and its result. What the monster did is then read from its fields, from the journal of walker
// and ragdoll calls, and from effects, which the spawner set in SetUp fills. Both Take functions
// empty what they return, so a check sees what came after the previous one. The ray test reads the
// scene's queue instead, and the overlap test lets Frame do the work.
class MonsterDamageTest : public test::MonsterTest {
 protected:
  void SetUp() override {
    test::MonsterTest::SetUp();
    // The lambda holds this, so TearDown takes it out again before the fixture goes. It returns
    // null, so a hit here has no effect object to work on.
    game::SetHitEffectSpawner([this](scene::GAME_OBJECT&, vec3_t, const char* effectName, int bone, int triangle,
                                     int wallmarkKind) -> scene::GAME_OBJECT* {
      effects.push_back(std::string(effectName) + " bone " + std::to_string(bone) + " triangle " +
                        std::to_string(triangle) + " mark " + std::to_string(wallmarkKind));
      return nullptr;
    });
  }
  void TearDown() override {
    game::SetHitEffectSpawner(nullptr);
    test::MonsterTest::TearDown();
  }
  // Floats travel bit for bit in the integer slots: i[3] to i[5] hold the point struck, i[6] the
  // body part and i[7] the amount, and readers cast them back the same way. The handle of whoever
  // hit sits in lparam, with 0 for nobody.
  static scene::message Hit(int kind, int part, float amount, uint32_t attacker = 0) {
    scene::message m = scene::MakeMessage(scene::EM_DAMAGE, 0);
    m.lparam = static_cast<int32_t>(attacker);
    m.rparam = kind;
    m.i[0] = std::bit_cast<int32_t>(-100.0f);  // from behind along x
    m.i[3] = std::bit_cast<int32_t>(0.0f);
    m.i[5] = std::bit_cast<int32_t>(40.0f);
    m.i[6] = part;
    m.i[7] = std::bit_cast<int32_t>(amount);
    return m;
  }
  std::string TakeEffects() {
    std::string text;
    for (const std::string& line : effects) text += (text.empty() ? "" : "|") + line;
    effects.clear();
    return text;
  }
  std::vector<std::string> effects;
};

TEST_F(MonsterDamageTest, OnDamageTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    int kind;
    int part;
    float amount;
    int healthBefore;
    bool isShrunkBefore;
    int healthAfter;
    const char* effects;
    int dead;
    const char* links;
    const char* reason;
  };
  // The loss is the amount times the part's factor, its fraction dropped; the test kind fills
  // parts 0, 1 and 2 with factors 1, 2 and 0.5. The last two rows leave the range of int: the loss
  // saturates at INT_MAX, and a hugely negative loss would lift 100 beyond INT_MAX, so health
  // stops there.
  const Row rows[] = {
      {0, 1, 10.0f, 100, false, 80, "particles_blood bone 1 triangle -1 mark -1", 0, "", "factor 2.0: 20"},
      {0, 0, 2.5f, 100, false, 98, "particles_blood bone 0 triangle -1 mark -1", 0, "", "2.5 truncated to 2"},
      {0, 150, 10.0f, 100, false, 90, "particles_blood bone 0 triangle -1 mark -1", 0, "",
       "part 150 is no body part: the amount whole"},
      {0, 2, 10.0f, 100, false, 95, "particles_blood bone 2 triangle -1 mark -1", 0, "", "factor 0.5"},
      {0, -1, 10.0f, 100, false, 90, "particles_blood bone 0 triangle -1 mark -1", 0, "",
       "part -1 (no occluder boxes): factor 1, bone 0"},
      {0, 35, 10.0f, 100, false, 90, "particles_blood bone 0 triangle -1 mark -1", 0, "",
       "part 35 lies past the table: factor 1, bone 0"},
      {0, 5, 10.0f, 100, false, 90, "particles_blood bone 0 triangle -1 mark -1", 0, "",
       "part 5 lies past the entries the kind filled"},
      {6, 0, 5.0f, 5, false, 0, "particles_blood bone 0 triangle -1 mark -1", 1,
       "delete walker|ragdoll hit 0 150|ragdoll on", "health 0 is below 1: dead, pushed, ragdoll on"},
      {0x84, 0, 50.0f, 5, false, -45, "particles_blood bone 0 triangle -1 mark -1", 1, "delete walker|ragdoll on",
       "kind 0x84 kills without an impulse"},
      {0x83, 0, 50.0f, 5, false, -45, "particles_blood bone 0 triangle -1 mark -1", 1,
       "delete walker|ragdoll hit 0 750|ragdoll on", "kind 0x83 pushes with 750"},
      {12, 0, 10.0f, 100, false, 9, "particles_blood bone 0 triangle -1 mark -1", 0, "",
       "the shrink ray shrinks after the damage: 90 / 10"},
      {12, 0, 10.0f, 100, true, 90, "", 0, "", "a shrunk monster: damage, no particles"},
      {0, 0, nan, 100, false, 100, "particles_blood bone 0 triangle -1 mark -1", 0, "", "NaN counts 0"},
      {0, 0, 1e30f, 100, false, 100 - INT_MAX, "particles_blood bone 0 triangle -1 mark -1", 1,
       "delete walker|ragdoll hit 0 150|ragdoll on", "a huge amount saturates"},
      {0, 0, -1e30f, 100, false, INT_MAX, "particles_blood bone 0 triangle -1 mark -1", 0, "",
       "a huge negative one too"},
  };
  for (const Row& row : rows) {
    MonsterAI* monster = SpawnMonster("m", vec3_t(0, 0, 40), R"(<ai_params is_resizeable="1"/>)");
    Frame(16);
    // Set after the frame that delivers EM_CREATE, and with both records emptied below, so the row
    // shows the effect of the one hit and nothing of the spawning.
    monster->health = row.healthBefore;
    monster->shrunk = row.isShrunkBefore ? 1 : 0;
    (void)TakeLinks();
    (void)TakeEffects();
    // The two flags are ragdollDeath and dropWalker, in that order. With both on, a fatal hit
    // deletes the walker, pushes the ragdoll unless the kind is 0x84, and then switches it on.
    monster->OnDamage(Hit(row.kind, row.part, row.amount), 1, 1);
    EXPECT_EQ(monster->health, row.healthAfter) << row.reason;
    EXPECT_EQ(TakeEffects(), row.effects) << row.reason;
    EXPECT_EQ(monster->dead, row.dead) << row.reason;
    EXPECT_EQ(TakeLinks(), row.links) << row.reason;
    if (row.dead) {
      EXPECT_EQ(monster->aiActive, 0) << row.reason;
      EXPECT_EQ(monster->Walker(), nullptr) << row.reason;
    }
    // The next row spawns at the same point, where a second monster would overlap this one and be
    // pushed by the frame.
    Scene().DeleteObjectNow(monster->owner);
  }
}

// Mend: body parts once indexed the 30-entry table unchecked: part -1 and parts 30 to
// 100 read outside it. They weigh 1 and bleed from bone 0, logged once per monster.
TEST_F(MonsterDamageTest, APartOutsideTheFilledEntriesIsLoggedOncePerMonster) {
  MonsterAI* monster = SpawnMonster("m", vec3_t(0, 0, 40));
  Frame(16);
  const size_t mark = LogText().size();
  monster->OnDamage(Hit(0, -1, 1.0f), 1, 1);
  monster->OnDamage(Hit(0, 35, 1.0f), 1, 1);
  monster->OnDamage(Hit(0, 100, 1.0f), 1, 1);
  const std::string log = LogText().substr(mark);
  EXPECT_NE(log.find("m: hit on body part -1, the monster has 3: factor 1 and bone 0 taken."), std::string::npos)
      << log;
  EXPECT_EQ(log.find("hit on body part 35"), std::string::npos) << "once per monster";
  EXPECT_EQ(monster->health, 97);
}

TEST_F(MonsterDamageTest, ACorpseKeepsReactingToHitsAndOverkillRemovesItAtOnce) {
  MonsterAI* monster = SpawnMonster("m", vec3_t(0, 0, 40));
  Frame(16);
  monster->health = 5;
  monster->deathCountdown = 30;
  // dropWalker is 0 here, so the journal holds ragdoll calls alone. The switching on comes once,
  // with the hit that kills; later hits on the corpse at most add an impulse.
  monster->OnDamage(Hit(0, 0, 5.0f), 1, 0);
  EXPECT_EQ(monster->dead, 1);
  EXPECT_EQ(TakeLinks(), "ragdoll hit 0 150|ragdoll on") << "the walker stays without dropWalker";
  monster->OnDamage(Hit(0, 0, 5.0f), 1, 0);
  EXPECT_EQ(TakeLinks(), "ragdoll hit 0 150") << "pushed again, not switched on again";
  monster->OnDamage(Hit(0x84, 0, 5.0f), 1, 0);
  EXPECT_EQ(TakeLinks(), "") << "0x84 does not push a corpse";
  // The limit is -maxHealth, here -100. Until health lies below it, the countdown of 30 set by
  // hand stays as it is.
  monster->CheckOverkill();
  EXPECT_EQ(monster->deathCountdown, 30) << "-15 is not below -100";
  monster->OnDamage(Hit(0, 0, 200.0f), 1, 0);
  monster->CheckOverkill();
  EXPECT_EQ(monster->deathCountdown, 0) << "-215 is below -maxHealth";

  MonsterAI* plain = SpawnMonster("plain", vec3_t(500, 0, 40));
  Frame(16);
  plain->health = 1;
  (void)TakeLinks();
  plain->OnDamage(Hit(0, 0, 1.0f), 0, 1);
  EXPECT_EQ(plain->dead, 1);
  EXPECT_EQ(TakeLinks(), "delete walker") << "no ragdoll handling without ragdollDeath";
}

TEST_F(MonsterDamageTest, AttackersBecomeTheEnemyOnlyWhenTheyAreMonstersOrThePlayer) {
  MonsterAI* monster = SpawnMonster("m", vec3_t(0, 0, 40));
  MonsterAI* other = SpawnMonster("other", vec3_t(500, 500, 40));
  scene::GAME_OBJECT* crate = MakeBody("crate", 1, vec3_t(300, 0, 40), 20.0f);
  Frame(16);
  int adopted = 0;
  for (int hit = 0; hit < 40; ++hit) {
    // Clearing the enemy before each hit makes each one a fresh draw, and an amount of 0 lets 80
    // hits land without killing.
    monster->SetEnemy(nullptr);
    monster->OnDamage(Hit(0, 0, 0.0f, other->owner->Handle()), 1, 1);
    if (monster->Enemy() == other->owner) ++adopted;
    monster->SetEnemy(nullptr);
    monster->OnDamage(Hit(0, 0, 0.0f, crate->Handle()), 1, 1);
    EXPECT_EQ(monster->Enemy(), nullptr) << "a crate is never adopted";
  }
  // At even odds 40 hits give 20 on average with a deviation of about 3, so 5 and 35 leave ample
  // room for chance and still catch a rule that adopts never or always.
  EXPECT_GT(adopted, 5) << "about one hit in two";
  EXPECT_LT(adopted, 35);

  // An attacker gone before the message arrives: the damage still applies.
  const uint32_t gone = other->owner->Handle();
  Scene().DeleteObjectNow(other->owner);
  monster->health = 50;
  monster->OnDamage(Hit(0, 0, 10.0f, gone), 1, 1);
  EXPECT_EQ(monster->health, 40);
  EXPECT_EQ(monster->Enemy(), nullptr);
}

TEST_F(MonsterDamageTest, ShootRaySpreadsByKindAndSparesItsOwnClass) {
  struct Row {
    int kind;
    float spread;
    int reported;
    const char* reason;
  };
  const Row rows[] = {
      {5, 0.08f, 5, "pistol"}, {6, 0.1f, 6, "rifle"}, {15, 0.1f, 7, "15 spreads as 6 and is reported as 7"},
      {7, 0.2f, 7, "shotgun"}, {3, 1.0f, 3, "any other kind"},
  };
  MonsterAI* shooter = SpawnMonster("shooter", vec3_t(0, 0, 250));
  Frame(16);
  for (const Row& row : rows) {
    core::SeedRandom(7);
    // The bound assumes that each component strays by up to half the spread. The slope is greatest
    // when y gains that half while x loses it: for 0.08 that is 0.04 / 0.96, about 0.042, and for
    // 1.0 it is 0.5 / 0.5 = 1.
    const float bound = (row.spread * 0.5f) / (1.0f - row.spread * 0.5f);
    float widest = 0.0f;
    for (int shot = 0; shot < 200; ++shot) {
      shooter->ShootRay(5000.0f, vec3_t(0, 0, 250), vec3_t(1, 0, 0), row.kind);
      if (Scene().Queue().empty()) continue;  // went up past the walls
      const scene::message& m = Scene().Queue().back();
      EXPECT_EQ(m.rparam, row.reported) << row.reason;
      const vec3_t point(std::bit_cast<float>(m.i[3]), std::bit_cast<float>(m.i[4]), std::bit_cast<float>(m.i[5]));
      // The shot starts at x = 0 and y = 0, so this ratio is the slope of its flight whatever it
      // strikes, near or far.
      const float sideways = std::fabs(point.y) / point.x;
      EXPECT_LE(sideways, bound * 1.001f) << row.reason;
      widest = std::max(widest, sideways);
      // Empties the queue, so that back() after the next shot is that shot's own message.
      Scene().DispatchMessages();
    }
    EXPECT_GT(widest, bound * 0.7f) << row.reason << ": the spread is used";
  }

  // Amounts: primary_damage on the hero, 0 on a monster of the shooter's class.
  PlaceHero(vec3_t(-300, 0, 250));
  shooter->ShootRay(5000.0f, vec3_t(0, 0, 250), vec3_t(-1, 0, 0), 5);
  Frame(16);
  // The hero stood at x = -1000 while the earlier shots flew towards +x, so this is the first to
  // reach him.
  ASSERT_EQ(heroHits.size(), 1u);
  EXPECT_EQ(heroHits[0], "damage 5 20.000000 from shooter");
  MonsterAI* target = SpawnMonster("target", vec3_t(0, 300, 250));
  Frame(16);
  target->health = 100;
  // Over 300 units kind 5 strays by at most 0.042 * 300, about 12.5, well inside the target's half
  // size of 40, so the ray strikes it. The message is posted even though its amount is 0.
  shooter->ShootRay(5000.0f, vec3_t(0, 0, 250), vec3_t(0, 1, 0), 5);
  ASSERT_FALSE(Scene().Queue().empty());
  EXPECT_EQ(std::bit_cast<float>(Scene().Queue().back().i[7]), 0.0f) << "monsters of one kind spare each other";
  EXPECT_EQ(Scene().Queue().back().i[6], 0) << "a body hit reports its bone";
}

TEST_F(MonsterDamageTest, OverlappingMonstersArePushedApartBeforeThePhysics) {
  struct Row {
    int classA;
    int classB;
    float movedA;
    const char* reason;
  };
  const Row rows[] = {
      {7, 7, -5.0f, "40 + 40 at distance 30: each moves 5"},
      {24, 7, 0.0f, "a tentacle never moves, nor what overlaps it"},
      {1, 7, 0.0f, "nor does the player"},
  };
  for (const Row& row : rows) {
    MonsterAI* a = SpawnMonster("a", vec3_t(0, 0, 40));
    MonsterAI* b = SpawnMonster("b", vec3_t(30, 0, 40));
    a->owner->objectClass = row.classA;
    b->owner->objectClass = row.classB;
    a->owner->bones[0].radius = 40.0f;
    b->owner->bones[0].radius = 40.0f;
    Frame(16);  // the scene's hook runs before the physics steps
    // Radii of 40 + 40 at distance 30 overlap by 50, and one frame moves each monster by 5, which
    // still leaves them overlapping at distance 40. The place expected of b mirrors that of a: 30
    // - (-5) = 35.
    EXPECT_FLOAT_EQ(a->owner->bones[0].position.x, row.movedA) << row.reason;
    EXPECT_FLOAT_EQ(b->owner->bones[0].position.x, 30.0f - row.movedA) << row.reason;
    Scene().DeleteObjectNow(a->owner);
    Scene().DeleteObjectNow(b->owner);
  }
}

}  // namespace
