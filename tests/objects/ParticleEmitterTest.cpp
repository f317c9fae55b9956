// The particle emitter: its pool, emission budget, the order of its random draws,
// motion, the CPU side of its drawing, its element and its clone. A seeded generator
// makes every draw known.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/Random.h"
#include "objects/ParticleEmitter.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/NodeFixture.h"

namespace {

using core::vec3_t;
using objects::PART_EMITTER;
using objects::ParticleState;

class ParticleEmitterTest : public test::NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    // Every test starts from the same seed, so its draws do not depend on which tests ran before
    // it.
    core::SeedRandom(1);
    object = std::make_unique<scene::GAME_OBJECT>();
    ASSERT_TRUE(object->MakeBones(2));
    // Bone 1 hangs from bone 0, so moving or turning bone 0 carries it along; the world mode test
    // relies on this.
    object->bones[1].parentIndex = 0;
    object->UpdateBones(1);
  }
  // An emitter on the object, with a pool of n, a lifetime and a rate.
  PART_EMITTER& MakeEmitter(int n, int lifetimeMs, float rate) {
    // The emitter is attached to the fixture's object and handed out as a reference. The tests do
    // not delete it.
    auto* emitter = new PART_EMITTER(object.get());
    object->Attach(emitter);
    emitter->lifetimeMs = lifetimeMs;
    emitter->particlesPerSecond = rate;
    // Size and alpha start at 1 because a particle of size 0 counts as dead when drawn and is not
    // moved.
    emitter->initialState.size = 1.0f;
    emitter->initialState.a = 1.0f;
    emitter->Resize(n);
    return *emitter;
  }
  static int LiveCount(const PART_EMITTER& emitter) {
    int live = 0;
    // Life is judged by the clock here, and a particle is still alive at its exact death time.
    // Blended drawing judges by size instead, so the two counts can differ.
    for (int i = 0; i < emitter.Count(); ++i) live += emitter.Particles()[i].deathTime >= emitter.currentMs;
    return live;
  }
  std::unique_ptr<PART_EMITTER> Read(const std::string& text) {
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse(text)) << document.ErrorText();
    auto emitter = std::make_unique<PART_EMITTER>();
    EXPECT_TRUE(emitter->LoadXml(*document.Root()));
    return emitter;
  }

  std::unique_ptr<scene::GAME_OBJECT> object;
};

// A refused size must leave the count, the vertex buffer and its contents as they were, so the
// checks below run on the old pool in those cases.
TEST_F(ParticleEmitterTest, PoolSizesAreTakenOnlyWithinTheLimit) {
  struct Case {
    int first;
    int second;
    int expected;
    bool isLogged;
    const char* reason;
  } cases[] = {
      {0, 0, 0, false, "an empty pool stays empty"},
      {5, 16384, 16384, false, "the largest pool: its last index, 65535, still fits 16 bits"},
      {5, 16385, 5, true, "one past the largest leaves the pool as it was"},
      {5, -1, 5, true, "a negative count never allocates"},
      {5, 5, 5, false, "the same size keeps the pool"},
  };
  for (const Case& c : cases) {
    PART_EMITTER emitter;
    emitter.Resize(c.first);
    // The log is measured after the first Resize, so just the second can account for a new line.
    const size_t logBefore = LogText().size();
    emitter.Resize(c.second);
    EXPECT_EQ(emitter.Count(), c.expected) << c.reason;
    // A particle takes 192 bytes, 48 for each of its four vertices. The largest pool has 4 x 16384
    // = 65536 vertices, numbered up to 65535.
    EXPECT_EQ(emitter.Record().vertexBuffer.size, c.expected * 192) << c.reason;
    EXPECT_EQ(LogText().size() > logBefore, c.isLogged) << c.reason;
    if (c.expected > 0) {
      // The last particle's block is checked, because a setup loop that stopped short would leave
      // that one unfilled.
      const objects::ParticleVertex* block = emitter.Vertices() + 4 * (c.expected - 1);
      EXPECT_EQ(block[2].texCoord[0], 1.0f) << c.reason;
      EXPECT_EQ(block[2].texCoord[1], 1.0f) << c.reason;
      EXPECT_EQ(block[1].corner[1], 0.0f) << "angle 0: the second corner is (0, -1); " << c.reason;
      EXPECT_EQ(block[1].corner[2], -1.0f) << c.reason;
    }
  }
  EXPECT_NE(LogText().find("particle_count -1 refused"), std::string::npos);
}

// Emission of rate 10 / s at 50 ms frames, and what SetNeedPart does to it.
TEST_F(ParticleEmitterTest, BudgetCarriesFractionsAndSetNeedPartStopsBurstsAndResumes) {
  // A 50 ms frame adds 10 x 0.05 = 0.5 to the budget; its whole part is emitted and the fraction
  // stays. With -50 the sum is -49.5: the whole part, -49, gives no births but is still taken off,
  // leaving -0.5. The next frame brings that to 0 and the one after to 0.5, so nothing is born in
  // either. Below -100 the budget is left alone and emission stays off until it is set again.
  struct Step {
    int needPart;  // applied before the update; 1 = leave the budget alone
    uint32_t timeMs;
    int expectedLive;
    const char* reason;
  } steps[] = {
      {1, 1000, 10, "the first update emits one second's worth, trunc(rate)"},
      {1, 1050, 10, "0.5 of a particle: nothing born, half carried"},
      {1, 1100, 11, "the carried half completes one"},
      {1, 1150, 11, "every other frame"},
      {1, 1200, 12, ""},
      {-1000, 1250, 12, "below -100: no emission, the living go on"},
      {1, 1300, 12, "the budget stays below -100"},
      {0, 1350, 12, "0 resumes: 0.5 carried"},
      {1, 1400, 13, "and the next frame gives one"},
      {-50, 1450, 13, "a budget between -100 and -1 emits nothing (the count is negative)"},
      {1, 1500, 13, "the kept fraction, -0.5, and the new half make 0: nothing born"},
      {1, 1550, 13, ""},
  };
  // A lifetime of 100 seconds outlasts the steps and 64 slots are more than the 13 births, so the
  // live count is the number born so far.
  PART_EMITTER& emitter = MakeEmitter(64, 100000, 10.0f);
  for (const Step& step : steps) {
    // Calling SetNeedPart sets the budget, so a step that wants to see the carried fraction must
    // not call it at all. The value 1 can mark such steps because none of them asks for a burst of
    // one.
    if (step.needPart != 1) emitter.SetNeedPart(step.needPart);
    emitter.Update(step.timeMs);
    EXPECT_EQ(LiveCount(emitter), step.expectedLive) << "at " << step.timeMs << ": " << step.reason;
  }
}

TEST_F(ParticleEmitterTest, ABurstOnRateZeroEmitsOnceAndOnlyIntoExpiredSlots) {
  PART_EMITTER& emitter = MakeEmitter(8, 100000, 0.0f);
  emitter.Update(1000);
  EXPECT_EQ(LiveCount(emitter), 0) << "rate 0 emits nothing, even on the first update";
  emitter.SetNeedPart(5);
  emitter.Update(1050);
  EXPECT_EQ(LiveCount(emitter), 5);
  emitter.Update(1100);
  EXPECT_EQ(LiveCount(emitter), 5) << "a burst is one-time";
  emitter.SetNeedPart(10);
  emitter.Update(1150);
  // Five of the eight slots are still alive, so three of the ten asked for are born. A living
  // particle is not cut short to make room.
  EXPECT_EQ(LiveCount(emitter), 8) << "fewer than asked when fewer slots are expired";
  // The seven births without a slot are dropped. Were they kept in the budget, they would come out
  // later, as soon as slots expired.
  EXPECT_EQ(emitter.budget, 0.0f) << "emission that finds no slot is lost";
}

TEST_F(ParticleEmitterTest, BirthsAreSpreadOverTheFrameAndAFrameIsCutToTheLifetime) {
  // The pool is as large as the burst, so each slot holds one birth and the slot number gives the
  // birth order.
  PART_EMITTER& emitter = MakeEmitter(4, 300, 0.0f);
  emitter.initialState.dx = 1.0f;  // 1 unit per ms: x tells the age
  emitter.initialState.size = 0.0f;
  emitter.initialState.dsize = 0.0f;
  object->UpdateBones(1);
  emitter.Update(1000);
  emitter.SetNeedPart(4);
  emitter.Update(1000 + 5000);  // 5000 ms is cut to the 300 of the lifetime
  // The 300 ms step is split among four births, so their ages are 300, 225, 150 and 75. Without
  // the spread all four would start at the same moment and move as one clump.
  const float expectedX[4] = {300, 225, 150, 75};  // trunc(e x dt / E) for e = 4 .. 1
  for (int i = 0; i < 4; ++i) {
    const ParticleState& p = emitter.Particles()[i];
    EXPECT_FLOAT_EQ(p.x, 0.0f) << "size 0: Move stops before the position, particle " << i;
    // A particle dies one lifetime after its own birth, not after the frame. The first, born 300
    // ms before 6000, dies at 6000; the last, born 75 ms before, dies at 6225.
    EXPECT_EQ(p.deathTime, 6000u - static_cast<uint32_t>(expectedX[i]) + 300u) << "particle " << i;
  }
  emitter.initialState.size = 1.0f;
  // Three of the four particles die after 6000, so without Reset they would still hold their slots
  // when the clock gets there again. It also lets the time go back to 1000.
  emitter.Reset();
  emitter.Update(1000);  // the first update after Reset emits trunc(rate) = 0
  emitter.SetNeedPart(4);
  emitter.Update(1000 + 5000);
  // With size 1 and a speed of 1 per ms, x equals the age, so the same table now checks that each
  // particle was moved by its own age and not by the full 300.
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(emitter.Particles()[i].x, expectedX[i]) << "particle " << i;
}

// Respawn draws x, y, z, dx, dy, dz, r, g, b, a, dr, dg, db, one unused, rotation and
// rotation_speed; da, size and dsize are not varied.
TEST_F(ParticleEmitterTest, RespawnDrawsItsFactorsInTheirOrder) {
  PART_EMITTER& emitter = MakeEmitter(1, 500, 0.0f);
  // Local mode leaves out the bone transform, so the fields hold the drawn values themselves.
  emitter.emitterType = objects::kEmitterLocal;
  // Every field its own initial value and spread, so a draw taken by the wrong field shows.
  constexpr float ParticleState::*kFields[] = {
      &ParticleState::x,  &ParticleState::y,  &ParticleState::z,     &ParticleState::r,
      &ParticleState::g,  &ParticleState::b,  &ParticleState::a,     &ParticleState::size,
      &ParticleState::dr, &ParticleState::dg, &ParticleState::db,    &ParticleState::da,
      &ParticleState::dx, &ParticleState::dy, &ParticleState::dz,    &ParticleState::dsize,
      &ParticleState::rotation, &ParticleState::rotationSpeed,
  };
  // The initial values run from 1 to 18 and the spreads from 100 to 1800. A field that used
  // another's value or spread would be off by far more than rounding.
  float value = 1.0f;
  for (float ParticleState::*field : kFields) {
    emitter.initialState.*field = value;
    emitter.variations.*field = 100.0f * value;
    value += 1.0f;
  }
  // Update normally measures this scale from the bone; it is set by hand because Respawn is called
  // directly.
  emitter.sizeScale = 2.0f;
  // The death time is this clock plus the lifetime of 500, so 540 below.
  emitter.currentMs = 40;

  // The same seed is used twice: once to note the 16 factors, and once more so that Respawn meets
  // the same numbers. The second seeding has to come right before Respawn, as one draw in between
  // would shift them all.
  core::SeedRandom(77);
  float factors[16];
  // A draw of 0 gives -1 and a draw of 16383 gives 0, so a factor moves a field to either side of
  // its initial value.
  for (float& factor : factors) factor = static_cast<float>(core::Random() - 16383) / 16383.0f;
  core::SeedRandom(77);
  emitter.Respawn(0);

  const ParticleState& p = emitter.Particles()[0];
  const ParticleState& init = emitter.initialState;
  const ParticleState& var = emitter.variations;
  // factors[13] appears in no row: that draw is taken and thrown away. Leaving it out of Respawn
  // would hand it to rotation and change the effect of any given seed. Size is 8 x 2 = 16, and its
  // spread of 800 must leave no trace.
  struct Field {
    float actual;
    float expected;
    const char* name;
  } fields[] = {
      {p.x, init.x + factors[0] * var.x, "x"},
      {p.y, init.y + factors[1] * var.y, "y"},
      {p.z, init.z + factors[2] * var.z, "z"},
      {p.dx, init.dx + factors[3] * var.dx, "dx"},
      {p.dy, init.dy + factors[4] * var.dy, "dy"},
      {p.dz, init.dz + factors[5] * var.dz, "dz"},
      {p.r, init.r + factors[6] * var.r, "r"},
      {p.g, init.g + factors[7] * var.g, "g"},
      {p.b, init.b + factors[8] * var.b, "b"},
      {p.a, init.a + factors[9] * var.a, "a"},
      {p.dr, init.dr + factors[10] * var.dr, "dr"},
      {p.dg, init.dg + factors[11] * var.dg, "dg"},
      {p.db, init.db + factors[12] * var.db, "db"},
      {p.rotation, init.rotation + factors[14] * var.rotation, "rotation, after one unused draw"},
      {p.rotationSpeed, init.rotationSpeed + factors[15] * var.rotationSpeed, "rotation_speed"},
      {p.da, init.da, "da is not varied"},
      {p.size, init.size * 2.0f, "size is scaled, not varied"},
      {p.dsize, init.dsize * 2.0f, "dsize is scaled, not varied"},
  };
  for (const Field& field : fields) EXPECT_FLOAT_EQ(field.actual, field.expected) << field.name;
  EXPECT_EQ(p.deathTime, 540u);
  // Respawn also turns the corners to the drawn rotation, so a particle has the right angle before
  // its first move.
  const float c = std::cos(p.rotation);
  const float s = std::sin(p.rotation);
  EXPECT_FLOAT_EQ(emitter.Vertices()[3].corner[1], -s) << "corner 3 is (-s, c)";
  EXPECT_FLOAT_EQ(emitter.Vertices()[3].corner[2], c);
}

TEST_F(ParticleEmitterTest, WorldModeBirthsFollowTheOwnerBoneAndABadBoneTakesBoneZero) {
  ASSERT_TRUE(object->SetBonePosition(0, vec3_t(100, 0, 0)));
  ASSERT_TRUE(object->SetBoneRotation(0, vec3_t(0, 0, 90)));
  ASSERT_TRUE(object->SetBonePosition(1, vec3_t(0, 50, 0)));
  // Respawn reads the bones' world matrices, which follow the setters above once this call has
  // run.
  object->UpdateBones(1);
  struct Case {
    int ownerBone;
    int type;
    vec3_t position;
    vec3_t velocity;
    const char* reason;
  } cases[] = {
      {0, 0, {100, 1, 0}, {0, 1, 0}, "bone 0 turned 90 degrees about z, at x 100"},
      {1, 0, {50, 1, 0}, {0, 1, 0}, "bone 1 sits 50 along bone 0's y, which points to -x"},
      {7, 0, {100, 1, 0}, {0, 1, 0}, "a bone the object lacks: bone 0"},
      {-3, 0, {100, 1, 0}, {0, 1, 0}, "a negative bone id: bone 0"},
      {1, objects::kEmitterLocal, {1, 0, 0}, {1, 0, 0}, "local mode: no transform"},
  };
  for (const Case& c : cases) {
    PART_EMITTER& emitter = MakeEmitter(1, 500, 0.0f);
    emitter.ownerBoneId = c.ownerBone;
    emitter.emitterType = c.type;
    // Position and velocity get the same local value of 1 along x, so the results show the
    // difference: the position is turned and shifted to (100, 1), the velocity is turned to (0, 1)
    // without the shift.
    emitter.initialState.x = 1.0f;
    emitter.initialState.dx = 1.0f;
    emitter.Respawn(0);
    const ParticleState& p = emitter.Particles()[0];
    // The tolerance is needed because a 90 degree turn in floats leaves a cosine that is not quite
    // 0.
    EXPECT_NEAR(p.x, c.position.x, 1e-4f) << c.reason;
    EXPECT_NEAR(p.y, c.position.y, 1e-4f) << c.reason;
    EXPECT_NEAR(p.dx, c.velocity.x, 1e-5f) << c.reason;
    EXPECT_NEAR(p.dy, c.velocity.y, 1e-5f) << c.reason;
  }
}

TEST_F(ParticleEmitterTest, UpdateMeasuresTheBoneScaleAndSkipsHiddenOrTimeZero) {
  ASSERT_TRUE(object->SetBoneScale(0, vec3_t(3, 3, 3)));
  object->UpdateBones(1);
  PART_EMITTER& emitter = MakeEmitter(4, 500, 100.0f);
  // The rate is 100, so a first update would fill all four slots; a scale still at 0 shows that
  // the call left before it got to the bone.
  emitter.Update(0);
  EXPECT_EQ(emitter.sizeScale, 0.0f) << "time 0 does nothing";
  emitter.SetVisible(0);
  emitter.Update(10);
  EXPECT_EQ(emitter.lastUpdateMs, 0u) << "a hidden emitter does nothing";
  EXPECT_EQ(emitter.Particles()[0].size, 0.0f);
  emitter.SetVisible(1);
  // The two skipped calls must not have used up the first update, so this one still gives its
  // initial births, and the size of 1 becomes 3 by the bone's scale.
  emitter.Update(10);
  EXPECT_FLOAT_EQ(emitter.sizeScale, 3.0f);
  EXPECT_FLOAT_EQ(emitter.Particles()[0].size, 3.0f) << "size scaled by the bone";
}

TEST_F(ParticleEmitterTest, MoveShrinksToInvisibleAndStretchesAlongTheMotion) {
  PART_EMITTER& emitter = MakeEmitter(2, 500, 0.0f);
  emitter.gravity = vec3_t(0, 0, -0.5f);
  // Both this reference and q further down point into the pool. They hold because nothing resizes
  // it in this test.
  ParticleState& p = emitter.Particles()[0];
  p = ParticleState{};
  p.size = 1.0f, p.dsize = -0.1f, p.a = 1.0f, p.da = -0.01f, p.dx = 2.0f;
  // Over 4 ms the size goes to 1 - 0.4 and alpha to 1 - 0.04, and x moves by 2 x 4. Gravity then
  // gives dz -0.5 x 4 = -2, which starts to count in the next step; that is why z is still 0.
  emitter.Move(0, 4.0f);
  EXPECT_FLOAT_EQ(p.size, 0.6f);
  EXPECT_FLOAT_EQ(p.a, 0.96f);
  EXPECT_FLOAT_EQ(p.x, 8.0f);
  EXPECT_FLOAT_EQ(p.z, 0.0f) << "the displacement is taken before gravity";
  EXPECT_FLOAT_EQ(p.dz, -2.0f);
  // The size would be 0.6 - 1.0, below zero, and is held at 0. Fading alone would leave alpha at
  // 0.86, so the 0 comes from the shrinking. The move ends there, before x could grow by 20.
  emitter.Move(0, 10.0f);
  EXPECT_EQ(p.size, 0.0f);
  EXPECT_EQ(p.a, 0.0f) << "shrunk to nothing: invisible";
  EXPECT_FLOAT_EQ(p.x, 8.0f) << "and left where it was";

  // Stretched, with no target (identity projection): moving 3 along x gives n = (1, 0),
  // (a, b) = n turned +45 degrees, k = 3.
  emitter.emitterType = objects::kEmitterStretched;
  ParticleState& q = emitter.Particles()[1];
  q = ParticleState{};
  q.size = 1.0f, q.dx = 1.0f;
  emitter.Move(1, 3.0f);
  const float h = std::sqrt(0.5f);
  // Here h is the sine and cosine of 45 degrees. The stretch of 3 is in the second coordinate of
  // every corner, while the first keeps its unstretched h.
  const float expected[4][2] = {{h, 3 * h}, {h, -3 * h}, {-h, -3 * h}, {-h, 3 * h}};
  // Particle 1 owns the vertices 4 to 7, so the corner index starts at 4.
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(emitter.Vertices()[4 + c].corner[1], expected[c][0], 1e-6f) << "corner " << c;
    EXPECT_NEAR(emitter.Vertices()[4 + c].corner[2], expected[c][1], 1e-6f) << "corner " << c;
  }
  q.dx = 100.0f;
  // A move of 100 units in one step would stretch the quad a hundredfold; with the limit of 8 its
  // second coordinate is 8 x 0.707, about 5.66.
  emitter.Move(1, 1.0f);
  EXPECT_NEAR(emitter.Vertices()[4].corner[2], 8 * h, 1e-5f) << "the stretch stops at 8";
}

TEST_F(ParticleEmitterTest, BlendedDrawSortsTheLivingFarthestFirstAndSkipsTheDead) {
  PART_EMITTER& emitter = MakeEmitter(6, 500, 0.0f);
  // The array order is neither rising nor falling, and the dead ones are mixed in, so both the
  // sorting and the skipping have work to do.
  const float xs[6] = {5, 50, 20, 80, 10, 30};
  const float sizes[6] = {1, 0, 1, 1, 0, 1};  // 1 and 4 are dead
  for (int i = 0; i < 6; ++i) {
    ParticleState& p = emitter.Particles()[i];
    p = ParticleState{};
    p.x = xs[i], p.size = sizes[i], p.a = i == 5 ? -0.5f : 1.0f;
  }
  core::Matrix4x4 view;
  // The view shifts x by -10, so the living stand at 70, 20, 10 and -5. The last has distance 5
  // and is drawn last, although its x is the smallest: the order goes by distance, not by the
  // signed coordinate.
  view.m[12] = -10.0f;  // the eye at x = 10
  EXPECT_EQ(emitter.BuildVertices(view), 4);
  EXPECT_EQ(emitter.Record().particleCount, 4);
  EXPECT_EQ(emitter.Record().flags, 0) << "blended";
  const uint16_t expectedOrder[4] = {3, 5, 2, 0};  // distances 70, 20, 10, 5
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 4; ++c) {
      // The vertices stay in their pool slots and just the index quads are ordered. So quad k
      // names the four vertices of the particle that is k-th from the back.
      EXPECT_EQ(emitter.IndexQuads()[4 * k + c], 4 * expectedOrder[k] + c) << "quad " << k << " corner " << c;
    }
  }
  const objects::ParticleVertex* block = emitter.Vertices() + 4 * 3;
  for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(block[c].position[0], 70.0f) << "in view space, every corner";
  // Particle 5 has an alpha of -0.5 but a size of 1, so it still counts among the four and takes
  // its place in the order; it is drawn with size 0 instead of being left out.
  const objects::ParticleVertex* faded = emitter.Vertices() + 4 * 5;
  EXPECT_EQ(faded[2].colour[3], 0.0f) << "alpha below 0 draws as 0";
  EXPECT_EQ(faded[2].corner[0], 0.0f) << "and its size 0";

  // Adding colours gives the same picture in any order, so this mode needs neither the sort nor
  // the filter, and the dead ones go along with size 0.
  emitter.emitterType = objects::kEmitterAdditive;
  EXPECT_EQ(emitter.BuildVertices(view), 6) << "additive draws the whole pool";
  EXPECT_EQ(emitter.Record().flags, render::kEmitterAdditive);
  EXPECT_FLOAT_EQ(emitter.Vertices()[4 * 3 + 1].position[0], 80.0f) << "positions as stored";
}

TEST_F(ParticleEmitterTest, AFullPoolIsDrawnFarthestFirstWithEveryLivingParticleOnce) {
  // At the largest pool the vertex numbers use the full 16 bits, so an index that overflowed would
  // show here and not in the small pools above.
  PART_EMITTER& emitter = MakeEmitter(objects::kMaxParticles, 500, 0.0f);
  for (int i = 0; i < emitter.Count(); ++i) {
    ParticleState& p = emitter.Particles()[i];
    p = ParticleState{};
    // Every seventh dead, and runs of equal distances (positions repeat every 1000).
    p.size = i % 7 == 0 ? 0.0f : 1.0f;
    p.x = static_cast<float>(core::Random() % 1000);
    p.y = static_cast<float>((i % 1000) * 3 % 997);
    p.z = i % 1000 == 5 ? 0.0f : static_cast<float>(i % 1000);
  }
  // The dead are the multiples of 7 from 0 on, so the division rounds up: (16384 + 6) / 7 = 2341
  // dead and 14043 living.
  const int living = emitter.Count() - (emitter.Count() + 6) / 7;
  ASSERT_EQ(emitter.BuildVertices(core::Matrix4x4()), living);
  std::vector<int> seen(static_cast<size_t>(emitter.Count()), 0);
  float previous = 1e30f;
  for (int k = 0; k < living; ++k) {
    // A quad's first index is four times the particle's slot, so dividing by 4 gives the slot
    // back; the next check confirms that the quad's last corner belongs to the same particle.
    const int i = emitter.IndexQuads()[4 * k] / 4;
    ASSERT_EQ(emitter.IndexQuads()[4 * k + 3], 4 * i + 3);
    ASSERT_NE(emitter.Particles()[i].size, 0.0f) << "quad " << k;
    ++seen[static_cast<size_t>(i)];
    // BuildVertices leaves the distance it sorted by in the particle, so the order can be checked
    // without working it out again.
    const float distance = emitter.Particles()[i].distance;
    // Equal distances may stand in any order, so this allows a tie. It is fatal, as one sorting
    // error could otherwise fail thousands of times.
    ASSERT_LE(distance, previous) << "quad " << k;
    previous = distance;
  }
  // Falling distances alone would also hold if one particle were drawn twice and another left out;
  // counting each slot rules that out.
  for (int i = 0; i < emitter.Count(); ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], i % 7 == 0 ? 0 : 1) << i;
}

TEST_F(ParticleEmitterTest, ElementRoundTripsAndAnEmitterWithoutCountIsEmpty) {
  // The text is already in the form SaveXML writes, with eight decimals and its attribute order,
  // so input and output can be compared directly. The rotation of 3.14159274 is the float nearest
  // to pi and survives the trip digit for digit.
  const std::string text =
      "<particle_emitter parent_bone_id=\"1\" texture=\"dot\" grav_x=\"0.00000000\" grav_y=\"0.00000000\" "
      "grav_z=\"-0.00100000\" lifetime=\"1500\" emitter_type=\"3\" particle_count=\"64\" "
      "particle_per_second=\"40.00000000\" >\n\r"
      "<initial_state x=\"0.00000000\" y=\"0.00000000\" z=\"10.00000000\" dx=\"0.00000000\" dy=\"0.00000000\" "
      "dz=\"0.05000000\" r=\"1.00000000\" g=\"0.50000000\" b=\"0.25000000\" a=\"1.00000000\" dr=\"0.00000000\" "
      "dg=\"0.00000000\" db=\"0.00000000\" da=\"-0.00100000\" size=\"4.00000000\" dsize=\"0.01000000\" "
      "rotation=\"0.00000000\" rotation_speed=\"0.00200000\" />\n\r"
      "<variations x=\"2.00000000\" y=\"2.00000000\" z=\"0.00000000\" dx=\"0.01000000\" dy=\"0.01000000\" "
      "dz=\"0.00000000\" r=\"0.00000000\" g=\"0.00000000\" b=\"0.00000000\" a=\"0.00000000\" dr=\"0.00000000\" "
      "dg=\"0.00000000\" db=\"0.00000000\" da=\"0.00000000\" size=\"0.00000000\" dsize=\"0.00000000\" "
      "rotation=\"3.14159274\" rotation_speed=\"0.00000000\" />\n\r"
      "</particle_emitter>\n\r";
  const auto emitter = Read(text);
  EXPECT_EQ(emitter->Count(), 64);
  EXPECT_EQ(emitter->ownerBoneId, 1);
  EXPECT_EQ(emitter->lifetimeMs, 1500);
  EXPECT_FLOAT_EQ(emitter->initialState.dz, 0.05f);
  EXPECT_EQ(emitter->SaveXML(), text);
  EXPECT_EQ(emitter->GetType(), 2);

  // Without a particle_count the pool gets no slots, though the rate still asks for particles. The
  // update and the drawing below must cope with having none to write to.
  const auto empty = Read("<particle_emitter texture=\"dot\"><initial_state size=\"x\"/></particle_emitter>");
  EXPECT_EQ(empty->Count(), 0);
  EXPECT_EQ(empty->particlesPerSecond, 100.0f) << "a missing attribute keeps the constructor's rate";
  EXPECT_NE(empty->SaveXML().find("particle_count=\"0\""), std::string::npos);
  empty->Update(100);
  EXPECT_EQ(empty->BuildVertices(core::Matrix4x4()), 0) << "nothing to update or draw";
}

TEST_F(ParticleEmitterTest, ACloneCopiesTheSettingsWithANewEmptyPool) {
  PART_EMITTER& emitter = MakeEmitter(16, 700, 25.0f);
  emitter.ownerBoneId = 1;
  emitter.emitterType = objects::kEmitterAdditive;
  emitter.gravity = vec3_t(0, 0, -1);
  emitter.variations.x = 3.0f;
  emitter.textureName = "spark";
  // The first update asks for trunc(25) births and has 16 slots, so the whole pool is in use when
  // the clone is made. An empty pool in the clone is then a real result and not a leftover of an
  // idle original.
  emitter.Update(1000);
  // The budget is set after the update, because the update would have spent it; the clone must
  // carry these 2 pending births.
  emitter.SetNeedPart(2);
  ASSERT_GT(LiveCount(emitter), 0);
  std::unique_ptr<scene::LINK> clone(emitter.Clone());
  auto& copy = static_cast<PART_EMITTER&>(*clone);
  EXPECT_EQ(copy.parent, nullptr);
  EXPECT_EQ(copy.Count(), 16);
  // The sizes match but the storage must not be shared, or two emitters would write and free the
  // same particles.
  EXPECT_NE(copy.Particles(), emitter.Particles());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(copy.Particles()[i].size, 0.0f) << "the clone's pool is empty";
  EXPECT_EQ(copy.Record().vertexBuffer.size, 16 * 192);
  EXPECT_EQ(copy.ownerBoneId, 1);
  // The clock is carried over along with the settings, although the particles are not.
  EXPECT_EQ(copy.lastUpdateMs, 1000u);
  EXPECT_EQ(copy.budget, 2.0f);
  EXPECT_EQ(copy.particlesPerSecond, 25.0f);
  EXPECT_EQ(copy.lifetimeMs, 700);
  EXPECT_EQ(copy.emitterType, objects::kEmitterAdditive);
  EXPECT_EQ(copy.gravity.z, -1.0f);
  EXPECT_EQ(copy.variations.x, 3.0f);
  // Equal text covers the settings not compared one by one above, such as the texture name and the
  // initial state.
  EXPECT_EQ(copy.SaveXML(), emitter.SaveXML());
}

}  // namespace
