// Explosions: damage falling from power at the centre to nothing at the rim, dragons
// spared, rigid bodies pushed, the scorch through the ground's controller (or none for a
// katana), a ground given by a projectile, the light's fade and the object's end. Fire:
// the burn ticks, the flicker, dying down, what burns and how often.
#include <gtest/gtest.h>

#include <algorithm>

#include "EffectFixture.h"
#include "core/Random.h"
#include "game/Explosion.h"

namespace {

using core::vec3_t;
using game::ExplosionController;
using game::FireController;

// Adds nothing to EffectTest and serves to group these tests. Those that run in the scene share
// one rhythm: AddPoolObject makes a template, CloneAt puts a copy of it in the scene, the next
// frame delivers the copy's EM_CREATE, and later frames bring its timed effects.
class ExplosionTest : public test::EffectTest {};

// The expected amounts follow 150 * (1 - distance / 500), 150 being the power of a blast whose
// power was not set. At 250 that gives 75, and at 499 it gives 0.3. The row at 501 separates two
// tests of reach: its half size of 10 brings it into the search, but its centre decides the
// damage, so it gets none.
TEST_F(ExplosionTest, DamageFallsFromPowerAtTheCentreToNothingPastTheRadius) {
  AddPoolObject("explosion", "_explosion", 500.0f);
  struct Row {
    const char* name;
    vec3_t position;
    float half;
    int objectClass;
  };
  const Row rows[] = {
      {"centre", {0, 0, 100}, 1, 7},        // power itself
      {"half", {250, 0, 100}, 1, 7},        // half the power
      {"rim", {499, 0, 100}, 1, 7},         // nearly nothing
      {"found_past", {501, 0, 100}, 10, 7},  // its sphere reaches in, its centre lies past R
      {"outside", {600, 0, 100}, 1, 7},
      {"dragon", {100, 0, 100}, 1, 5},       // class 5 is never hurt
  };
  for (const Row& row : rows) MakeVictim(row.name, row.position, row.half, row.objectClass);
  // The monster has a real monster controller, so its hit shows in its health and not in the
  // effect journal, which is why the journal below lists three victims and not four.
  scene::GAME_OBJECT* monsterObject = SpawnMonster("monster", vec3_t(0, 100, 100))->owner;
  const int healthBefore = game::ai::MonsterOf(monsterObject)->health;
  Frame(16);
  CloneAt("explosion", vec3_t(0, 0, 100));
  Frame(16);  // EM_CREATE
  Frame(16);  // the damage
  // The whole journal is compared, so this also proves that found_past, outside and dragon
  // received nothing.
  EXPECT_EQ(TakeEffectJournal(),
            "centre damage 131 150 from none katana 0|half damage 131 75 from none katana 0|"
            "rim damage 131 0.3 from none katana 0");
  EXPECT_LT(game::ai::MonsterOf(monsterObject)->health, healthBefore) << "a monster takes it as any other";
  const std::string effects = TakeEffects();
  EXPECT_EQ(effects.find("particles_explosion on floor bone "), 0u)
      << "the ray down found the floor, whose controller places the scorch: " << effects;
  EXPECT_NE(effects.find(" mark 4 at 0,0,0"), std::string::npos) << "100 below: a scorch mark. " << effects;
}

// One frame holds both kinds of blast, over a floor at height 0. The victim at 220 is 70 from the
// ordinary blast and 30 from the katana one, so with a radius of 300 it takes 150 * (1 - 70 / 300)
// = 115 and 150 * (1 - 30 / 300) = 135, in the order the blasts were cloned.
TEST_F(ExplosionTest, TheScorchMarkNeedsTheGroundCloseAndAKatanaLeavesNone) {
  AddPoolObject("explosion", "_explosion", 300.0f);
  AddPoolObject("quiet", "_explosion_katana", 300.0f);
  MakeVictim("near", vec3_t(0, 0, 220), 1);
  Frame(16);
  CloneAt("explosion", vec3_t(0, 0, 150));
  CloneAt("quiet", vec3_t(0, 0, 250));
  Frame(16);
  Frame(16);
  const std::string effects = TakeEffects();
  EXPECT_NE(effects.find("particles_explosion on floor"), std::string::npos) << effects;
  EXPECT_NE(effects.find(" mark 4 at 0,0,0"), std::string::npos) << "the ground 150 below: scorched. " << effects;
  // Entries are joined by a bar, so its absence means a single effect, the one already matched to
  // the ordinary blast.
  EXPECT_EQ(effects.find('|'), std::string::npos) << "the katana blast casts no ray and spawns nothing: " << effects;
  EXPECT_EQ(TakeEffectJournal(),
            "near damage 131 115 from none katana 0|near damage 131 135 from none katana 1")
      << "a katana blast still hurts, and says so in i[8]";
}

// Two blasts reach the two ways of going without a mark. The first is handed a ground whose point
// lies 900 from it, so the particles appear with mark -1. The second has to cast its own ray from
// height 400, which ends at 200 and finds nothing, so it adds no entry at all.
TEST_F(ExplosionTest, AGroundFromAProjectileSkipsTheRayAndFarGroundGetsNoMark) {
  AddPoolObject("explosion", "_explosion", 300.0f);
  scene::GAME_OBJECT* pillar = Scene().FindObjectByName("pillar");
  // The scorch goes through the controller of the ground object, so the pillar is given a plain
  // one to receive it.
  auto* pillarController = new game::Controller(game::ControllerType::Default);
  pillarController->SetOwner(pillar);
  pillar->SetController(pillarController);
  Frame(16);
  scene::GAME_OBJECT* near = CloneAt("explosion", vec3_t(0, 0, 100));
  auto* given = ControllerOf<ExplosionController>(near);
  ASSERT_NE(given, nullptr);
  // The ground has to be set before the next frame, because that frame delivers EM_CREATE and with
  // it the choice between a given ground and a ray.
  given->SetGround(pillar, 7);
  given->groundPoint = vec3_t(900, 0, 100);
  scene::GAME_OBJECT* far = CloneAt("explosion", vec3_t(0, 500, 400));
  Frame(16);
  EXPECT_EQ(TakeEffects(),
            "particles_explosion on pillar bone 0 triangle 7 mark -1 at 900,0,100")
      << "the given ground is scorched without a ray; 900 away it gets no mark; the far "
         "blast's ray of 200 reaches no floor 400 below";
  (void)far;
}

// The two bodies mirror each other at 200 on either side of the blast, with the same size and
// height, so the class is what tells them apart.
TEST_F(ExplosionTest, RigidBodiesArePushedAwayAndUpButADragonsIsNot) {
  AddPoolObject("explosion", "_explosion", 500.0f);
  scene::GAME_OBJECT* crate = MakeVictim("crate", vec3_t(200, 0, 100), 20);
  scene::GAME_OBJECT* dragon = MakeVictim("dragon", vec3_t(-200, 0, 100), 20, 5);
  physics::PhysicsAnimation* crateBody = AddBody(crate);
  physics::PhysicsAnimation* dragonBody = AddBody(dragon);
  Frame(16);
  Frame(16);
  // The centres are read after two quiet frames, so the moves measured below belong to the single
  // frame that follows the cloning.
  const vec3_t crateBefore = crateBody->Body()->GetCentre();
  const vec3_t dragonBefore = dragonBody->Body()->GetCentre();
  CloneAt("explosion", vec3_t(0, 0, 100));
  Frame(16);
  const vec3_t crateMove = crateBody->Body()->GetCentre().Minus(crateBefore);
  EXPECT_GT(crateMove.x, 0.0f);
  EXPECT_GT(crateMove.z, 0.0f) << "half a unit up is added to the push's direction";
  EXPECT_NEAR(crateMove.y, 0.0f, 1e-3f);
  const vec3_t dragonMove = dragonBody->Body()->GetCentre().Minus(dragonBefore);
  // An exact zero also shows that a body left alone stays put here, so the crate's rise above
  // comes from the push and not from the simulation.
  EXPECT_EQ(dragonMove.Len(), 0.0f);
}

// The light must hold its radius until ticksLeft drops below kFadeTicks, and then lose 0.7 a
// millisecond. A frame of 16 ms takes 11.2, so the first step goes from 1000 to 988.8.
TEST_F(ExplosionTest, TheLightFadesOverTheLastSixtyTicksAndTheObjectGoesAfterSeventy) {
  scene::GAME_OBJECT* pool = AddPoolObject("explosion", "_explosion", 50.0f);
  AddLight(pool, 1000.0f);
  Frame(16);
  scene::GAME_OBJECT* blast = CloneAt("explosion", vec3_t(0, 0, 1000));
  // The handle is taken while the blast lives, since the loop must go on asking about it after the
  // object may have been deleted.
  const uint32_t handle = blast->Handle();
  auto* controller = ControllerOf<ExplosionController>(blast);
  auto* light = static_cast<objects::LightSource*>(scene::FirstNodeOfType(blast->GetChild(), scene::kLinkTypeLight));
  ASSERT_NE(light, nullptr);
  int frames = 0;
  float previous = 1000.0f;
  while (IsAlive(blast, handle) && frames < 200) {
    Frame(16);
    ++frames;
    // The controller and the light go with the object, so both pointers may be read only after
    // this check.
    if (!IsAlive(blast, handle)) break;
    const int ticks = controller->ticksLeft;
    if (ticks >= ExplosionController::kFadeTicks) {
      EXPECT_EQ(light->radius, 1000.0f) << ticks;
    } else if (previous > 0.0f) {
      EXPECT_NEAR(light->radius, std::max(0.0f, previous - 0.7f * 16.0f), 1e-2f) << ticks;
    }
    previous = light->radius;
    EXPECT_GE(light->radius, 0.0f);
  }
  EXPECT_FALSE(IsAlive(blast, handle));
  // Created at frame 1, 71 ticks of one a frame from frame 2 (the timer's first is due
  // a frame after it was made), the deletion delivered a frame later.
  EXPECT_GE(frames, 72);
  EXPECT_LE(frames, 74);
}

// Fire

TEST_F(ExplosionTest, AFireBurnsTwentyTwoToThirtyNineTicks) {
  // A fixed seed makes the 400 draws repeatable. They cover 18 possible values, 22 to 39, which is
  // plenty for both ends to turn up.
  core::SeedRandom(7);
  int low = 100;
  int high = 0;
  for (int i = 0; i < 400; ++i) {
    FireController fire;
    low = std::min(low, fire.burnTicks);
    high = std::max(high, fire.burnTicks);
  }
  EXPECT_EQ(low, 22);
  EXPECT_EQ(high, 39);
}

// The flicker has to be measured from the light's own values and not from the last flicker, or 100
// frames would let it drift. The bounds are 90 to 100 percent of the radius of 200, and 6 units
// around x = 10 and z = 30. The 1600 ms run ends well before the shortest burn of 22 ticks, 300 ms
// apart, comes down to the shrinking stage.
TEST_F(ExplosionTest, TheFlickerStaysNearTheLightsOwnRadiusAndPlace) {
  scene::GAME_OBJECT* pool = AddPoolObject("fire", "_fire", 100.0f);
  objects::LightSource* poolLight = AddLight(pool, 200.0f);
  poolLight->localPosition = vec3_t(10, 20, 30);
  Frame(16);
  scene::GAME_OBJECT* fire = CloneAt("fire", vec3_t(0, 0, 1500));
  auto* light = static_cast<objects::LightSource*>(scene::FirstNodeOfType(fire->GetChild(), scene::kLinkTypeLight));
  float lowest = 1e9f;
  float highest = 0.0f;
  for (int i = 0; i < 100; ++i) {
    Frame(16);
    lowest = std::min(lowest, light->radius);
    highest = std::max(highest, light->radius);
    EXPECT_LE(std::abs(light->localPosition.x - 10.0f), 6.0f);
    EXPECT_LE(std::abs(light->localPosition.z - 30.0f), 6.0f);
  }
  EXPECT_GE(lowest, 180.0f);
  EXPECT_LE(highest, 200.0f);
  EXPECT_LT(lowest, 185.0f) << "the flicker uses its range";
  EXPECT_GT(highest, 195.0f);
}

// Starting at 9 ticks brings the test just above the first threshold: full size at 9 and 8,
// shrinking below 8, emitters stopped at 6, gone at 0. Nine ticks of 300 ms take 2700 ms, which
// fits in the 200 frames of 16 ms.
TEST_F(ExplosionTest, AFireShrinksBelowEightStopsItsEmittersAtSixAndGoesAtZero) {
  scene::GAME_OBJECT* pool = AddPoolObject("fire", "_fire", 100.0f);
  AddLight(pool, 300.0f);  // the flicker's ticks shrink it
  auto* emitter = new objects::PART_EMITTER(pool);
  pool->Attach(emitter);
  Frame(16);
  scene::GAME_OBJECT* fire = CloneAt("fire", vec3_t(0, 0, 1500));
  const uint32_t handle = fire->Handle();
  auto* controller = ControllerOf<FireController>(fire);
  auto* copy = static_cast<objects::PART_EMITTER*>(
      scene::FirstNodeOfType(fire->GetChild(), scene::kLinkTypeParticleEmitter));
  ASSERT_NE(copy, nullptr);
  controller->burnTicks = 9;
  Frame(16);
  bool sawShrink = false;
  for (int i = 0; i < 200 && IsAlive(fire, handle); ++i) {
    // The radius is taken before the frame, so the step below compares two neighbouring frames. A
    // shrink multiplies by 0.92, as from 100 to 92. Not each frame has to shrink it, so frames
    // without a change are passed over.
    const float radius = game::BoneRadius(*fire);
    Frame(16);
    if (!IsAlive(fire, handle)) break;
    if (controller->burnTicks >= 8) {
      EXPECT_EQ(game::BoneRadius(*fire), 100.0f);
    }
    if (controller->burnTicks < 8 && game::BoneRadius(*fire) < radius) {
      sawShrink = true;
      EXPECT_NEAR(game::BoneRadius(*fire), radius * 0.92f, 1e-3f);
    }
    if (controller->burnTicks > 6) {
      EXPECT_GT(copy->budget, -100.0f);
    }
    if (controller->burnTicks == 6) {
      EXPECT_LE(copy->budget, -100.0f) << "stopped";
    }
  }
  EXPECT_TRUE(sawShrink);
  EXPECT_FALSE(IsAlive(fire, handle)) << "gone once the ticks reached 0";
}

// The carrier's fire sits at height 180, 80 from the carrier's centre, so the carrier is hurt for
// carrying it and not for being found nearby. The campfire finds its victim 20 away and leaves the
// one 200 away alone.
TEST_F(ExplosionTest, AFireBurnsWhatIsNearAndTheMonsterItRidesEveryThreeHundredMs) {
  AddPoolObject("fire", "_fire", 100.0f);
  AddPoolObject("campfire", "_fire_persistent", 100.0f);
  scene::GAME_OBJECT* carrier = MakeVictim("carrier", vec3_t(0, 0, 100), 1, 7, 2);
  MakeVictim("beside", vec3_t(1500, 0, 1520), 1);
  MakeVictim("far", vec3_t(1500, 0, 1700), 1);
  Frame(16);
  scene::GAME_OBJECT* riding = Scene().CloneObject("fire", 0);
  ASSERT_NE(riding, nullptr);
  carrier->Attach(riding);
  // 80 above the carrier's centre: outside the query's 30, inside the fire's 100.
  (void)riding->SetBonePosition(0, vec3_t(0, 0, 80));
  scene::GAME_OBJECT* campfire = CloneAt("campfire", vec3_t(1500, 0, 1500));
  auto* persistent = ControllerOf<FireController>(campfire);
  persistent->burnTicks = 2;
  for (int i = 0; i < 63; ++i) Frame(16);  // ticks due 300, 600 and 900 ms after creation
  // The lines are copied first, because the failure messages call TakeEffectJournal while the
  // counts are still being made.
  std::vector<std::string> lines = test::effectJournal;
  auto count = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
  EXPECT_EQ(count("carrier damage 132 5 from none katana 0"), 3) << TakeEffectJournal();
  EXPECT_EQ(count("beside damage 132 5 from none katana 0"), 3) << TakeEffectJournal();
  EXPECT_EQ(lines.size(), 6u) << TakeEffectJournal();
  EXPECT_EQ(persistent->burnTicks, 2) << "a persistent fire never dies down";
}

// The fire hangs 500 above its carrier, at 1500, exactly where the 120 victims are. The list stops
// at 100, so v100 to v119 go unhurt, and the carrier is added after it as entry 101.
TEST_F(ExplosionTest, AHundredListedObjectsBurnAndTheCarrierAfterThem) {
  AddPoolObject("fire", "_fire_persistent", 1000.0f);
  scene::GAME_OBJECT* carrier = MakeVictim("carrier", vec3_t(0, 0, 1000), 1, 7, 2);
  for (int i = 0; i < 120; ++i) MakeVictim(("v" + std::to_string(i)).c_str(), vec3_t(0, 0, 1500), 1);
  Frame(16);
  scene::GAME_OBJECT* fire = Scene().CloneObject("fire", 0);
  carrier->Attach(fire);
  (void)fire->SetBonePosition(0, vec3_t(0, 0, 500));
  // 25 frames make 400 ms, enough for the tick at 300 and too few for the one at 600, so one round
  // of burning is counted.
  for (int i = 0; i < 25; ++i) Frame(16);
  ASSERT_EQ(test::effectJournal.size(), 101u);
  EXPECT_EQ(test::effectJournal[0], "v0 damage 132 5 from none katana 0");
  EXPECT_EQ(test::effectJournal[99], "v99 damage 132 5 from none katana 0");
  EXPECT_EQ(test::effectJournal[100], "carrier damage 132 5 from none katana 0") << "never a 101st entry in the list";
}

}  // namespace
