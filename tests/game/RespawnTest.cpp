// Lifetime objects that go after their time, and spawn points: one creature at a time
// while the hero stands in an area (edges of the area as a table), the cap of live
// monsters logged at every tick, the notify codes, the hero looked up at every tick, a
// template the pool lacks, the poll that slows with distance, the swarm's size, the
// spawned monster set going and turned, and the saved state through a save and a load.
#include <gtest/gtest.h>

#include <string>

#include "EffectFixture.h"
#include "anim/FreeWalk.h"
#include "game/Respawn.h"
#include "game/ScriptTimer.h"
#include "scene/SerialStream.h"

namespace {

using core::vec3_t;
using game::RespawnController;

// Drives lifetime objects and spawn points through messages and stepped frames, then judges them
// by the objects listed, the controller's fields and the log. A spawn test puts a template in the
// pool, makes a point whose scriptname gives template, count and areas, and then runs frames,
// ticks the point or delivers a notify code. Objects are looked up by name, so tests that loop
// over rows delete the old point before making the next. RespawnSaveTest does the same on a level
// loaded from text, with a save and a load in between.
class RespawnTest : public test::EffectTest {
 protected:
  void TearDown() override {
    // The swarm test installs a callback that captures a local vector by reference; left in place,
    // it would write to a dead vector in a later test.
    game::SetSwarmSizer(nullptr);
    EffectTest::TearDown();
  }
  // A pool object of one bone without a controller, its bone 0 centre at centre.
  scene::GAME_OBJECT* AddTemplate(const char* name, vec3_t centre = {}) {
    auto* object = new scene::GAME_OBJECT;
    object->SetName(name);
    (void)object->MakeBones(1);
    (void)object->SetBoneBBox(0, 10.0, vec3_t(5, 5, 5));
    (void)object->SetBoneCenter(0, centre);
    object->UpdateBones(1);
    Scene().Add(object, scene::kListPool);
    return object;
  }
  // A spawn point named "spawner" at position; EM_CREATE posted.
  scene::GAME_OBJECT* MakeSpawnPoint(const std::string& scriptName, vec3_t position = {500, 0, 0}) {
    scene::GAME_OBJECT* object = MakeBody("spawner", 1, position, 8.0f);
    object->CreateController(scriptName.c_str(), nullptr);
    Post(object, scene::EM_CREATE);
    return object;
  }
  // Looked up by name at each call, so no test holds on to the controller of a point that a frame
  // has deleted.
  RespawnController* Point() { return ControllerOf<RespawnController>(Find("spawner")); }
  void Notify(const scene::GAME_OBJECT* target, int32_t code) {
    scene::message m = scene::MakeMessage(scene::EM_NOTIFY, 0);
    m.lparam = code;
    // Delivered directly rather than posted, so a test can read the effect right after the call
    // without running a frame.
    Deliver(target, m);
  }
  // The first object of the dynamic list named name, or null.
  scene::GAME_OBJECT* Listed(const std::string& name) {
    for (scene::GAME_OBJECT* object : Scene().DynamicObjects()) {
      if (name == object->name) return object;
    }
    return nullptr;
  }
  size_t CountLog(const std::string& line) const {
    const std::string text = LogText();
    size_t count = 0;
    // Matches substrings, so a fragment such as " spawn crate at " counts the lines of whichever
    // point logged them. The search resumes one character past the last hit.
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
  }
};

TEST_F(RespawnTest, ALifetimeObjectGoesAfterItsTimeAndACopyKeepsIt) {
  struct Row {
    const char* scriptName;
    int lifetimeMs;
    const char* reason;
  };
  const Row rows[] = {
      {"_lifetime_3000", 3000, "its milliseconds"},
      {"_lifetime_0", 0, "0: at the first tick after EM_CREATE"},
      {"_lifetime_soon", 0, "no number reads as 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    scene::GAME_OBJECT* pooled = AddPoolObject("spark", row.scriptName);
    scene::GAME_OBJECT* spark = CloneAt("spark", vec3_t(0, 0, 500));
    ASSERT_NE(spark, nullptr);
    auto* lifetime = ControllerOf<game::LifetimeController>(spark);
    ASSERT_NE(lifetime, nullptr) << "the copy has a controller of its own";
    EXPECT_EQ(lifetime->lifetime, row.lifetimeMs);
    // Taken while the object lives: the pointer alone can't tell later whether the object is still
    // the same one.
    const uint32_t handle = spark->Handle();
    Frame(10);  // EM_CREATE: the timer
    // The time counts from the frame that handled EM_CREATE. For 3000 the loop below stops at 2950
    // elapsed, since 2950 + 50 < 3000 is false; for 0 it doesn't run at all.
    const uint32_t created = Scene().GetTime();
    while (Scene().GetTime() - created + 50 < static_cast<uint32_t>(row.lifetimeMs)) Frame(50);
    EXPECT_TRUE(IsAlive(spark, handle)) << "alive 50 ms before its time";
    // Due, fired (EM_TIME), told to go (EM_DESTROY), gone: three frames past its time.
    for (int i = 0; i < 4; ++i) Frame(50);
    EXPECT_FALSE(IsAlive(spark, handle));
    // The next row adds another "spark" with a different scriptname, and CloneAt goes by name, so
    // this one has to leave the pool first.
    Scene().DeleteObjectNow(pooled);
  }
}

TEST_F(RespawnTest, ACountOfThreeSpawnsOneAtATimeWhileTheHeroIsInItsArea) {
  AddTemplate("crate");
  scene::GAME_OBJECT* point = MakeSpawnPoint("_respawn_crate_3#0_0_0_100");
  EXPECT_EQ(point->objectClass, 5);
  const uint32_t pointHandle = point->Handle();
  RunFrames(10, 50);
  EXPECT_EQ(CountListed("crate"), 0) << "the hero stands far outside";
  // The area is centre 0,0,0 and radius 100. The hero is 50 from the centre on the ground plane,
  // and his height of 100 doesn't count towards the radius.
  PlaceHero(vec3_t(50, 0, 100));
  RunFrames(4, 50);
  ASSERT_EQ(CountListed("crate"), 1);
  EXPECT_EQ(CountLog("spawner spawn crate at 500.00,0.00,0.00\n"), 1u) << LogText();
  EXPECT_EQ(Point()->remaining, 2);
  EXPECT_EQ(Point()->spawnedUid, Listed("crate")->uid);
  RunFrames(10, 50);
  EXPECT_EQ(CountListed("crate"), 1) << "the first still lives: the point waits";

  // The hero leaves before the crate is deleted; the other way round, a tick could spawn the next
  // one while he is still inside.
  PlaceHero(vec3_t(-1000, 0, 100));
  Scene().DeleteObjectNow(Listed("crate"));
  RunFrames(10, 50);
  EXPECT_EQ(CountListed("crate"), 0) << "gone, but the hero is out of the area";
  // 90 from the centre on the ground plane and 100 below it: inside again, by radius and by
  // height.
  PlaceHero(vec3_t(0, -90, -100));
  RunFrames(4, 50);
  EXPECT_EQ(CountListed("crate"), 1) << "the hero is back";
  Scene().DeleteObjectNow(Listed("crate"));
  RunFrames(4, 50);
  EXPECT_EQ(CountListed("crate"), 1) << "the hero stayed in the area";
  // The count drops at the spawn, not at the creature's death: 3, then 2, 1 and 0 as the third
  // crate appears. Zero left therefore doesn't end the point while that crate lives.
  EXPECT_EQ(Point()->remaining, 0);
  EXPECT_TRUE(IsAlive(point, pointHandle)) << "it goes only once its last creature has";
  Scene().DeleteObjectNow(Listed("crate"));
  RunFrames(6, 50);
  EXPECT_FALSE(IsAlive(point, pointHandle));
  EXPECT_EQ(CountListed("crate"), 0);
  EXPECT_EQ(CountLog(" spawn crate at "), 3u);
  EXPECT_EQ(CountLog("spawner has no activators"), 0u);
}

TEST_F(RespawnTest, TheHeroEntersAnAreaOnItsRimAndWithinTwoHundredFiftyUpOrDown) {
  AddTemplate("crate");
  struct Row {
    vec3_t hero;
    bool isInside;
    const char* reason;
  };
  // The two limits treat their edge differently: a ground distance of exactly 100 is inside, a
  // height difference of exactly 250 is outside. Height is tested apart from the radius, which is
  // why 249.9 above the centre of an area of radius 100 still counts as inside.
  const Row rows[] = {
      {{100, 0, 0}, true, "on the rim"},
      {{60, 80, 0}, true, "on the rim, diagonally (60, 80: 100 exactly)"},
      {{100.02f, 0, 0}, false, "just past the rim"},
      {{0, 0, 249.9f}, true, "just under 250 above"},
      {{0, 0, 250}, false, "250 above"},
      {{0, 0, -250}, false, "250 below"},
      {{0, 0, -249.9f}, true, "just under 250 below"},
      {{99, 0, 400}, false, "within the radius, far above"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    scene::GAME_OBJECT* point = MakeSpawnPoint("_respawn_crate_1#0_0_0_100");
    PlaceHero(row.hero);
    RunFrames(5, 50);
    EXPECT_EQ(CountListed("crate"), row.isInside ? 1 : 0);
    // Deletes the crate before the point, so that the next row starts with neither and its count
    // can only come from its own point.
    if (scene::GAME_OBJECT* crate = Listed("crate")) Scene().DeleteObjectNow(crate);
    if (Scene().IsValidObject(point)) Scene().DeleteObjectNow(point);
  }
}

TEST_F(RespawnTest, TenLiveMonstersHoldTheSpawnBackAndTheSkipIsLoggedAtEveryTick) {
  AddTemplate("crate");
  std::vector<scene::GAME_OBJECT*> monsters;
  for (int i = 0; i < 10; ++i) {
    const std::string name = "m" + std::to_string(i);
    // Spaced 40 apart along x, from -1200 to -840, away from the point at x = 500.
    monsters.push_back(SpawnObject(name.c_str(), "_zombie", vec3_t(-1200.0f + 40.0f * i, 300, 0), "", 1));
  }
  scene::GAME_OBJECT* point = MakeSpawnPoint("_respawn_crate_2");  // no areas: wherever the hero is
  Frame(16);
  ASSERT_EQ(Scene().LiveMonsterCount(), 10);
  EXPECT_EQ(CountLog("spawner has no activators\n"), 1u);
  const std::string skipped = "spawner scipped spawn due to lots of monsters\n";
  for (int tick = 1; tick <= 3; ++tick) {
    // Ticks the point directly, so each pass is exactly one attempt and must add exactly one log
    // line.
    Tick(point);
    EXPECT_EQ(CountLog(skipped), static_cast<size_t>(tick));
  }
  EXPECT_EQ(CountListed("crate"), 0);
  EXPECT_EQ(Point()->spawnPending, 1) << "it stays pending";

  Notify(point, game::kNotifySpawnNow);
  EXPECT_EQ(CountListed("crate"), 1) << "89 spawns whatever the count";
  EXPECT_EQ(Point()->remaining, 1);
  // A point waits while its creature lives, so this crate must go before the cap can be tested
  // again on its own.
  Scene().DeleteObjectNow(Listed("crate"));

  // Takes the live count from ten to nine, one under the cap. The skip line must then stay at
  // three while the tick spawns.
  Scene().DeleteObjectNow(monsters.back());
  ASSERT_EQ(Scene().LiveMonsterCount(), 9);
  Tick(point);
  EXPECT_EQ(CountListed("crate"), 1) << "nine are few enough";
  EXPECT_EQ(CountLog(skipped), 3u);
}

TEST_F(RespawnTest, NotifySevenEighteenStopsSpawningAndSevenNineteenRestartsIt) {
  AddTemplate("crate");
  scene::GAME_OBJECT* point = MakeSpawnPoint("_respawn_crate_5#0_0_0_100");
  PlaceHero(vec3_t(0, 0, 100));
  Frame(16);
  // Stops the point before its first spawn: one frame has handled EM_CREATE, but no crate is out
  // yet although the hero stands in the area.
  Notify(point, game::kNotifyDisableSpawn);
  EXPECT_EQ(CountLog("Disable respawn spawner\n"), 1u);
  EXPECT_EQ(Point()->active, 0);
  RunFrames(10, 50);
  EXPECT_EQ(CountListed("crate"), 0);
  Notify(point, 12345);
  EXPECT_EQ(Point()->active, 0) << "other codes do nothing";
  Notify(point, game::kNotifyEnableSpawn);
  EXPECT_EQ(Point()->active, 1);
  RunFrames(4, 50);
  EXPECT_EQ(CountListed("crate"), 1);
}

TEST_F(RespawnTest, ACountOfZeroWaitsInactiveWithOneSpawnLeft) {
  AddTemplate("crate");
  scene::GAME_OBJECT* point = MakeSpawnPoint("_respawn_crate_0");
  const uint32_t handle = point->Handle();
  Frame(16);
  EXPECT_EQ(CountLog("spawner goes inactive\n"), 1u);
  EXPECT_EQ(Point()->active, 0);
  // A count of 0 isn't kept as 0, which would mean a point that is used up and goes. It becomes
  // one spawn held back until the enable code arrives.
  EXPECT_EQ(Point()->remaining, 1);
  RunFrames(10, 50);
  EXPECT_EQ(CountListed("crate"), 0);
  Notify(point, game::kNotifyEnableSpawn);
  RunFrames(4, 50);
  EXPECT_EQ(CountListed("crate"), 1);
  Scene().DeleteObjectNow(Listed("crate"));
  RunFrames(6, 50);
  EXPECT_FALSE(IsAlive(point, handle)) << "its one spawn used";
  EXPECT_EQ(CountListed("crate"), 0);
}

TEST_F(RespawnTest, WithoutAHeroThePointLooksForHimAtEveryTickAndWaits) {
  AddTemplate("crate");
  // The point finds the hero by name, so renaming him hides him without removing the body the
  // fixture made.
  hero->SetName("stranger");
  scene::GAME_OBJECT* point = MakeSpawnPoint("_respawn_crate_1");
  RunFrames(10, 50);
  EXPECT_EQ(CountListed("crate"), 0);
  EXPECT_EQ(Point()->hero, 0u);
  // No spawn is even requested while the hero is unknown, unlike at the monster cap, where the
  // request stays pending.
  EXPECT_EQ(Point()->spawnPending, 0);
  hero->SetName("hero");
  RunFrames(4, 50);
  EXPECT_EQ(CountListed("crate"), 1);
  EXPECT_EQ(Point()->hero, hero->Handle());
  (void)point;
}

TEST_F(RespawnTest, ATemplateThePoolLacksDisablesAndDeletesThePoint) {
  scene::GAME_OBJECT* point = MakeSpawnPoint("_respawn_nothing_2");
  const uint32_t handle = point->Handle();
  RunFrames(2, 50);
  Notify(point, game::kNotifySpawnNow);
  EXPECT_EQ(CountLog("spawner failed to spawn nothing!\n"), 1u) << LogText();
  EXPECT_EQ(Point()->active, 0);
  // The failed attempt doesn't use up a spawn: the count stays at 2. The point is still readable
  // here because its deletion comes only in the frames that follow.
  EXPECT_EQ(Point()->remaining, 2);
  RunFrames(2, 50);
  EXPECT_FALSE(IsAlive(point, handle));
}

TEST_F(RespawnTest, ThePollWaitsAMillisecondPerThirtyUnitsToTheHeroAndAtLeastForty) {
  struct Row {
    float distance;
    uint32_t delayMs;
  };
  // The delay is the distance divided by 30, never under 40: 600 / 30 = 20 is raised to 40, 1200 /
  // 30 = 40 sits on the limit, and 1230 / 30 = 41 is the first row above it.
  const Row rows[] = {{600, 40}, {1200, 40}, {1230, 41}, {1500, 50}, {3000, 100}, {30000, 1000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.distance);
    // The area far away: no spawn comes between.
    scene::GAME_OBJECT* point = MakeSpawnPoint("_respawn_crate_1#0_0_90000_10", vec3_t(0, 0, 100));
    // Same y and z as the point, so the distance between them is exactly the row's x.
    PlaceHero(vec3_t(row.distance, 0, 100));
    Frame(16);  // EM_CREATE: the timer, not due yet
    Tick(point);
    scene::ANILINK* timer = point->GetAniLink();
    ASSERT_NE(game::ScriptTimer::FromLink(timer), nullptr);
    // After a tick the timer's lastUpdateMs lies ahead of the scene time, at the moment the next
    // poll is due, so the difference is the delay.
    EXPECT_EQ(timer->lastUpdateMs - Scene().GetTime(), row.delayMs);
    Scene().DeleteObjectNow(point);
  }
}

TEST_F(RespawnTest, ASwarmOfTwentyFiveTakesTheCountAsItsSize) {
  AddTemplate("boids");
  AddTemplate("crate");
  std::vector<std::string> sized;
  // Records name and size of each swarm it is called for; an empty vector means the spawn didn't
  // ask for a size.
  game::SetSwarmSizer([&sized](scene::GAME_OBJECT& swarm, int32_t members) {
    sized.push_back(std::string(swarm.name) + " " + std::to_string(members));
  });
  struct Row {
    const char* scriptName;
    const char* sized;
    int remaining;
  };
  // Only the swarm template with 25 gets sized; a count of 1, or another template with 25, leaves
  // the callback alone. The count still serves as the number of spawns, so one spawn takes 25 to
  // 24.
  const Row rows[] = {
      {"_respawn_boids_25", "boids 25", 24},
      {"_respawn_boids_1", "", 0},
      {"_respawn_crate_25", "", 24},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scriptName);
    sized.clear();
    scene::GAME_OBJECT* point = MakeSpawnPoint(row.scriptName);
    Notify(point, game::kNotifySpawnNow);
    EXPECT_EQ(sized.empty() ? "" : sized[0], row.sized);
    EXPECT_EQ(Point()->remaining, row.remaining);
    Scene().DeleteObjectNow(point);
  }
}

TEST_F(RespawnTest, ASpawnedMonsterWalksFromThePointWithItsAIOn) {
  AddPoolObject("zombie", "_zombie");
  scene::GAME_OBJECT* point = MakeSpawnPoint("_respawn_zombie_1", vec3_t(300, 100, 20));
  Frame(16);
  // Taken before the spawn, so the check at the end measures the new zombie alone.
  const int before = Scene().LiveMonsterCount();
  Notify(point, game::kNotifySpawnNow);
  scene::GAME_OBJECT* zombie = Listed("zombie");
  ASSERT_NE(zombie, nullptr);
  game::ai::MonsterAI* monster = game::ai::MonsterOf(zombie);
  ASSERT_NE(monster, nullptr);
  // Read before another frame runs: the spawn itself must switch the AI on and set home and goal
  // to the point's position.
  EXPECT_EQ(monster->aiActive, 1);
  EXPECT_EQ(monster->walkRadius, 400.0f);
  for (const vec3_t& position : {monster->homePosition, monster->goalPosition}) {
    EXPECT_EQ(position.x, 300.0f);
    EXPECT_EQ(position.y, 100.0f);
    EXPECT_EQ(position.z, 20.0f);
  }
  Frame(16);
  EXPECT_EQ(Scene().LiveMonsterCount(), before + 1) << "counted from its EM_CREATE";
}

TEST_F(RespawnTest, ASpawnedWalkerFacesTheHeroOrWhenPosedTheWayThePointFaces) {
  struct Row {
    const char* templateName;
    vec3_t hero;
    float expectedHeading;
    const char* reason;
  };
  // Heading 0 looks along -y and -90 along -x. From the point at 500,100 a hero at -1000,100 lies
  // along -x, and one at 500,-1000 along -y. The posed templates ignore him and take the 30
  // degrees given to the point below.
  const Row rows[] = {
      {"crate", {-1000, 100, 100}, -90.0f, "the hero along -x"},
      {"crate", {500, -1000, 100}, 0.0f, "the hero along -y"},
      {"grandmom_sit", {-1000, 100, 100}, 30.0f, "seated: the point's z angle"},
      {"sleeping_bomj", {-1000, 100, 100}, 30.0f, "asleep: the point's z angle"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    scene::GAME_OBJECT* pooled = AddTemplate(row.templateName);
    auto* walker = new anim::FreeWalkAnimation(pooled);
    pooled->AppendAniLink(walker);
    // A start value that no row expects, so a heading merely copied from the template would fail
    // the check.
    walker->SetTargetHeading(77.0f);
    // A scriptname's template ends at its first "_": the posed names are set by hand.
    scene::GAME_OBJECT* point = MakeSpawnPoint("_respawn_crate_1", vec3_t(500, 100, 0));
    // Must be set before the notify code, which spawns by this name at once.
    Point()->templateName = row.templateName;
    (void)point->SetBoneRotation(0, vec3_t(0, 0, 30));
    PlaceHero(row.hero);
    Notify(point, game::kNotifySpawnNow);
    scene::GAME_OBJECT* spawned = Listed(row.templateName);
    ASSERT_NE(spawned, nullptr);
    // The cast is unchecked and relies on the walker being the first link; it is the only one this
    // test appends to the template.
    const auto* spawnedWalker = static_cast<const anim::FreeWalkAnimation*>(spawned->GetAniLink());
    ASSERT_NE(spawnedWalker, nullptr);
    EXPECT_NEAR(spawnedWalker->TargetHeading(), row.expectedHeading, 0.01f);
    Scene().DeleteObjectNow(spawned);
    Scene().DeleteObjectNow(point);
    // "crate" comes up in two rows, so each pool template is removed before the next row adds its
    // own.
    Scene().DeleteObjectNow(pooled);
  }
}

TEST_F(RespawnTest, TheSpawnedObjectsBoneZeroCentreLandsOnThePoint) {
  AddTemplate("crate", vec3_t(0, 0, 24));
  scene::GAME_OBJECT* point = MakeSpawnPoint("_respawn_crate_1", vec3_t(10, 20, 30));
  Notify(point, game::kNotifySpawnNow);
  // The object is placed so that its bone centre, not its origin, meets the point: the centre sits
  // 24 above the origin, so the origin goes to 30 - 24 = 6.
  EXPECT_EQ(CountLog("spawner spawn crate at 10.00,20.00,6.00\n"), 1u) << LogText();
  EXPECT_NEAR(game::BoneCentre(*Listed("crate")).z, 30.0f, 1e-4f);
}

// The saved bytes as a table: written, read into a fresh point, written again.
TEST_F(RespawnTest, TheSavedStateReadsBackAndWritesTheSameTenBytes) {
  // The fields in the order they are saved: 1 + 4 + 4 + 1 bytes, ten in all.
  struct Row {
    uint8_t active;
    uint32_t spawnedUid;
    int32_t remaining;
    uint8_t spawnPending;
  };
  // 0xDEADBEEF has four different bytes and its top bit set, so a swapped or cut byte would show;
  // -4 checks that the sign of the count survives.
  const Row rows[] = {{1, 0, 1, 0}, {0, 0xDEADBEEF, 3, 1}, {1, 12345, 0, 0}, {0, 7, -4, 1}};
  const game::ControllerChoice choice = game::ChooseController("_respawn_zombie_3#1_2_3_4");
  for (const Row& row : rows) {
    RespawnController written(choice);
    written.active = row.active;
    written.spawnedUid = row.spawnedUid;
    written.remaining = row.remaining;
    written.spawnPending = row.spawnPending;
    scene::SerialStream stream;
    written.Serialize(&stream);
    ASSERT_EQ(stream.Size(), RespawnController::kSaveSize);
    RespawnController read(choice);
    // The direction is set by a free function and not on the stream passed in, so it may change
    // only after the first write is done and before the read.
    scene::SetSerialDirection(scene::SerialDirection::Reading);
    read.Serialize(&stream);
    EXPECT_EQ(read.active, row.active);
    EXPECT_EQ(read.spawnedUid, row.spawnedUid);
    EXPECT_EQ(read.remaining, row.remaining);
    EXPECT_EQ(read.spawnPending, row.spawnPending);
    // Template and areas aren't among the ten bytes; they come from the scriptname given to the
    // constructor, so a load needs the same scriptname.
    EXPECT_EQ(read.templateName, "zombie");
    EXPECT_EQ(read.areaCount, 1);
    scene::SerialStream again;
    read.Serialize(&again);
    ASSERT_EQ(again.Size(), stream.Size());
    // Built with an explicit length because the bytes contain zeros, at which a plain C string
    // would end.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.Data()), 10),
              std::string(reinterpret_cast<const char*>(stream.Data()), 10));
  }
  // Flags read from anything are 0 or 1.
  scene::SerialStream garbage;
  // Byte by byte: active 07, spawnedUid 00000000, remaining 05000000 with the low byte first,
  // which is 5, and spawnPending 09. Both flags come back as 1.
  garbage.FromHex("07000000000500000009");
  RespawnController read(choice);
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  read.Serialize(&garbage);
  EXPECT_EQ(read.active, 1);
  EXPECT_EQ(read.remaining, 5);
  EXPECT_EQ(read.spawnPending, 1);
  // Put back because the setting isn't tied to the stream and would otherwise still be Reading for
  // whatever serializes next.
  scene::SetSerialDirection(scene::SerialDirection::Writing);
}

TEST_F(RespawnTest, ACopyOfASpawnPointHasNoController) {
  scene::GAME_OBJECT* pooled = AddPoolObject("point", "_respawn_crate_3");
  scene::GAME_OBJECT* copy = CloneAt("point", vec3_t(0, 0, 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(pooled->GetController(), nullptr);
  // Unlike a lifetime object, whose copy gets its own controller, a cloned spawn point is inert;
  // only the original spawns.
  EXPECT_EQ(copy->GetController(), nullptr);
}

// A level with a spawn point, the hero and the pool's crate, saved and loaded as the game
// does: the point keeps its state and its creature.
class RespawnSaveTest : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The context has to know the scene and be installed before a test loads a level.
    context.scene = &Scene();
    objects::InstallObjectContext(&context);
  }
  void TearDown() override {
    // The scene goes first, while the context that points to it is still installed; the base class
    // tears down last.
    theScene.reset();
    objects::InstallObjectContext(nullptr);
    GameTest::TearDown();
  }
  void LoadSpawnLevel(const std::string& pointScriptName) {
    const std::string text = "<scene><dynamic_objects>" +
                             test::ObjectXml("name=\"spawner\" scriptname=\"" + pointScriptName + "\"", 0.0f) +
                             test::ObjectXml("name=\"hero\"", 50.0f) + "</dynamic_objects><pool_objects>" +
                             test::ObjectXml("name=\"crate\"", 0.0f) + "</pool_objects></scene>";
    Scene().LoadLevelFromText(text);
  }
  // Null once the point has gone, which lets a test assert on it before reading any field.
  RespawnController* Point() {
    scene::GAME_OBJECT* object = Find("spawner");
    return object ? game::ControllerCast<RespawnController>(object->GetController()) : nullptr;
  }
  // The level has its crate in the pool only, so a crate in the dynamic list must have been
  // spawned or loaded from a save.
  scene::GAME_OBJECT* Crate() {
    for (scene::GAME_OBJECT* object : Scene().DynamicObjects()) {
      if (std::string(object->name) == "crate") return object;
    }
    return nullptr;
  }
  // The level written, the scene emptied, the text loaded as a fresh level.
  std::string SaveAndLoad() {
    // The text has to be taken before the scene is emptied. Messages are dispatched between the
    // delete and the load, so the old level's queue is worked off before the new objects exist.
    const std::string saved = Scene().WriteSceneXml();
    Scene().Delete(scene::kDeleteAll);
    Scene().DispatchMessages();
    Scene().LoadLevelFromText(saved);
    return saved;
  }
  objects::ObjectContext context;
};

TEST_F(RespawnSaveTest, ALoadedSpawnPointKeepsItsStateAndWaitsForItsCreature) {
  LoadSpawnLevel("_respawn_crate_3");
  for (int i = 0; i < 5; ++i) Frame(50);
  ASSERT_NE(Crate(), nullptr);
  ASSERT_NE(Point(), nullptr);
  scene::message m = scene::MakeMessage(scene::EM_NOTIFY, Find("spawner")->Handle());
  m.lparam = game::kNotifyDisableSpawn;
  // Posted through the scene's queue, so it takes effect only in the next frame, before the save.
  ASSERT_TRUE(Scene().PostMessage(m));
  Frame(50);
  const uint32_t crateUid = Crate()->uid;
  const std::string saved = SaveAndLoad();
  EXPECT_NE(saved.find("scriptname=\"_respawn_crate_3\" "), std::string::npos) << saved;
  EXPECT_NE(saved.find("<variables >"), std::string::npos) << saved;
  ASSERT_NE(Point(), nullptr);
  ASSERT_NE(Crate(), nullptr);
  // The crate must keep its uid through the load, because the point knows its creature by the
  // saved spawnedUid; with a new uid the link between them would be lost.
  EXPECT_EQ(Crate()->uid, crateUid);
  EXPECT_EQ(Point()->active, 0);
  EXPECT_EQ(Point()->remaining, 2);
  EXPECT_EQ(Point()->spawnedUid, crateUid);
  // Runs the loaded objects for a frame first, so the comparison also shows that starting up again
  // doesn't reset the restored state.
  Frame(50);
  EXPECT_EQ(Scene().WriteSceneXml(), saved) << "saved again, the same document";
}

// A point saved while its last creature lives comes back with no spawn left, so it goes
// once the creature has, as it would have without the save.
TEST_F(RespawnSaveTest, APointWithNoSpawnLeftStaysSoThroughALoad) {
  LoadSpawnLevel("_respawn_crate_1");
  for (int i = 0; i < 5; ++i) Frame(50);
  ASSERT_NE(Crate(), nullptr);
  // The one spawn is used while its crate lives, so the save carries a 0.
  ASSERT_EQ(Point()->remaining, 0);
  (void)SaveAndLoad();
  for (int i = 0; i < 5; ++i) Frame(50);
  ASSERT_NE(Point(), nullptr);
  EXPECT_EQ(Point()->remaining, 0);
  EXPECT_EQ(Point()->active, 1);
  // The inactive line belongs to a scriptname count of 0, which also grants one spawn. A loaded 0
  // must not be taken for that case, or the point would stop and hold a second crate.
  EXPECT_EQ(LogText().find("spawner goes inactive"), std::string::npos) << LogText();
  Scene().DeleteObjectNow(Crate());
  for (int i = 0; i < 5; ++i) Frame(50);
  EXPECT_EQ(Find("spawner"), nullptr);
  EXPECT_EQ(Crate(), nullptr) << "no second spawn";
}

}  // namespace
