// Steam vents: who the cone and the box scald (monsters and the player only, and only
// within the vent's radius), the cycle of blowing and resting with its particle
// emitters held back while resting, the switch by notify 89, the saved phase and
// period, and periods as large as an int holds.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "EffectFixture.h"
#include "core/Random.h"
#include "game/Steam.h"
#include "objects/ParticleEmitter.h"
#include "scene/SerialStream.h"

namespace {

using core::vec3_t;
using game::SteamController;

class SteamTest : public test::EffectTest {
 protected:
  // A vent of one bone at position, run by scriptName, with its radius (the jet's
  // length and reach) and box half size; its EM_CREATE delivered.
  SteamController* MakeVent(const char* scriptName, vec3_t position, float radius, float half = 20.0f) {
    vent = MakeBody("vent", 1, position, half);
    (void)vent->SetBoneBBox(0, radius, vec3_t(half, half, half));
    vent->UpdateBones(Scene().GetTime() + 1);
    vent->CreateController(scriptName, nullptr);
    Post(vent, scene::EM_CREATE);
    Scene().DispatchMessages();
    return ControllerOf<SteamController>(vent);
  }
  // One tick of the vent's own timer and the damage it posted delivered.
  void Tick(const SteamController& steam) {
    scene::message m = scene::MakeMessage(scene::EM_TIME, vent->Handle());
    m.rparam = steam.tickTimer;
    ASSERT_TRUE(Scene().PostMessage(m));
    Scene().DispatchMessages();
    Scene().DispatchMessages();
  }
  void Notify(int32_t lparam, int32_t rparam) {
    scene::message m = scene::MakeMessage(scene::EM_NOTIFY, vent->Handle());
    m.lparam = lparam;
    m.rparam = rparam;
    ASSERT_TRUE(Scene().PostMessage(m));
    Scene().DispatchMessages();
  }

  scene::GAME_OBJECT* vent = nullptr;
};

TEST_F(SteamTest, TheConeScaldsMonstersAndThePlayerInItsJetAndWithinItsRadius) {
  // Bone 0 unturned: the jet points along -y, 30 degrees wide, 200 long.
  SteamController* steam = MakeVent("_steam_30_10", vec3_t(0, 0, 1000), 200.0f);
  ASSERT_NE(steam, nullptr);
  struct Row {
    const char* name;
    vec3_t offset;
    int superclass;
    bool isHurt;
    const char* reason;
  };
  const Row rows[] = {
      {"inside", vec3_t(0, -100, 0), 2, true, "on the axis, half way"},
      {"near_tip", vec3_t(0, -190, 0), 2, true, "on the axis, just within the radius"},
      {"past_tip", vec3_t(0, -215, 0), 2, false, "its sphere reaches the cone, its centre is past the radius"},
      {"behind", vec3_t(0, 100, 0), 2, false, "behind the vent"},
      {"aside", vec3_t(90, -100, 0), 2, false, "42 degrees off the axis"},
      {"item", vec3_t(0, -60, 0), 4, false, "an item is never hurt"},
      {"crate", vec3_t(0, -80, 0), 0, false, "nor is scenery"},
  };
  for (const Row& row : rows) {
    MakeVictim(row.name, vec3_t(row.offset.x, row.offset.y, 1000 + row.offset.z), 10.0f, 7, row.superclass);
  }
  Tick(*steam);
  const std::string journal = TakeEffectJournal();
  for (const Row& row : rows) {
    const bool isHurt = journal.find(std::string(row.name) + " damage 133 10 from none") != std::string::npos;
    EXPECT_EQ(isHurt, row.isHurt) << row.name << ": " << row.reason << "\n" << journal;
  }
}

TEST_F(SteamTest, ABoxVentHurtsOnlyInsideItsBoxAndItsRadius) {
  // A box of half size 20 reaching further than the radius on no axis; a radius of 100
  // reaching past the box.
  SteamController* steam = MakeVent("_steam_30_10_1", vec3_t(0, 0, 1000), 100.0f, 20.0f);
  ASSERT_NE(steam, nullptr);
  EXPECT_EQ(steam->boxShape, 1);
  struct Row {
    const char* name;
    vec3_t offset;
    bool isHurt;
    const char* reason;
  };
  const Row rows[] = {
      {"inside", vec3_t(0, 10, 15), true, "in the box, within the radius"},
      {"above", vec3_t(0, 0, 50), false, "within the radius, its box clear of the vent's"},
      {"side", vec3_t(0, 22, 0), true, "its box overlaps the vent's"},
  };
  for (const Row& row : rows) {
    MakeVictim(row.name, vec3_t(row.offset.x, row.offset.y, 1000 + row.offset.z), 4.0f, 7, 2);
  }
  Tick(*steam);
  const std::string journal = TakeEffectJournal();
  for (const Row& row : rows) {
    EXPECT_EQ(journal.find(std::string(row.name) + " damage") != std::string::npos, row.isHurt)
        << row.name << ": " << row.reason << "\n" << journal;
  }

  // A box vent whose radius is smaller than its box: what is in the box but past the
  // radius stays whole.
  Scene().DeleteObjectNow(vent);
  steam = MakeVent("_steam_30_10_1", vec3_t(0, 0, 2000), 30.0f, 60.0f);
  MakeVictim("corner", vec3_t(40, 40, 2000), 4.0f, 7, 2);
  MakeVictim("centre", vec3_t(10, 0, 2000), 4.0f, 7, 2);
  Tick(*steam);
  EXPECT_EQ(TakeEffectJournal(), "centre damage 133 10 from none katana 0");
}

// The vent blows while its phase lies between 0 and the period; once the phase falls
// below 0 it grows by one and a half periods, which leaves half a period of rest. On the
// 300 ms grid of the ticks, a phase that falls to the period at a tick blows for twelve
// ticks (the tick that takes the phase below 0 still blows) and rests for three: 4500 ms a cycle.
TEST_F(SteamTest, AVentOfPeriod3000BlowsAndRestsForHalfAPeriodHoldingItsParticlesBack) {
  SteamController* steam = MakeVent("_steam_30_10_0_3000", vec3_t(0, 0, 1000), 200.0f);
  ASSERT_NE(steam, nullptr);
  auto* particles = new objects::PART_EMITTER(vent);
  vent->Attach(particles);
  MakeVictim("bomj", vec3_t(0, -100, 1000), 10.0f, 7, 2);
  steam->phase = 3300;
  std::string pattern;
  std::string budgets;
  for (int tick = 0; tick < 30; ++tick) {
    Tick(*steam);
    const bool isBlowing = !TakeEffectJournal().empty();
    pattern += isBlowing ? 'B' : '.';
    budgets += particles->budget == -1000.0f ? 'h' : 'f';
  }
  EXPECT_EQ(pattern, "BBBBBBBBBBBB...BBBBBBBBBBBB...");
  EXPECT_EQ(budgets, "ffffffffffffhhhffffffffffffhhh") << "held back exactly while resting";

  // A budget the vent did not set is left alone when it blows again.
  particles->SetNeedPart(-500);
  steam->phase = 100;
  Tick(*steam);
  EXPECT_EQ(particles->budget, -500.0f);
}

TEST_F(SteamTest, ACyclingVentStartsAtARandomPointOfTwoPeriodsAndALoadedOneKeepsItsPhase) {
  core::SeedRandom(7);
  const int expected = core::Random() % 200 * 3000 / 100;
  core::SeedRandom(7);
  SteamController* steam = MakeVent("_steam_30_10_0_3000", vec3_t(0, 0, 1000), 200.0f);
  EXPECT_EQ(steam->phase, expected);
  EXPECT_GE(steam->phase, 0);
  EXPECT_LT(steam->phase, 6000);

  Scene().DeleteObjectNow(vent);
  steam = MakeVent("_steam_30_10", vec3_t(0, 0, 1000), 200.0f);
  EXPECT_EQ(steam->phase, SteamController::kNotCycling) << "no period: blows all the time";

  // A vent read from a save before its EM_CREATE keeps the saved phase.
  auto* loaded = new SteamController(30, 10, 0, 3000);
  loaded->phase = 1234;
  scene::GAME_OBJECT* other = MakeBody("loaded", 1, vec3_t(0, 0, 3000), 20.0f);
  loaded->SetOwner(other);
  other->SetController(loaded);
  Post(other, scene::EM_CREATE);
  Scene().DispatchMessages();
  EXPECT_EQ(loaded->phase, 1234);
}

TEST_F(SteamTest, Notify89SetsTheDamageAndRenamesTheVentZeroStopsIt) {
  SteamController* steam = MakeVent("_steam_30_10_0_3000", vec3_t(0, 0, 1000), 200.0f);
  auto* particles = new objects::PART_EMITTER(vent);
  vent->Attach(particles);
  MakeVictim("bomj", vec3_t(0, -100, 1000), 10.0f, 7, 2);
  steam->phase = 3000;
  Notify(88, 0);
  EXPECT_STREQ(steam->name, "_steam_30_10_0_3000") << "another notify changes nothing";
  Notify(game::kNotifySteamSwitch, 7);
  EXPECT_STREQ(steam->name, "_steam_30_7_0") << "the period is not in the new name";
  Tick(*steam);
  EXPECT_EQ(TakeEffectJournal(), "bomj damage 133 7 from none katana 0");

  // Switched off while resting: no damage, and the emitters stay as they were.
  steam->phase = 3500;
  Tick(*steam);
  EXPECT_EQ(particles->budget, -1000.0f);
  Notify(game::kNotifySteamSwitch, 0);
  EXPECT_STREQ(steam->name, "_steam_30_0_0");
  const int phase = steam->phase;
  for (int i = 0; i < 20; ++i) Tick(*steam);
  EXPECT_EQ(TakeEffectJournal(), "");
  EXPECT_EQ(particles->budget, -1000.0f);
  EXPECT_EQ(steam->phase, phase) << "an off vent's cycle stands still";
}

TEST_F(SteamTest, PhaseAndPeriodWrittenReadAndWrittenAgainAreTheSame) {
  SteamController written(30, 10, 0, 3000);
  written.phase = -123456;
  scene::SerialStream first;
  written.Serialize(&first);
  ASSERT_EQ(first.Size(), 8);
  SteamController read(25, 5, 0, -1);
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  read.Serialize(&first);
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  EXPECT_EQ(read.phase, -123456);
  EXPECT_EQ(read.period, 3000);
  scene::SerialStream second;
  read.Serialize(&second);
  EXPECT_EQ(second.ToHex(), first.ToHex());
}

// A period near the top of the int range: the start phase (up to twice the period) and
// the growth by one and a half periods would pass 2^31 in 32 bits; they are worked out
// in 64 bits and the phase held to the int range. The sanitizer build checks that no
// int overflows on the way.
TEST_F(SteamTest, APeriodOfTheLargestIntCyclesWithoutOverflow) {
  struct Row {
    int32_t startPhase;
    int32_t phaseAfter;
    const char* reason;
  };
  constexpr int32_t kMax = INT_MAX;
  const Row rows[] = {
      {100, kMax, "-200 grown by 3221225470: held at the top"},
      {INT_MIN + 100, 1073741822, "a saved phase at the bottom: held there, then grown"},
      {kMax, kMax - 300, "blowing at the top"},
  };
  for (const Row& row : rows) {
    SteamController* steam = MakeVent("_steam_30_10_0_2147483647", vec3_t(0, 0, 1000), 200.0f);
    ASSERT_EQ(steam->period, kMax);
    EXPECT_GE(steam->phase, 0) << "the random start is within the int range";
    steam->phase = row.startPhase;
    Tick(*steam);
    EXPECT_EQ(steam->phase, row.phaseAfter) << row.reason;
    Scene().DeleteObjectNow(vent);
  }
  // Every start the generator can give stays within the range.
  for (int seed = 0; seed < 200; ++seed) {
    core::SeedRandom(static_cast<uint32_t>(seed));
    SteamController* steam = MakeVent("_steam_30_10_0_2147483647", vec3_t(0, 0, 1000), 200.0f);
    EXPECT_GE(steam->phase, 0);
    Scene().DeleteObjectNow(vent);
  }
}

TEST_F(SteamTest, ACloneCopiesTheSpreadAndTheDamageOnly) {
  SteamController original(40, 12, 1, 3000);
  std::unique_ptr<scene::ObjectController> copy(original.Clone());
  auto* steam = game::ControllerCast<SteamController>(copy.get());
  ASSERT_NE(steam, nullptr);
  EXPECT_EQ(steam->spreadAngle, 40.0f);
  EXPECT_EQ(steam->damagePerTick, 12.0f);
  EXPECT_EQ(steam->boxShape, 0);
  EXPECT_EQ(steam->period, -1);
  EXPECT_EQ(steam->phase, SteamController::kNotCycling);
}

}  // namespace
