// The player's body in a fresh world over box geometry: standing, jumping, landing,
// sliding along a wall, crouching under a low ceiling, ladders, noclip, and the two
// limits every collision keeps (no reversal, no speed-up).
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "core/Console.h"
#include "core/ConsoleVars.h"

namespace {

using core::vec3_t;
using physics::PlayerBody;

// Drives one player body over box geometry, either through whole world steps with Step() or by
// placing it with Place() and calling CollideWorld() alone to see a single collision. Speed is
// nowhere set directly: it is the difference between the point's position and its previous
// position. Tests that collide by hand run a world step first. The noclip console variable is
// shared with other tests and is put back by the test that sets it.
constexpr float kTolerance = 1e-3f;
constexpr float kGravityStep = 24.0f * physics::kVerletStepSquared;  // 1.7496

class PlayerBodyTest : public test::PhysicsTest {
 protected:
  // Steps the world n times.
  void Step(int n = 1) {
    // ASSERT_TRUE leaves only this helper when a world step fails; the calling test goes on to its
    // own checks.
    for (int i = 0; i < n; ++i) ASSERT_TRUE(world->ProcessPhysics(false));
  }
  // Puts the body at position moving by velocity per step.
  static void Place(PlayerBody& body, vec3_t position, vec3_t velocity = {}) {
    body.point.position = position;
    // Sub writes position minus velocity into previous, as the step reads velocity back as
    // position minus previous. At z = -20 with velocity -40, previous becomes 20.
    position.Sub(body.point.previous, velocity);
  }
  // Asks the world for its player on each call, so it still answers correctly after a test has
  // replaced the world.
  float Z() const { return world->Player()->point.position.z; }
};

TEST_F(PlayerBodyTest, StandingSinksByGravityAndIsPushedBackOnGroundEveryStep) {
  AddFloor();
  PlayerBody& body = AddPlayer({0, 0, 0});
  Step();
  // One step by hand: gravity lowers the point by 24 x 0.0729 ...
  body.isAirborne = 1;
  // Run apart from the collision, so that the sink can be measured before the floor undoes it.
  body.VerticalMotion(false);
  EXPECT_NEAR(Z(), -kGravityStep, 1e-5f);
  EXPECT_NEAR(kGravityStep, 1.7496f, 1e-5f);
  // ... and a column crossing the floor lifts it by the depth it sank.
  body.CollideWorld(false);
  EXPECT_NEAR(Z(), 0.0f, 1e-5f);
  EXPECT_EQ(body.isOnGround, 1);
  EXPECT_EQ(body.isAirborne, 0);
  for (int i = 0; i < 30; ++i) {
    Step();
    EXPECT_NEAR(Z(), 0.0f, 1e-4f) << "step " << i;
    EXPECT_EQ(body.isOnGround, 1) << "step " << i;
    EXPECT_EQ(body.isAirborne, 0) << "step " << i;
    // The 1.7496 sunk per step is far below the 30 needed for a hard landing, so resting never
    // counts as one.
    EXPECT_EQ(body.landingSpeed, 0);
  }
  EXPECT_NEAR(body.drawnPosition.z, 0.0f, 1e-4f);
}

TEST_F(PlayerBodyTest, JumpRisesBy16767OnceAndDropsTheVerticalVelocity) {
  AddFloor();
  PlayerBody& body = AddPlayer({0, 0, 0});
  Step(3);
  body.point.previous.z = body.point.position.z + 5.0f;  // as if falling: dropped by the jump
  body.isJumpRequested = 1;
  Step();
  // The rise is exact although the body was falling by 5 a step; had that fall been kept, z would
  // be 11.767.
  EXPECT_NEAR(Z(), 16.767f, kTolerance);
  EXPECT_EQ(body.isJumpRequested, 0) << "cleared at the end of the step";
  EXPECT_EQ(body.isOnGround, 0);
  Step();
  // The rise of 16.767 lives on as position minus previous and loses one gravity step: 16.767 +
  // 15.0174 = 31.7844.
  EXPECT_NEAR(Z(), 16.767f + 16.767f - kGravityStep, kTolerance) << "gravity takes over";
}

TEST_F(PlayerBodyTest, LandingSpeedIsTheFallOfAStepFasterThan30) {
  struct Row {
    const char* reason;
    float fromZ, toZ;
    int landingSpeed;
  };
  const Row rows[] = {
      {"40 a step onto the floor lands at -40", 20, -20, -40},
      {"30 a step is no hard landing", 15, -15, 0},
      {"31 a step is", 15, -16, -31},
  };
  AddFloor();
  PlayerBody& body = AddPlayer({0, 0, 0});
  Step();
  for (const Row& row : rows) {
    // The velocity is the row's own travel, so previous lands on fromZ: for the first row -20 -
    // (-40) = 20.
    Place(body, {0, 0, row.toZ}, {0, 0, row.toZ - row.fromZ});
    // Cleared so that the -40 of the first row cannot show up in the second, which expects 0.
    body.landingSpeed = 0;
    body.CollideWorld(false);
    EXPECT_EQ(body.landingSpeed, row.landingSpeed) << row.reason;
    EXPECT_NEAR(Z(), 0.0f, kTolerance) << row.reason;
    EXPECT_EQ(body.isOnGround, 1) << row.reason;
  }
}

TEST_F(PlayerBodyTest, WalkingIntoAWallAtAnAngleSlidesAlongIt) {
  AddFloor();
  AddBoxObject("wall", {150, 0, 100}, {10, 1000, 200});  // its face at x = 140
  PlayerBody& body = AddPlayer({0, 0, 0});
  Step();
  // The ring extends 33 from the centre, so the first step would take it to 143, which is 3 past
  // the face. The body then returns to x = 100, not just to touching at 107.
  Place(body, {100, 0, 0}, {10, 20, 0});  // the ring reaches x = 133: not touching yet
  float lastY = 0.0f;
  for (int i = 0; i < 5; ++i) {
    Step();
    EXPECT_NEAR(body.point.position.x, 100.0f, kTolerance) << "the motion into the wall is undone, step " << i;
    // Only growth is checked, as damping makes each step along the wall shorter than the last.
    EXPECT_GT(body.point.position.y, lastY) << "the motion along it stays, step " << i;
    lastY = body.point.position.y;
  }
}

TEST_F(PlayerBodyTest, StandingUpUnderALowCeilingForcesTheCrouchBack) {
  struct Row {
    const char* reason;
    float ceilingZ;  // of the ceiling's underside
    uint8_t crouchAfter;
    float eyeHeight;
  };
  const Row rows[] = {
      {"a ceiling 100 above the floor keeps the body down", 100, 1, 40.0f},
      {"under one 160 above it the body stands up", 160, 0, 80.0f},
  };
  AddFloor();
  for (const Row& row : rows) {
    // Each row gets a new world and player, so no crouch state carries over; references to the
    // former body end here.
    world = std::make_unique<physics::PhysicsWorld>(&Scene());
    // The box is 50 in half height and centred 50 above ceilingZ, which puts its underside exactly
    // at ceilingZ.
    scene::GAME_OBJECT* ceiling = AddBoxObject("ceiling", {0, 0, row.ceilingZ + 50}, {500, 500, 50});
    PlayerBody& body = AddPlayer({0, 0, 0});
    body.isCrouching = 1;
    Step(2);
    EXPECT_NEAR(Z(), 0.0f, kTolerance) << row.reason;
    body.isCrouching = 0;
    Step();
    EXPECT_EQ(body.isCrouching, row.crouchAfter) << row.reason;
    EXPECT_NEAR(body.eyePoint.z - Z(), row.eyeHeight, kTolerance) << row.reason;
    EXPECT_NEAR(Z(), 0.0f, kTolerance) << row.reason;
    // The scene is kept when the world is replaced, so the ceiling at 100 would otherwise still
    // hang over the second row.
    Scene().DeleteObjectNow(ceiling);
  }
}

TEST_F(PlayerBodyTest, LaddersClimbWithJumpAndDescendWithCrouchWithoutKeepingVelocity) {
  AddBoxObject("ladder", {140, 0, 500}, {10, 100, 1000}, 1, physics::kClassLadder);  // face at x = 130
  PlayerBody& body = AddPlayer({100, 0, 500});
  Step();
  EXPECT_EQ(body.isOnLadder, 1);
  EXPECT_EQ(body.isOnGround, 1) << "a ladder holds the body like a floor";
  const float climb = 200.0f * physics::kVerletStepSquared;
  float z = Z();
  for (int i = 0; i < 3; ++i) {
    // A step clears the request, so climbing on needs a new one before each step.
    body.isJumpRequested = 1;
    Step();
    // Each step gains the same 200 x 0.0729 = 14.58; kept velocity would make the gains grow.
    EXPECT_NEAR(Z(), z + climb, kTolerance) << "up, step " << i;
    EXPECT_EQ(body.isOnLadder, 1);
    z = Z();
  }
  Step();
  // Neither the climb nor gravity acts here: a free body would have moved by the last 14.58 less
  // 1.7496.
  EXPECT_NEAR(Z(), z, kTolerance) << "no key: the body hangs on the ladder";
  const float descent = 40.0f * physics::kVerletStepSquared;  // 2.916
  body.isCrouching = 1;
  for (int i = 0; i < 3; ++i) {
    Step();
    EXPECT_NEAR(Z(), z - descent, kTolerance) << "down, step " << i;
    z = Z();
  }
  EXPECT_NEAR(body.point.position.x, 100.0f, kTolerance);
}

TEST_F(PlayerBodyTest, NoclipNeitherFallsNorCollidesAndDampsTheVerticalMotion) {
  AddFloor();
  PlayerBody& body = AddPlayer({0, 0, 50});
  core::cvar::b_noclip->floatValue = 1.0f;
  Place(body, {0, 0, 50}, {0, 0, 10});
  Step();
  // 50 + 10, damped by 1/1.2 like the horizontal motion: 50 + 10 x 0.8333333.
  EXPECT_NEAR(Z(), 50.0f + 10.0f * 0.8333333f, kTolerance);
  Place(body, {0, 0, 10});
  for (int i = 0; i < 20; ++i) {
    body.point.acceleration = vec3_t(0, 0, -300);  // the hero flies down through the floor
    Step();
  }
  // From z = 10 the body ends well under the floor at 0, which a collision would have prevented.
  EXPECT_LT(Z(), -50.0f);
  EXPECT_EQ(body.isOnGround, 0);
  // The variable outlives this test, so leaving it at 1 would let later bodies pass through
  // floors.
  core::cvar::b_noclip->floatValue = 0.0f;
}

TEST_F(PlayerBodyTest, ACollisionNeverReversesNorSpeedsUpTheStep) {
  struct Row {
    const char* reason;
    float fromZ, toZ;
    float expectedZ;
  };
  const Row rows[] = {
      {"a push past the previous position is cancelled", -5, -6, -5},
      {"a push longer than the step is cut to the step's length", -50, -49, -49},
  };
  AddFloor();
  PlayerBody& body = AddPlayer({0, 0, 0});
  Step();
  for (const Row& row : rows) {
    // In the first row the floor asks for a lift of 6 from -6, but -5 is where the step began, so
    // it stops there. In the second the body rises from -50 by 1, and the lift of 49 is cut to
    // that 1, giving -49.
    Place(body, {0, 0, row.toZ}, {0, 0, row.toZ - row.fromZ});
    body.CollideWorld(false);
    EXPECT_NEAR(Z(), row.expectedZ, kTolerance) << row.reason;
  }
}

}  // namespace
