/*
 * Checks how a bone turns its local pose into a world matrix and world extents, and how its fields
 * travel through XML text. The pose tests set fields directly, call Update with a parent matrix
 * and compare with matrices written out by hand. The text tests pin the exact output once and
 * otherwise save, parse and load into a fresh bone. Angles go through a matrix on the way out and
 * are compared with a tolerance, while the other fields use values that four decimals hold
 * exactly.
 */
#include "scene/Bone.h"

#include <gtest/gtest.h>

#include "core/MathExpect.h"
#include "platform/Xml.h"
#include "scene/Link.h"

namespace {

using core::Matrix4x4;
using core::vec3_t;
using scene::Bone;

// Needed because the sine and cosine of 90 degrees in float do not come out as exactly 1 and 0.
constexpr float kTolerance = 1e-5f;

// The array reference fixes the length at 16, so passing an array of another size does not
// compile. Elements 12 to 14 hold the translation, as the (1, 2, 3) row below shows.
Matrix4x4 FromElements(const float (&elements)[16]) {
  Matrix4x4 matrix;
  for (int i = 0; i < 16; ++i) matrix.m[i] = elements[i];
  return matrix;
}

// A tolerance of 0 asks for an exact match; callers use it where the numbers are exact in float.
void ExpectVector(const vec3_t& v, vec3_t expected, float tolerance, const char* reason) {
  EXPECT_TRUE(mathtest::VecNear(v, expected, tolerance)) << reason;
}

TEST(BoneTest, UpdateUnderAnIdentityParent) {
  struct Case {
    vec3_t position;
    vec3_t eulerDeg;
    bool isRotated;  // false: the fresh all-zero quaternion
    vec3_t scale;
    vec3_t halfSize;
    float world[16];
    vec3_t extents;
    const char* reason;
  };
  // In the scaled row local x ends up as (0, 1, 0) and local y as (-2, 0, 0): the factor 2 lands
  // on whatever points along the parent's x. Extents add the absolute matrix terms times the half
  // sizes, so in the last row x = 1 * 2 = 2, y = 1 * 1 = 1 and z = 3.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, false, {1, 1, 1}, {0, 0, 0},
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0},
       "a fresh bone is the identity with no extents"},
      {{1, 2, 3}, {0, 0, 0}, false, {1, 1, 1}, {1, 1, 1},
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, {1, 1, 1},
       "the zero quaternion acts as no rotation"},
      {{0, 0, 0}, {0, 0, 90}, true, {2, 1, 1}, {0, 0, 0},
       {0, 1, 0, 0, -2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0},
       "S x R: the scale acts along the parent's x after the rotation, so x turns to y unscaled"},
      {{0, 0, 0}, {0, 0, 90}, true, {1, 1, 1}, {1, 2, 3},
       {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {2, 1, 3},
       "half size (1, 2, 3) turned 90 degrees about z spans (2, 1, 3)"},
  };
  for (const Case& row : cases) {
    Bone bone;
    bone.position = row.position;
    // The setter is not called for unrotated rows, so the quaternion stays as the constructor left
    // it, which is the state those rows are about.
    if (row.isRotated) bone.SetRotationEuler(row.eulerDeg.x, row.eulerDeg.y, row.eulerDeg.z);
    bone.scale = row.scale;
    bone.halfSize = row.halfSize;
    bone.Update(1, Matrix4x4());
    EXPECT_TRUE(mathtest::MatNear(bone.world, FromElements(row.world), kTolerance)) << row.reason;
    ExpectVector(bone.worldExtents, row.extents, kTolerance, row.reason);
  }
}

TEST(BoneTest, UpdateAppliesTheParentAndOnlyModeOne) {
  Matrix4x4 parent;
  parent.Translate(10, 0, 0);
  Bone bone;
  bone.position = vec3_t(1, 2, 3);
  // Had mode 0 run the update, m[12] would be 10 + 1 = 11 instead of the 0 of a fresh bone.
  bone.Update(0, parent);
  EXPECT_EQ(bone.world.m[12], 0.0f) << "mode 0 does nothing";
  bone.Update(1, parent);
  ExpectVector(vec3_t(bone.world.m[12], bone.world.m[13], bone.world.m[14]), vec3_t(11, 2, 3), 0, "parent * local");
}

TEST(BoneTest, BoneElementText) {
  // The centre and scale are left alone, so the expected text also pins their defaults, 0 and 1.
  Bone bone;
  bone.id = 2;
  bone.parentIndex = 0;
  bone.radius = 1.5f;
  bone.position = vec3_t(1, -2, 0.25f);
  bone.halfSize = vec3_t(0.5f, 0.5f, 0.5f);
  bone.SetRotationEuler(0, 0, 90);
  // The Euler angles come back through the matrix: x = atan2(m6, m10) = 0,
  // y = -asin(m2) = -0 (written "-0.0000"), z = atan2(m1, m0) = 90 degrees.
  EXPECT_EQ(bone.SaveXML(),
            "<bone bone_id=\"2\" parent_bone_id=\"0\" radius=\"1.5000\" >\n\r"
            "<position x=\"1.0000\" y=\"-2.0000\" z=\"0.2500\" />\n\r"
            "<center x=\"0.0000\" y=\"0.0000\" z=\"0.0000\" />\n\r"
            "<bbox x=\"0.5000\" y=\"0.5000\" z=\"0.5000\" />\n\r"
            "<rotation x=\"0.0000\" y=\"-0.0000\" z=\"90.0000\" />\n\r"
            "<scale x=\"1.0000\" y=\"1.0000\" z=\"1.0000\" />\n\r"
            "</bone>\n\r");
}

// Loads into a fresh bone, so a field missing from the text shows its default and not the value of
// the bone that was saved. After a failed parse that default bone is returned.
Bone ReadBack(const Bone& bone) {
  platform::XmlDocument document;
  EXPECT_TRUE(document.Parse(bone.SaveXML())) << document.ErrorText();
  Bone read;
  if (document.Root()) read.LoadXML(*document.Root());
  return read;
}

TEST(BoneTest, ARootBoneIsWrittenWithoutParentAndReadsBackWithParentMinusOne) {
  Bone root;
  root.id = 0;
  EXPECT_EQ(root.SaveXML().find("parent_bone_id"), std::string::npos);
  Bone read;
  // The 7 tells "left alone" apart from "reset to -1". The -1 that ReadBack gives below therefore
  // comes from the fresh bone it loads into, not from the text.
  read.parentIndex = 7;  // what the reader starts from is kept when the attribute is missing
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse(root.SaveXML()));
  read.LoadXML(*document.Root());
  EXPECT_EQ(read.parentIndex, 7);
  EXPECT_EQ(ReadBack(root).parentIndex, -1);
}

TEST(BoneTest, AnglesSurviveASaveAndLoad) {
  struct Case {
    vec3_t written;
    vec3_t read;
    const char* reason;
  };
  // At y = 90 the x and z turns share one axis, so only their difference can be recovered: 10 - 30
  // = -20 comes back as x, and z becomes 0.
  const Case cases[] = {
      {{10, 20, 30}, {10, 20, 30}, "within the precision of %.4f"},
      {{10, 90, 30}, {-20, 90, 0}, "near y = 90 the turn comes back as x alone, z 0"},
  };
  for (const Case& row : cases) {
    Bone bone;
    bone.SetRotationEuler(row.written.x, row.written.y, row.written.z);
    const Bone read = ReadBack(bone);
    ExpectVector(read.GetRotationEuler(), row.read, 2e-3f, row.reason);
  }
}

// Values such as 2.25 and 0.5 are exact both in binary and in four decimals, so the round trip can
// be compared without tolerance. A value such as 0.00001 would be written as 0.0000 and lost.
TEST(BoneTest, FieldsSurviveASaveAndLoad) {
  Bone bone;
  bone.id = 3;
  bone.parentIndex = 1;
  bone.radius = 2.25f;
  bone.position = vec3_t(1, 2, 3);
  bone.centre = vec3_t(-1, 0.5f, 0);
  bone.halfSize = vec3_t(4, 5, 6);
  bone.scale = vec3_t(2, 2, 0.5f);
  const Bone read = ReadBack(bone);
  EXPECT_EQ(read.id, 3);
  EXPECT_EQ(read.parentIndex, 1);
  EXPECT_EQ(read.radius, 2.25f);
  ExpectVector(read.position, bone.position, 0, "position");
  ExpectVector(read.centre, bone.centre, 0, "center");
  ExpectVector(read.halfSize, bone.halfSize, 0, "bbox");
  ExpectVector(read.scale, bone.scale, 0, "scale");
}

TEST(BoneTest, XmlVectors) {
  EXPECT_EQ(scene::WriteXmlVector("p", vec3_t(1, 2, 3)), "<p x=\"1.0000\" y=\"2.0000\" z=\"3.0000\" />\n\r");
  struct Case {
    const char* element;
    vec3_t expected;
    const char* reason;
  };
  // Integer attributes are divided by 1024: 2048 gives 2, -512 gives -0.5 and 1 gives
  // 0.0009765625. These are exact in float, hence the zero tolerance below. Plain attributes read
  // as far as the text is a number, after any leading space, so " 3,5" gives 3.
  const Case cases[] = {
      {"<v x=\"1\" ix=\"2048\"/>", {2, 0, 0}, "the ix form wins, 1/1024 per step"},
      {"<v x=\"1.5\" y=\"-2\"/>", {1.5f, -2, 0}, "a missing attribute reads 0"},
      {"<v iy=\"-512\" iz=\"1\"/>", {0, -0.5f, 0.0009765625f}, "negative and single steps"},
      {"<v x=\"abc\" y=\"1e2\" z=\" 3,5\"/>", {0, 100, 3}, "no number reads 0; the C locale stops at the comma"},
  };
  for (const Case& row : cases) {
    platform::XmlDocument document;
    ASSERT_TRUE(document.Parse(row.element));
    ExpectVector(scene::ReadXmlVector(*document.Root()), row.expected, 0, row.reason);
  }
}

}  // namespace
