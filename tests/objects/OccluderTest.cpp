// The occluder node: reading its boxes and cylinders, writing them back, cloning, and
// its boxes reaching the physics' collision cache through the object geometry seam.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "objects/Occluder.h"
#include "physics/CollisionCache.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/SceneFixture.h"

namespace {

using core::vec3_t;
using objects::Occluder;

// The occluder read from text (one "occluder" element).
std::unique_ptr<Occluder> ReadOccluder(const std::string& text) {
  // The document is gone once this returns, so the occluder has to hold copies of everything it
  // read.
  platform::XmlDocument document;
  EXPECT_TRUE(document.Parse(text)) << document.ErrorText();
  auto occluder = std::make_unique<Occluder>();
  EXPECT_TRUE(occluder->LoadXml(*document.Root()));
  return occluder;
}

// The unknown junk element must be skipped without making the read fail or adding a box.
TEST(OccluderTest, BoxWithoutRotationIsAxisAlignedAndWithoutIdReportsMinusOne) {
  const auto occluder = ReadOccluder(
      "<occluder><box bone_id=\"2\"><center x=\"1\" y=\"2\" z=\"3\"/><bbox x=\"4\" y=\"5\" z=\"6\"/></box>"
      "<junk/></occluder>");
  ASSERT_EQ(occluder->boxes.size(), 1u);
  const scene::OccluderBox& box = occluder->boxes[0];
  EXPECT_EQ(box.boneId, 2);
  EXPECT_EQ(box.occluderId, -1);
  EXPECT_EQ(box.isEnabled, 1);
  // The bbox attributes are half sizes as they stand: y 5 makes a box 10 high, with no halving on
  // the way in.
  EXPECT_EQ(box.halfSize.y, 5.0f);
  // The centre is not kept apart but goes into the matrix, whose column-major layout puts it in
  // elements 12 to 14. With no rotation element the upper part stays the identity.
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(box.matrix.m[i], expected[i]) << "element " << i;
  EXPECT_EQ(occluder->GetType(), scene::kLinkTypeOccluder);
}

// The element mixes the kinds as cylinder, box, cylinder. Each kind keeps its own order, but the
// order between kinds is lost: the saved text has the box first.
TEST(OccluderTest, ChildrenFillBoxesAndCylindersInDocumentOrderAndBoxesAreWrittenFirst) {
  const auto occluder = ReadOccluder(
      "<occluder>"
      "<cylinder radius=\"1.5\" occluder_id=\"7\"><point1 x=\"1\"/><point2 z=\"2\"/></cylinder>"
      "<box occluder_id=\"3\"><bbox x=\"1\" y=\"1\" z=\"1\"/></box>"
      "<cylinder radius=\"x\" bone_id=\"4\"/>"
      "</occluder>");
  ASSERT_EQ(occluder->boxes.size(), 1u);
  ASSERT_EQ(occluder->cylinders.size(), 2u);
  EXPECT_EQ(occluder->cylinders[0].radius, 1.5f);
  EXPECT_EQ(occluder->cylinders[0].occluderId, 7);
  EXPECT_EQ(occluder->cylinders[0].point2.z, 2.0f);
  EXPECT_EQ(occluder->cylinders[1].radius, 0.0f) << "text that is no number reads as 0";
  EXPECT_EQ(occluder->cylinders[1].boneId, 4);
  EXPECT_EQ(occluder->cylinders[1].occluderId, -1);
  // The text is compared exactly, down to the sign of zero: a box read without a rotation is
  // written with y as -0.000000. A missing id is written out as -1, which reads back to the same
  // value.
  EXPECT_EQ(occluder->SaveXML(),
            "<occluder>\n\r"
            "<box bone_id=\"0\" occluder_id=\"3\">\n\r"
            "<center x=\"0.000000\" y=\"0.000000\" z=\"0.000000\"/>\n\r"
            "<bbox x=\"1.000000\" y=\"1.000000\" z=\"1.000000\"/>\n\r"
            "<rotation x=\"0.000000\" y=\"-0.000000\" z=\"0.000000\"/>\n\r"
            "</box>\n\r"
            "<cylinder radius=\"1.500000\" bone_id=\"0\" occluder_id=\"7\">\n\r"
            "<point1 x=\"1.000000\" y=\"0.000000\" z=\"0.000000\"/>\n\r"
            "<point2 x=\"0.000000\" y=\"0.000000\" z=\"2.000000\"/>\n\r"
            "</cylinder>\n\r"
            "<cylinder radius=\"0.000000\" bone_id=\"4\" occluder_id=\"-1\">\n\r"
            "<point1 x=\"0.000000\" y=\"0.000000\" z=\"0.000000\"/>\n\r"
            "<point2 x=\"0.000000\" y=\"0.000000\" z=\"0.000000\"/>\n\r"
            "</cylinder>\n\r"
            "</occluder>\n\r");
}

TEST(OccluderTest, WrittenRotationComesBackNormalisedWithItsOrientation) {
  // 190 degrees about z is written as -170.
  const auto turned = ReadOccluder("<occluder><box><rotation z=\"190\"/></box></occluder>");
  platform::XmlDocument written;
  ASSERT_TRUE(written.Parse(turned->SaveXML()));
  // The rotation is taken from the written text and not from the box, as the angle that was saved
  // is what matters here; the box itself offers just its matrix.
  const platform::XmlNode* rotation = written.Root()->FirstChildElement("box")->FirstChildElement("rotation");
  ASSERT_NE(rotation, nullptr);
  // 190 - 360 = -170, the same turn. The tolerance covers the trip through the matrix and the six
  // decimals of the text.
  EXPECT_NEAR(scene::ReadXmlVector(*rotation).z, -170.0f, 1e-3f);
  // Any turn comes back as the same orientation.
  const auto occluder = ReadOccluder(
      "<occluder><box><bbox x=\"10\" y=\"20\" z=\"30\"/><rotation x=\"30\" y=\"20\" z=\"190\"/></box></occluder>");
  // The three angles may come back different from the ones given, since several triples describe
  // one orientation. So the matrices are compared, not the angles.
  const auto again = ReadOccluder(occluder->SaveXML());
  ASSERT_EQ(again->boxes.size(), 1u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(again->boxes[0].matrix.m[i], occluder->boxes[0].matrix.m[i], 1e-5f) << "element " << i;
  }
}

// A clone that shared its arrays with the original would pass the size checks, so the copy is
// changed and the original read again: its values of 1 and 0 must still be there.
TEST(OccluderTest, ACloneHasArraysOfItsOwn) {
  const auto occluder = ReadOccluder("<occluder><box><bbox x=\"1\" y=\"1\" z=\"1\"/></box><cylinder/></occluder>");
  std::unique_ptr<scene::LINK> clone(occluder->Clone());
  auto& copy = static_cast<Occluder&>(*clone);
  ASSERT_EQ(copy.boxes.size(), 1u);
  ASSERT_EQ(copy.cylinders.size(), 1u);
  copy.boxes[0].halfSize.x = 9;
  copy.cylinders[0].radius = 9;
  EXPECT_EQ(occluder->boxes[0].halfSize.x, 1.0f);
  EXPECT_EQ(occluder->cylinders[0].radius, 0.0f);
}

// An object element read by the scene with the occluder kind registered: the object is
// flagged, and the physics builds twelve triangles from its box, placed by bone 0.
class OccluderInSceneTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The kind has to be registered before an object element is read, because ReadChildNodes finds
    // out from the services what an occluder element makes. The base SetUp comes first, as it
    // prepares those services.
    objects::RegisterOccluderKind(services);
    // The physics gets at the boxes through this installed geometry and not through the Occluder
    // class. The pointer outlives the test, which is why TearDown takes it out again.
    scene::InstallObjectGeometry(&objects::ObjectNodeGeometry());
  }
  void TearDown() override {
    scene::InstallObjectGeometry(nullptr);
    SceneTest::TearDown();
  }
};

TEST_F(OccluderInSceneTest, ReadBoxesReachTheCollisionCache) {
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse(
      "<object><occluder><box><center z=\"10\"/><bbox x=\"50\" y=\"50\" z=\"10\"/></box></occluder></object>"));
  auto* object = new scene::GAME_OBJECT;
  (void)object->MakeBones(1);
  (void)object->SetBonePosition(0, vec3_t(100, 0, 0));
  (void)object->SetBoneBBox(0, 80.0, vec3_t(50, 50, 20));
  // The world matrix of bone 0 has to hold the x of 100 before the physics asks for the box, and
  // the setters above come before this call for that reason.
  object->UpdateBones(1);
  object->superclass = 1;
  scene::ReadChildNodes(*object, *document.Root(), 0);
  EXPECT_TRUE(object->flags & scene::kObjectHasOccluders);
  Scene().Add(object, 0);
  // The default room must exist before the object can be entered into room 0 below.
  Scene().areas.CreateDefaultRoom();
  object->room = 0;
  ASSERT_TRUE(Scene().areas.GetRoom(0).AddEntry(object));
  auto cache = std::make_unique<physics::CollisionCache>();
  // The cache is filled in two steps: the first collects the sources around the point, the second
  // turns what was collected into triangles, so their order cannot change.
  physics::GatherSources(&Scene(), *cache, {100, 0, 0}, 200, 200, nullptr, 0);
  physics::BuildCollisionCache(*cache, physics::CacheBuilder::RigidBody, {100, 0, 0}, 500, nullptr);
  // Six faces of two triangles make 12. The check is fatal because the lines below read the first
  // triangle.
  ASSERT_EQ(cache->triangleCount, 12);
  // The bone's x of 100 less the half size of 50 gives 50, and the box's centre z of 10 less its
  // half height of 10 gives 0. A box not placed by the bone would give -50 for x.
  EXPECT_EQ(cache->triangles[0][0].x, 50.0f);
  EXPECT_EQ(cache->triangles[0][0].z, 0.0f);
}

}  // namespace
