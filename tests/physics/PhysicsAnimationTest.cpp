// The rigid-body link: reading and writing its element, the kinematic states, hits,
// collision messages, clones and their masters.
#include <gtest/gtest.h>

#include <cstring>

#include "BodyFixture.h"
#include "scene/Message.h"
#include "scene/Scene.h"

namespace {

using core::vec3_t;
using physics::MassPoint;
using physics::PhysicsAnimation;
using physics::RigidBody;

// Drives rigid-body links through the scene and checks the body, the saved XML, the message queue
// and the log. An object's XML element creates the body and registers it in the world's table; the
// link's first update places it at its bone, physics steps then move it, and later updates pose
// the bone and send collision messages. Tests therefore update a link once before they step the
// world or hit the body. Collision messages carry floats as the bits of integer fields, which the
// helper here copies back without converting them.
float FromBits(int32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

class PhysicsAnimationTest : public test::BodyTest {};

// The inverse mass is 100 divided by the whole part of the text: "12.75" reads as 12 and gives
// 8.33. A whole part below 1, or no number, falls back to mass 100 with a log entry. For
// "3000000000" the tenth digit would pass the int limit, so reading stops at 300000000 and nothing
// is logged.
TEST_F(PhysicsAnimationTest, TheMassIsReadAsAWholeNumberAndWrittenWithTwoDecimals) {
  struct Case {
    const char* mass;
    float inverseMass;
    const char* written;
    bool isLogged;
  };
  for (const Case& c : {Case{"5", 20.0f, "5.00", false}, Case{"12.75", 100.0f / 12.0f, "12.00", false},
                        Case{"100", 1.0f, "100.00", false}, Case{"0", 1.0f, "100.00", true},
                        Case{"0.5", 1.0f, "100.00", true}, Case{"-3", 1.0f, "100.00", true},
                        Case{"heavy", 1.0f, "100.00", true}, Case{"", 1.0f, "100.00", true},
                        // Digits stop before the int range would overflow.
                        Case{"2000000000", 100.0f / 2e9f, "2000000000.00", false},
                        Case{"3000000000", 100.0f / 3e8f, "300000000.00", false}}) {
    SCOPED_TRACE(c.mass);
    const std::string before = LogText();
    scene::GAME_OBJECT* object = AddBodyObject("crate1", {0, 0, 100}, {20, 20, 20}, RigidElement("box", c.mass));
    const PhysicsAnimation& link = LinkOf(*object);
    EXPECT_FLOAT_EQ(link.InverseMass(), c.inverseMass);
    // The mass must reach the points as well as the link, since the solver works on the points.
    for (const MassPoint& point : link.Body()->points) EXPECT_FLOAT_EQ(point.inverseMass, c.inverseMass);
    EXPECT_EQ(link.SaveXML(), std::string("<physics_animation>\n\r<rigid_body model_file=\"box\" model_mass=\"") +
                                  c.written + "\"/>\n\r</physics_animation>\n\r");
    // An entry from an earlier refused row can also match the name, so the log must have changed
    // during this row too.
    const bool isLogged = LogText().find("crate1\": model_mass") != std::string::npos && LogText() != before;
    EXPECT_EQ(isLogged, c.isLogged);
    // The next row uses the same object name, so this object has to go first.
    Scene().DeleteObjectNow(object);
  }
  // The quote is escaped in the input and must be escaped again on saving, or the attribute would
  // end early and the saved text could not be read back.
  scene::GAME_OBJECT* object = AddBodyObject("crate2", {0, 0, 100}, {20, 20, 20}, "<rigid_body model_file=\"a&quot;b\"/>");
  EXPECT_FLOAT_EQ(LinkOf(*object).InverseMass(), 1.0f) << "no model_mass";
  EXPECT_NE(LinkOf(*object).SaveXML().find("model_file=\"a&quot;b\""), std::string::npos);
}

TEST_F(PhysicsAnimationTest, TheStateIsWrittenWhenItIsNotOneAndReadBack) {
  scene::GAME_OBJECT* object =
      AddBodyObject("prop", {0, 0, 100}, {20, 20, 20}, RigidElement("box", "5", " state=\"0\""));
  PhysicsAnimation& link = LinkOf(*object);
  EXPECT_EQ(link.State(), 0);
  // Taken while the state is 0, before the changes below, as this text is what gets reloaded and
  // compared. State 1 is the one left out of the XML, so a missing attribute reads as 1.
  const std::string saved = link.SaveXML();
  EXPECT_NE(saved.find("model_mass=\"5.00\" state=\"0\"/>"), std::string::npos) << saved;
  link.SetState(2);
  EXPECT_NE(link.SaveXML().find("state=\"2\""), std::string::npos) << "the state at save time";
  link.SetState(0);

  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse(saved));
  auto* reloaded = new PhysicsAnimation(object);
  object->AppendAniLink(reloaded);
  reloaded->LoadXML(*document.Root());
  EXPECT_EQ(reloaded->State(), 0) << "an inert prop stays inert after a load";
  EXPECT_EQ(reloaded->SaveXML(), saved);
}

TEST_F(PhysicsAnimationTest, WithoutARigidBodyChildTheLinkHasNoBodyAndTouchesNone) {
  // Occupies table entry 0, so a link without a body that treated its index as 0 would disturb
  // this body and fail the last two checks.
  scene::GAME_OBJECT* other = AddBodyObject("other", {0, 0, 100}, {20, 20, 20}, RigidElement("box", "5"));
  ASSERT_EQ(LinkOf(*other).BodyIndex(), 0);
  scene::GAME_OBJECT* empty = AddBodyObject("empty", {0, 0, 300}, {20, 20, 20}, "<other/>");
  PhysicsAnimation& link = LinkOf(*empty);
  EXPECT_EQ(link.Body(), nullptr);
  EXPECT_EQ(link.BodyIndex(), -1);
  EXPECT_EQ(link.SaveXML(), "<physics_animation>\n\r</physics_animation>\n\r");
  // Each of these calls has to return quietly when there is no body, and the clone has to stay
  // without one too.
  link.Update(1);
  link.Hit({1, 0, 0}, 0, 17, true);
  link.StopBody();
  std::unique_ptr<scene::ANILINK> copy(link.Clone());
  EXPECT_EQ(static_cast<PhysicsAnimation&>(*copy).Body(), nullptr);
  copy.reset();
  Scene().DeleteObjectNow(empty);
  EXPECT_EQ(world->Body(0), LinkOf(*other).Body()) << "the other link's body is still registered";
  EXPECT_FALSE(LinkOf(*other).Body()->isEnabled);
}

// The link saves up frame time and takes 33 ms off while more than 33 remains. Exactly 33 does
// nothing; adding 37 makes 70, which goes to 37 and then 4; adding 30 makes 34, which leaves 1.
TEST_F(PhysicsAnimationTest, AnInertBodyWithSeventyMillisecondsFollowsTwiceAndKeepsFour) {
  scene::GAME_OBJECT* object =
      AddBodyObject("door", {0, 0, 100}, {20, 20, 20}, RigidElement("#door", "5", " state=\"0\""));
  PhysicsAnimation& link = LinkOf(*object);
  Frame(0);
  Frame(33);
  link.Update(Scene().GetTime() + 1);
  EXPECT_EQ(link.AccumulatedMs(), 33) << "33 ms is not more than 33: nothing yet";
  // The "#" model starts with 16 points. The first follow step rebuilds the body as a box of 8, so
  // the count also shows whether following has begun.
  EXPECT_EQ(link.Body()->points.size(), 16u);
  Frame(37);
  link.Update(Scene().GetTime() + 1);
  EXPECT_EQ(link.AccumulatedMs(), 4) << "70 ms: two steps of the bone, 66 ms";
  RigidBody& body = *link.Body();
  EXPECT_EQ(body.points.size(), 8u) << "following builds a box";
  EXPECT_TRUE(body.isAsleep);
  EXPECT_FALSE(body.isSimulating);
  EXPECT_EQ(body.bone, object->FindBone(0));
  // Point 6 is a top corner: the bone is at height 100 and the half size is 20.
  EXPECT_NEAR(body.points[6].position.z, 120.0f, 1e-3f);
  Frame(30);
  link.Update(Scene().GetTime() + 1);
  EXPECT_EQ(link.AccumulatedMs(), 1);
}

// The loader's first update places each body before its settling steps, which must
// already move it: a crate placed in the air comes down before the first frame.
TEST_F(PhysicsAnimationTest, TheFirstUpdatePlacesTheBodyAndTheNextStepMovesIt) {
  scene::GAME_OBJECT* object = AddBodyObject("crate", {0, 0, 100}, {20, 20, 20}, RigidElement("box", "100"));
  PhysicsAnimation& link = LinkOf(*object);
  // Placement happens even at time 0 and sets the body's bone, which the step below depends on.
  link.Update(0);
  RigidBody& body = *link.Body();
  ASSERT_EQ(body.bone, object->FindBone(0));
  EXPECT_TRUE(body.isSimulating);
  const float placed = body.GetCentre().z;
  EXPECT_NEAR(placed, 100.0f, 1e-3f);
  (void)world->ProcessPhysics(true);
  EXPECT_LT(body.GetCentre().z, placed) << "it falls";
  EXPECT_EQ(object->bones[0].position.z, 100.0f) << "the bone is posed by the next update, not by the step";
}

TEST_F(PhysicsAnimationTest, HitsShareSixPartsAndDropTheDownwardPartUnlessAllowed) {
  scene::GAME_OBJECT* object = AddBodyObject("crate", {0, 0, 100}, {20, 20, 20}, RigidElement("box", "100"));
  PhysicsAnimation& link = LinkOf(*object);
  link.Update(1);  // placed at the bone
  RigidBody& body = *link.Body();
  ASSERT_TRUE(body.bone);
  // Put to sleep by hand so the check after the valid hit proves that the hit wakes it.
  body.isAsleep = 1;
  const vec3_t centre = body.GetCentre();

  // With the last argument false the downward part is removed, and for this direction nothing
  // remains.
  link.Hit({0, 0, -1}, 0, 17, false);
  EXPECT_EQ(body.GetCentre().z, centre.z) << "a downward-only hit gives nothing";
  link.Hit({1, 0, 0}, 8, 17, true);
  EXPECT_EQ(body.GetCentre().x, centre.x) << "point index = count";

  // The direction has length 2 but gives the same push as a unit vector, so only its heading
  // counts. The centre moves by (8 x 10 + 50) / 8 = 16.25.
  link.Hit({2, 0, 0}, 0, 17, false);
  // k = 17 x 1 / 1.7 = 10: every point gains 10 and point 0 gains 50 more; the sticks
  // keep the centre of the eight equal points.
  EXPECT_NEAR(body.GetCentre().x - centre.x, 10.0f + 50.0f / 8.0f, 1e-3f);
  EXPECT_FALSE(body.isAsleep);
  // The corner started at x = 20 and previous still says so; the gap to the new position is what
  // the next step carries on as velocity.
  EXPECT_EQ(body.points[3].previous.x, 20.0f) << "previous positions untouched: the hit is a velocity";
  link.StopBody();
  EXPECT_EQ(body.AverageMotion(), 0.0f);
}

TEST_F(PhysicsAnimationTest, ATouchingBodySendsTwoCollisionMessagesAtEveryUpdate) {
  scene::GAME_OBJECT* floor = AddFloor();
  scene::GAME_OBJECT* object = AddBodyObject("crate", {0, 0, 100}, {20, 20, 20}, RigidElement("box", "5"));
  PhysicsAnimation& link = LinkOf(*object);
  link.Update(1);
  // The first step is forced. Sixty steps also stay below the 61st, which the world skips when
  // there is no player.
  for (int step = 0; step < 60; ++step) {
    (void)world->ProcessPhysics(step == 0);
    link.Update(static_cast<uint32_t>(step + 2));
    // Stops at the first pair, because another update while the hit flag is set would add two more
    // messages and break the count below.
    if (Scene().Queue().size() >= 2) break;
  }
  const auto& queue = Scene().Queue();
  ASSERT_EQ(queue.size(), 2u) << "the crate never reached the floor; its centre is at " << link.Body()->centre.z;
  const RigidBody& body = *link.Body();
  for (size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const scene::message& m = queue[n];
    // The first message goes to the crate and the second to the floor, but lparam names the floor
    // in both, so the floor receives its own handle.
    EXPECT_EQ(m.p_target, n == 0 ? object->Handle() : floor->Handle());
    EXPECT_EQ(m.message_id, scene::EM_COLLISION);
    EXPECT_EQ(m.lparam, static_cast<int32_t>(floor->Handle()));
    EXPECT_EQ(m.rparam, 0);
    EXPECT_EQ(FromBits(m.i[0]), body.hitPoint.x);
    EXPECT_EQ(FromBits(m.i[1]), body.hitPoint.y);
    EXPECT_EQ(FromBits(m.i[2]), body.hitPoint.z);
    EXPECT_EQ(FromBits(m.i[3]), 0.0f);
    EXPECT_EQ(FromBits(m.i[4]), 0.0f);
    EXPECT_EQ(FromBits(m.i[5]), 1.0f) << "out of the floor";
    EXPECT_EQ(m.i[6], 0);
    for (int i = 7; i < 14; ++i) EXPECT_EQ(m.i[i], 0);
  }
  // Nothing clears the hit flag: the next update sends two more.
  link.Update(1000);
  EXPECT_EQ(Scene().Queue().size(), 4u);
  EXPECT_EQ(LogText().find("object_hit"), std::string::npos);
}

TEST_F(PhysicsAnimationTest, AHitWithoutAnObjectIsLoggedAndNotSent) {
  scene::GAME_OBJECT* object = AddBodyObject("crate", {0, 0, 100}, {20, 20, 20}, RigidElement("box", "5"));
  PhysicsAnimation& link = LinkOf(*object);
  link.Update(1);
  // Raised by hand without a physics step, so no struck object has been recorded and the link has
  // nobody to notify.
  link.Body()->isHit = 1;
  link.Update(2);
  EXPECT_TRUE(Scene().Queue().empty());
  EXPECT_NE(LogText().find("Error: object_hit field not set !!! Failed to send notify."), std::string::npos);
}

TEST_F(PhysicsAnimationTest, ACloneOwnsARegisteredBodyWithItsMaster) {
  scene::GAME_OBJECT* object = AddBodyObject("crate", {0, 0, 100}, {20, 20, 20}, RigidElement("#barrel", "5"));
  PhysicsAnimation& link = LinkOf(*object);
  // The clone is not attached to an object, so the test owns it and can destroy it on its own to
  // see its table entry freed.
  std::unique_ptr<PhysicsAnimation> copy(static_cast<PhysicsAnimation*>(link.Clone()));
  ASSERT_NE(copy->Body(), nullptr);
  EXPECT_NE(copy->Body(), link.Body());
  EXPECT_EQ(copy->Body()->master, link.Body());
  // The clone keeps the 16-point shape of the "#" model, and its body takes the next free entry
  // after the original's 0.
  EXPECT_EQ(copy->Body()->points.size(), 16u);
  EXPECT_EQ(copy->BodyIndex(), 1);
  EXPECT_EQ(world->Body(1), copy->Body());
  EXPECT_EQ(copy->SaveXML(), link.SaveXML());
  copy.reset();
  EXPECT_EQ(world->Body(1), nullptr);
}

TEST_F(PhysicsAnimationTest, APoolOnlyClearLeavesClonesStandingOnTheirOwn) {
  AddFloor();
  // Placed in the pool list, so the pool-only clear removes this original while its clone stays in
  // the scene.
  AddBodyObject("item_crate", {0, 0, 100}, {20, 20, 20}, RigidElement("box", "5"), scene::kListPool);
  scene::GAME_OBJECT* clone = Scene().CloneObject("item_crate");
  ASSERT_NE(clone, nullptr);
  PhysicsAnimation& cloneLink = LinkOf(*clone);
  ASSERT_NE(cloneLink.Body()->master, nullptr);
  Scene().Delete(scene::kDeletePool);
  // Dispatched before the checks, so that nothing the clear may have queued is still pending.
  Scene().DispatchMessages();
  EXPECT_EQ(Scene().FindObjectByName("item_crate"), clone);
  // The link to the master must be cut when the original's body goes, or the steps below would
  // follow a pointer to a deleted body.
  EXPECT_EQ(cloneLink.Body()->master, nullptr);
  for (int step = 0; step < 100; ++step) {
    (void)world->ProcessPhysics(step == 0);
    scene::LINK::UpdateTree(clone, static_cast<uint32_t>(step + 1));
  }
  // Point 0 is a bottom corner: it starts at 100 - 20 = 80 and ends near the floor's top at 0. The
  // inverse mass is still 100 / 5 = 20 without the master.
  EXPECT_NEAR(cloneLink.Body()->points[0].position.z, 0.0f, 0.5f) << "the clone fell onto the floor";
  EXPECT_FLOAT_EQ(cloneLink.Body()->points[0].inverseMass, 20.0f);
}

}  // namespace
