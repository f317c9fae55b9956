// Spline links read from a position element and run by the update walk on game time:
// the step of the parameter, the facing on straight, climbing and vertical paths, a
// missing spline, the save and the spline's reference.
#include <cmath>
#include <memory>

#include "SplineFixture.h"
#include "anim/Animation.h"
#include "anim/SplineAnimation.h"
#include "core/HandleTable.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace {

// A link read from a splineanimation element carries the single bone of an object along a spline
// of the fixture's table. Run passes an absolute game time to the update walk, and the link works
// with the difference from the time before, so a test needs one Run to start the clock and a
// second to move. The parameter drops by speedfactor x milliseconds x 0.01, which makes a positive
// speed run backward. The link reaches the table through the installed context, so both have to
// outlive the object.
class SplineAnimationTest : public test::SplineTest {
 protected:
  void SetUp() override {
    SplineTest::SetUp();
    scene::InstallNodeServices(&services);
    // The kinds are registered before an object is read, since LoadPosition has to turn the
    // element's name into a link.
    anim::RegisterAnimationKinds(services);
    context.splines = &splines;
    anim::InstallAnimationContext(&context);
  }
  void TearDown() override {
    // The object goes first: its link gives the spline's reference back, which needs the context
    // still installed and the table not yet cleared.
    object.reset();
    anim::InstallAnimationContext(nullptr);
    scene::InstallNodeServices(nullptr);
    SplineTest::TearDown();
  }

  void ReadObject(const std::string& linkElement) {
    const std::string xml =
        "<position owner_bone_id=\"0\" bonecount=\"1\"><bones>"
        "<bone bone_id=\"0\"><position x=\"1\" y=\"2\" z=\"3\"/></bone>"
        "</bones><animations>" +
        linkElement + "</animations></position>";
    platform::XmlDocument document;
    ASSERT_TRUE(document.Parse(xml)) << document.ErrorText();
    // Assigning here destroys the object of an earlier call together with its link, so a test may
    // read several in a row.
    object = std::make_unique<scene::GAME_OBJECT>();
    object->SetName("door");
    ASSERT_TRUE(object->LoadPosition(*document.Root()));
    ASSERT_NE(object->GetAniLink(), nullptr);
  }
  anim::SplineAnimation& Link() const { return static_cast<anim::SplineAnimation&>(*object->GetAniLink()); }
  void Run(uint32_t timeMs) { scene::LINK::UpdateTree(object.get(), timeMs); }
  const scene::Bone& Root() const { return object->bones[0]; }

  HandleTable handles;
  scene::NodeServices services{&handles};
  anim::AnimationContext context;
  std::unique_ptr<scene::GAME_OBJECT> object;
};

TEST_F(SplineAnimationTest, GameTimeMovesTheParameterBackAndTheSameTimeMovesNothing) {
  ReadObject("<splineanimation speedfactor=\"0.06\" position=\"1.0\" splinename=\"loop.spl\"/>");
  Run(5000);
  EXPECT_NEAR(Link().Position(), 1.0f, 1e-6f) << "the first update only starts the clock";
  // A copy, because Root() refers to the live bone that later runs overwrite.
  const core::vec3_t start = Root().position;
  Run(5000);
  EXPECT_EQ(Root().position.x, start.x) << "the same time again runs nothing";
  Run(6000);
  EXPECT_NEAR(Link().Position(), 0.4f, 1e-5f) << "0.06 x 1000 ms x 0.01 = 0.6 back";
  const anim::Spline& loop = *splines.Get(Link().SplineIndex());
  const core::vec3_t expected = loop.EvaluatePoint(0.4f);
  EXPECT_NEAR(Root().position.x, expected.x, 1e-4f);
  EXPECT_NEAR(Root().position.y, expected.y, 1e-4f);
  // Another 0.6 back from 0.4 gives -0.2, and the loop's four segments are added: 3.8.
  Run(7000);
  EXPECT_NEAR(Link().Position(), 4.0f - 0.2f, 1e-4f) << "wrapped past the start";
}

TEST_F(SplineAnimationTest, FacesAlongThePath) {
  struct Case {
    const char* spline;
    float position;
    core::vec3_t euler;  // roll, pitch, yaw
    const char* why;
  };
  const Case cases[] = {
      {"diagonal.spl", 1.5f, {0, 0, 45}, "parameter growing along (1, 1, 0)"},
      {"straight.spl", 0.5f, {0, 0, 0}, "along +x: d.y = 0 counts as positive"},
      {"climb.spl", 1.5f, {0, -45, 0}, "a 45 degree climb"},
  };
  for (const Case& c : cases) {
    ReadObject(std::string("<splineanimation speedfactor=\"0\" position=\"") + std::to_string(c.position) +
               "\" splinename=\"" + c.spline + "\"/>");
    // Speed 0 keeps the parameter where the element put it, but two runs are still needed: the
    // first starts the clock and the second places and turns the bone.
    Run(100);
    Run(200);
    const core::vec3_t angles = Root().GetRotationEuler();
    EXPECT_NEAR(angles.x, c.euler.x, 0.05f) << c.why;
    // Climbing gives a negative pitch: x and z grow equally on this path, and the expected angle
    // is -45.
    EXPECT_NEAR(angles.y, c.euler.y, 0.05f) << c.why;
    EXPECT_NEAR(angles.z, c.euler.z, 0.05f) << c.why;
  }
}

TEST_F(SplineAnimationTest, VerticalPathGivesNoNaN) {
  ReadObject("<splineanimation speedfactor=\"0.01\" position=\"1.2\" splinename=\"vertical.spl\"/>");
  // Each run after the first takes 0.01 x 100 x 0.01 = 0.01 off the parameter. Nineteen of them
  // lead from 1.2 to 1.01, all on the second segment.
  for (uint32_t t = 100; t <= 2000; t += 100) {
    Run(t);
    const core::Quaternion& q = Root().rotation;
    // The path has a horizontal direction of length zero, and dividing by that length would spread
    // NaN into the whole rotation.
    ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)) << t;
    ASSERT_TRUE(std::isfinite(Root().position.z)) << t;
  }
  EXPECT_GT(Root().position.z, 0.0f);
}

TEST_F(SplineAnimationTest, WithoutASplineTheOwnerStays) {
  // Three ways to have nothing to run: no name, a file that does not exist, and a speed of 1e39,
  // which is beyond the largest float of about 3.4e38 even though its spline is there.
  for (const char* element : {"<splineanimation speedfactor=\"0.06\" position=\"1\"/>",
                              "<splineanimation speedfactor=\"0.06\" splinename=\"missing.spl\"/>",
                              "<splineanimation speedfactor=\"1e39\" splinename=\"loop.spl\"/>"}) {
    ReadObject(element);
    Run(100);
    // A step of 1000 ms would move a working link by 0.6, so an owner that is still at (1, 2, 3)
    // was left alone.
    Run(1100);
    EXPECT_EQ(Root().position.x, 1.0f) << element;
    EXPECT_EQ(Root().position.y, 2.0f) << element;
    EXPECT_EQ(Root().position.z, 3.0f) << element;
  }
}

TEST_F(SplineAnimationTest, SaveWritesThePathItReadAndTheReferenceGoesBack) {
  ReadObject("<splineanimation speedfactor=\"0.5\" position=\"2.25\" splinename=\"Paths/../Loop.spl\"/>");
  EXPECT_EQ(Link().SplineIndex(), -1) << "a name with .. is refused by the resolver";
  ReadObject("<splineanimation speedfactor=\"0.5\" position=\"2.25\" splinename=\"Loop.SPL\"/>");
  const int index = Link().SplineIndex();
  ASSERT_GE(index, 0);
  // The name keeps the capitals of the element although the spline was found, and both numbers are
  // written with four decimals.
  EXPECT_EQ(Link().SaveXML(),
            "<splineanimation  speedfactor=\"0.5000\" position=\"2.2500\" splinename=\"Loop.SPL\" />\n\r");
  EXPECT_EQ(splines.GetSlot(index)->referenceCount, 1);
  // The slot outlives its last reference, which is why the count can still be read below.
  object.reset();
  EXPECT_EQ(splines.GetSlot(index)->referenceCount, 0) << "the link gives its spline back";
}

}  // namespace
