// Light sources: reading over the defaults, the spot's spread held inside (0, 180), what
// an update offers the current target by type, radius, flare and shaft, the element
// written back, the clone, the script getters, the light matrix and the cone frustum
// (with the light's own owner-bone rule), the 64-name objects list, and the listed
// objects matched by handle.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "objects/LightSource.h"
#include "platform/Xml.h"
#include "render/RenderTarget.h"
#include "scene/BoundingVolumes.h"
#include "scene/GameObject.h"
#include "scene/NodeFixture.h"

namespace {

using core::vec3_t;
using objects::LightSource;

class LightSourceTest : public test::NodeTest {
 protected:
  void TearDown() override {
    // Some tests leave the current target pointing at a RenderTarget on their own stack, which is
    // gone by the time this runs. Clearing the pointer here keeps a later test from updating a
    // light into it.
    render::SetCurrentTarget(nullptr);
    NodeTest::TearDown();
  }
  // A light read from text, on owner when given.
  std::unique_ptr<LightSource> Read(const std::string& text, scene::GAME_OBJECT* owner = nullptr) {
    // The document dies when this function returns, while the tests go on reading names from the
    // light, so LoadXml has to keep its own copies.
    platform::XmlDocument document;
    // These are EXPECT and not ASSERT because a fatal gtest assertion needs a function returning
    // void, and this one returns the light.
    EXPECT_TRUE(document.Parse(text)) << document.ErrorText();
    auto light = std::make_unique<LightSource>(owner);
    EXPECT_TRUE(light->LoadXml(*document.Root()));
    return light;
  }
};

// The types used in these tests are 0 for the sun, 1 for a point light, 2 for a light without a
// cone and 3 for a spot. Nothing in the element sets one here, so these values come from the
// constructor.
TEST_F(LightSourceTest, AnEmptyElementGivesTheDefaults) {
  const auto light = Read("<light_source/>");
  EXPECT_EQ(light->GetType(), render::kLinkTypeLight);
  EXPECT_EQ(light->lightType, 1);
  EXPECT_EQ(light->radius, 0.0f);
  EXPECT_EQ(light->spreadAngle, 90.0f);
  EXPECT_FALSE(light->castShadows);
  EXPECT_EQ(light->flareSize, 0.0f);
  EXPECT_FALSE(light->drawShaft);
  // A texture handle of 0 stands for no texture; an element that names none must leave both
  // handles there.
  EXPECT_EQ(light->projectedTexture, 0u);
  EXPECT_EQ(light->flareTexture, 0u);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(light->colour[c], 1.0f);
    EXPECT_EQ(light->shaftColour[c], 1.0f);
  }
  EXPECT_EQ(light->direction.z, 0.0f);
  EXPECT_TRUE(light->objectNames.empty());
}

// This is not a plain clamp to 1..179. A value at or past an end of the open interval is replaced
// by 1 or 179, while 0.5 and 179.5 lie inside it and stay. The ends matter because the spot's
// matrix scales by tan(90 - spread / 2): 180 would give tan(0) = 0 and flatten it, and 0 would
// give the unbounded tan(90).
TEST_F(LightSourceTest, OnlyASpotHoldsItsSpreadInsideTheOpenHalfTurn) {
  struct Case {
    int type;
    const char* spread;  // null: no attribute
    float expected;
    const char* reason;
  } cases[] = {
      {3, "200", 179.0f, "past a half turn"},
      {3, "180", 179.0f, "a half turn itself"},
      {3, "179.5", 179.5f, "just inside"},
      {3, "0", 1.0f, "zero"},
      {3, "-5", 1.0f, "negative"},
      {3, "0.5", 0.5f, "just above zero"},
      {3, nullptr, 90.0f, "absent"},
      {1, "200", 200.0f, "a point light keeps whatever it read"},
      {2, "-5", -5.0f, "so does a light without a cone"},
  };
  for (const Case& c : cases) {
    std::string text = "<light_source light_type=\"" + std::to_string(c.type) + "\" radius=\"10\" ";
    // Leaving the attribute out is a case of its own: the default of 90 must come through the
    // spot's check unchanged.
    if (c.spread) text += std::string("spread_angle=\"") + c.spread + "\" ";
    const auto light = Read(text + "/>");
    EXPECT_EQ(light->spreadAngle, c.expected) << c.reason;
    // The getter returns a double. Widening a float is exact, so the comparison needs no
    // tolerance.
    EXPECT_EQ(light->GetSpreadAngle(), double(c.expected)) << c.reason;
  }
}

// The radius gates everything for types 1 to 3: at 0 or below, the light is neither listed nor
// queued, whatever its flare or shaft. Type 0 skips that gate and goes to the target's directional
// slot instead of the light list, so its count stays 0. Past the gate, a flare size above 0 or the
// shaft flag is enough to queue the light.
TEST_F(LightSourceTest, AnUpdateOffersTheLightAndQueuesItsFlareAndShaftByTypeAndRadius) {
  struct Case {
    int type;
    float radius;
    float flareSize;
    int drawShaft;
    int listed;          // entries of the light list after the update
    bool isDirectional;  // became the target's directional light
    bool isQueued;       // in the deferred list
    const char* reason;
  } cases[] = {
      {1, 0.0f, 0.0f, 0, 0, false, false, "a point light of radius 0 is not offered"},
      {1, 0.0f, 2.0f, 0, 0, false, false, "nor is its flare queued"},
      {1, -3.0f, 0.0f, 1, 0, false, false, "a negative radius the same"},
      {1, 5.0f, 0.0f, 0, 1, false, false, "a point light"},
      {1, 5.0f, 2.0f, 0, 1, false, true, "with a flare"},
      {2, 5.0f, 0.0f, 1, 1, false, true, "draw_shaft queues any type (only spots draw it)"},
      {3, 5.0f, 0.0f, 1, 1, false, true, "a spot with its shaft"},
      {3, 0.0f, 2.0f, 1, 0, false, false, "a spot of radius 0"},
      {0, 0.0f, 2.0f, 0, 0, true, true, "the sun with radius 0 still queues its flare"},
      {0, 0.0f, 0.0f, 0, 0, true, false, "the sun without a flare is only the directional light"},
  };
  scene::GAME_OBJECT owner;
  // The light's bone id is 0 by default, so one bone is enough to place it.
  ASSERT_TRUE(owner.MakeBones(1));
  for (const Case& c : cases) {
    // A new target for each case starts from empty lists, so the counts below belong to this one
    // update.
    render::RenderTarget target{"test_target"};
    render::SetCurrentTarget(&target);
    auto* light = new LightSource(&owner);
    owner.Attach(light);
    light->lightType = c.type;
    light->radius = c.radius;
    light->flareSize = c.flareSize;
    light->drawShaft = uint8_t(c.drawShaft);
    light->Update(10);
    EXPECT_EQ(target.lightCount, c.listed) << c.reason;
    // Comparing the pointer, not just testing for null, shows that this very light took the slot;
    // for the listed types the slot must not hold it.
    EXPECT_EQ(target.directionalLight.light == light, c.isDirectional) << c.reason;
    EXPECT_EQ(target.deferredCount, c.isQueued ? 1 : 0) << c.reason;
    // The target still holds pointers to the light after the update, so it stops being current
    // before the light is destroyed.
    render::SetCurrentTarget(nullptr);
    light->Delete();
  }
}

// The light keeps its default radius of 0 and its owner has no bones, so the update offers nothing
// to the target. The time stamp is stepped back all the same, and that stamp is all this test
// follows.
TEST_F(LightSourceTest, TheDeferredPassDrawsOncePerTime) {
  scene::GAME_OBJECT owner;
  auto* light = new LightSource(&owner);
  owner.Attach(light);
  render::RenderTarget target{"test_target"};
  render::SetCurrentTarget(&target);
  // No tree walk runs here, so the stamp it would have left is set by hand. Without it the value
  // of 39 below could not be told from a step down from some other start.
  light->lastUpdateMs = 40;  // as the tree walk stamps it before Update
  light->Update(40);
  EXPECT_EQ(light->lastUpdateMs, 39u) << "one below: a later walk at 40 updates it again";
  light->Render(40);
  EXPECT_EQ(light->lastUpdateMs, 39u) << "outside the deferred pass nothing happens";
  // The two Render calls have the same time and the same stamp of 39 before them; this flag is the
  // one thing that differs, so it alone decides between doing nothing and drawing.
  target.isDeferredPass = true;
  light->Render(40);
  EXPECT_EQ(light->lastUpdateMs, 40u) << "drawn, and stamped";
}

// The text is compared whole, so attribute order, four decimals and the \n\r line ends are all
// part of the format. A vector component that is missing reads as 0 and a colour component as 1,
// cast_shadows of 7 is written as 1, and two objects lists become one. A shaft colour without
// draw_shaft is read but not written, so it is lost on saving.
TEST_F(LightSourceTest, TheElementIsWrittenBackAndReadsTheSame) {
  struct Case {
    const char* element;
    const char* saved;
    const char* reason;
  } cases[] = {
      {"<light_source owner_bone_id=\"2\" light_type=\"3\" radius=\"250\" spread_angle=\"60\" cast_shadows=\"7\" "
       "draw_shaft=\"1\" flare_size=\"1.5\" texture=\"spot_cube\" flare=\"flare&amp;glow\">"
       "<position x=\"1\" y=\"2\" z=\"3\"/><direction x=\"90\"/><color r=\"0.5\" a=\"0.25\"/>"
       "<shaft_color g=\"0.125\"/><objects><object name=\"crate\"/><object/></objects>"
       "<objects><object name=\"a&lt;b\"/></objects></light_source>",
       "<light_source owner_bone_id=\"2\" light_type=\"3\" radius=\"250.0000\" spread_angle=\"60.0000\" "
       "cast_shadows=\"1\" draw_shaft=\"1\" flare_size=\"1.5000\" texture=\"spot_cube\" flare=\"flare&amp;glow\" >"
       "<position x=\"1.0000\" y=\"2.0000\" z=\"3.0000\" />\n\r"
       "<direction x=\"90.0000\" y=\"0.0000\" z=\"0.0000\" />\n\r"
       "<color r=\"0.5000\" g=\"1.0000\" b=\"1.0000\" a=\"0.2500\" />\n\r"
       "<shaft_color r=\"1.0000\" g=\"0.1250\" b=\"1.0000\" a=\"1.0000\" />\n\r"
       "<objects>\n\r<object name=\"crate\" />\n\r<object name=\"a&lt;b\" />\n\r</objects>\n\r"
       "</light_source>\n\r",
       "both textures, a shaft and two objects lists (an entry without a name skipped)"},
      {"<light_source radius=\"5\"><shaft_color r=\"0\"/></light_source>",
       "<light_source owner_bone_id=\"0\" light_type=\"1\" radius=\"5.0000\" spread_angle=\"90.0000\" "
       "cast_shadows=\"0\" draw_shaft=\"0\" flare_size=\"0.0000\" >"
       "<position x=\"0.0000\" y=\"0.0000\" z=\"0.0000\" />\n\r"
       "<direction x=\"0.0000\" y=\"0.0000\" z=\"0.0000\" />\n\r"
       "<color r=\"1.0000\" g=\"1.0000\" b=\"1.0000\" a=\"1.0000\" />\n\r"
       "</light_source>\n\r",
       "no shaft: no shaft_color, no texture attributes, no objects"},
      {"<light_source light_type=\"0\" flare_size=\"2\" flare=\"0123456789012345678901234567890123456789\"/>",
       "<light_source owner_bone_id=\"0\" light_type=\"0\" radius=\"0.0000\" spread_angle=\"90.0000\" "
       "cast_shadows=\"0\" draw_shaft=\"0\" flare_size=\"2.0000\" flare=\"0123456789012345678901234567890\" >"
       "<position x=\"0.0000\" y=\"0.0000\" z=\"0.0000\" />\n\r"
       "<direction x=\"0.0000\" y=\"0.0000\" z=\"0.0000\" />\n\r"
       "<color r=\"1.0000\" g=\"1.0000\" b=\"1.0000\" a=\"1.0000\" />\n\r"
       "</light_source>\n\r",
       "only a flare; its name cut to 31 characters"},
  };
  for (const Case& c : cases) {
    const auto light = Read(c.element);
    EXPECT_EQ(light->SaveXML(), c.saved) << c.reason;
    // Saving what was saved must give the same text again. This catches a value that drifts on
    // each pass, such as an escape applied twice or a name cut shorter each time.
    EXPECT_EQ(Read(light->SaveXML())->SaveXML(), c.saved) << c.reason << ", read back";
  }
}

TEST_F(LightSourceTest, PastSixtyFourObjectNamesTheRestAreIgnoredWithOneLine) {
  // 64 is the last count that fits, 65 the first that does not, and 70 shows that six surplus
  // names still give a single log line.
  for (int count : {64, 65, 70}) {
    std::string text = "<light_source><objects>";
    for (int i = 0; i < count; ++i) text += "<object name=\"o" + std::to_string(i) + "\"/>";
    // The log grows over the whole loop, so its text so far is kept and only what this read adds
    // is compared.
    const std::string before = LogText();
    const auto light = Read(text + "</objects></light_source>");
    EXPECT_EQ(light->objectNames.size(), 64u) << count;
    // Names are numbered from 0, so the last of the first 64 is o63. A list that dropped old names
    // to make room would end in o64 or o69 instead.
    EXPECT_EQ(light->objectNames.back(), "o63") << count;
    EXPECT_EQ(LogText().substr(before.size()),
              count > 64 ? "light_source of (no object): more than 64 objects listed, the rest ignored\n" : "")
        << count;
  }
}

TEST_F(LightSourceTest, TheCloneLeavesTheShaftAndTheObjectsListBehind) {
  scene::GAME_OBJECT owner;
  // Bone 2 must exist on the owner, so the light has a real bone at the time it is cloned.
  ASSERT_TRUE(owner.MakeBones(3));
  const auto light = Read(
      "<light_source owner_bone_id=\"2\" light_type=\"3\" radius=\"40\" spread_angle=\"30\" cast_shadows=\"1\" "
      "draw_shaft=\"1\" flare_size=\"3\" texture=\"cube\" flare=\"glow\"><position x=\"4\"/><direction y=\"45\"/>"
      "<color g=\"0.5\"/><shaft_color r=\"0.25\"/><objects><object name=\"x\"/></objects></light_source>",
      &owner);
  // The handles are plain numbers set by hand, distinct from each other so that a swap in the
  // clone would show.
  light->projectedTexture = 7;  // as a manager would have named them
  light->flareTexture = 9;
  // Clone returns a pointer to the base node, and the caller owns it; the cast back holds because
  // the source is a LightSource.
  std::unique_ptr<LightSource> copy(static_cast<LightSource*>(light->Clone()));
  // The clone is not attached to the original's object, though it keeps the bone id for whatever
  // object it is given later.
  EXPECT_EQ(copy->parent, nullptr);
  EXPECT_EQ(copy->ownerBoneId, 2);
  EXPECT_EQ(copy->lightType, 3);
  EXPECT_EQ(copy->projectedTexture, 7u);
  EXPECT_EQ(copy->flareTexture, 9u);
  EXPECT_EQ(copy->textureName, "cube");
  EXPECT_EQ(copy->flareTextureName, "glow");
  EXPECT_EQ(copy->localPosition.x, 4.0f);
  EXPECT_EQ(copy->direction.y, 45.0f);
  EXPECT_EQ(copy->colour[1], 0.5f);
  EXPECT_EQ(copy->radius, 40.0f);
  EXPECT_EQ(copy->spreadAngle, 30.0f);
  EXPECT_TRUE(copy->castShadows);
  EXPECT_EQ(copy->flareSize, 3.0f);
  EXPECT_FALSE(copy->drawShaft) << "the shaft is not copied";
  EXPECT_EQ(copy->shaftColour[0], 1.0f) << "nor its colour";
  EXPECT_TRUE(copy->objectNames.empty()) << "nor the objects list";
  const core::Matrix4x4 identity;
  // The original already had its matrix built while it was read, from its position, rotation and
  // spread. The clone copies those settings but not the matrix, so anything that needs its place
  // has to update it first.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(copy->matrix.m[i], identity.m[i]) << "identity until an update, element " << i;
  copy->projectedTexture = 0;  // no manager here to release a reference to
}

// A light without an owner or an element is enough here, since the setters and getters work on its
// own fields. Alpha is set with the colour but has no output in GetColor, so it is checked on the
// field.
TEST_F(LightSourceTest, TheGettersGiveWhatTheSettersSetAndColourWithoutAlpha) {
  LightSource light;
  light.SetColor(0.25f, 0.5f, 0.75f, 0.1f);
  float r = 0, g = 0, b = 0;
  light.GetColor(r, g, b);
  EXPECT_EQ(r, 0.25f);
  EXPECT_EQ(g, 0.5f);
  EXPECT_EQ(b, 0.75f);
  EXPECT_EQ(light.colour[3], 0.1f);
  light.SetRadius(12.5f);
  light.SetSpreadAngle(33.0f);
  EXPECT_EQ(light.GetRadius(), 12.5);
  EXPECT_EQ(light.GetSpreadAngle(), 33.0);
  light.SetPosition(vec3_t(1, 2, 3));
  light.SetDirection(vec3_t(4, 5, 6));
  vec3_t p, d;
  light.GetPosition(p);
  light.GetDirection(d);
  EXPECT_EQ(p.z, 3.0f);
  EXPECT_EQ(d.x, 4.0f);
}

TEST_F(LightSourceTest, TheSpotConeRunsDownMinusYOfItsMatrixAndItsFrustumHoldsWhatTheConeHolds) {
  // Turned 90 degrees about x, the light's y axis is the world's z: the cone points
  // down -z from the apex (1, 2, 3), 90 degrees wide, 10 long.
  const auto light = Read(
      "<light_source light_type=\"3\" radius=\"10\" spread_angle=\"90\"><position x=\"1\" y=\"2\" z=\"3\"/>"
      "<direction x=\"90\"/></light_source>");
  // The matrix is column-major: elements 4 to 6 are its y axis and 12 to 14 its position. Reading
  // the element has already built it, so no update is called before these checks.
  const float* m = light->matrix.m;
  EXPECT_NEAR(m[4], 0.0f, 1e-5f);
  EXPECT_NEAR(m[5], 0.0f, 1e-5f);
  EXPECT_NEAR(m[6], 1.0f, 1e-5f) << "column 1 (y) is the world's z, so -y points down z";
  // The scale is tan(90 - spread / 2). A spread of 90 gives tan(45) = 1, so the x axis keeps its
  // unit length here, and the 60 degree spread further down is what shows the scale at work.
  EXPECT_NEAR(m[0], 1.0f, 1e-5f) << "tan(90 - 45) scales x";
  EXPECT_NEAR(m[12], 1.0f, 1e-5f);
  EXPECT_NEAR(m[14], 3.0f, 1e-5f);
  // The apex is at z 3 and the radius is 10, so the far plane lies at z -7. At z -2 the depth is 5
  // and the half width is 5 x tan(45) = 5, which puts 4.9 inside and 5.1 outside. No point is off
  // the axis in both x and y, so the corners of the frustum are left untested.
  struct Case {
    vec3_t point;
    bool isInside;
    const char* reason;
  } cases[] = {
      {vec3_t(1, 2, -2), true, "half way down the axis"},
      {vec3_t(1, 2, -6.9f), true, "just before the far plane"},
      {vec3_t(1, 2, -7.1f), false, "just past the far plane"},
      {vec3_t(1, 2, 4), false, "behind the apex"},
      {vec3_t(1 + 4.9f, 2, -2), true, "just inside the 45 degree side at depth 5"},
      {vec3_t(1 + 5.1f, 2, -2), false, "just outside that side"},
      {vec3_t(1, 2 - 5.1f, -2), false, "outside the side across"},
      {vec3_t(1, 2 + 4.9f, -2), true, "inside the side across"},
  };
  for (const Case& c : cases) EXPECT_EQ(scene::PointInPlanes(light->cone, c.point), c.isInside) << c.reason;

  light->SetSpreadAngle(60.0f);
  // The matrix and the planes are derived values, rebuilt here from the new spread.
  light->UpdateMatrix();
  EXPECT_NEAR(light->matrix.m[0], std::tan(60.0f * 0.01745328f), 1e-4f) << "tan(90 - 30)";
  // At depth 5 the half width is now 5 x tan(30), about 2.9, so the point at 4.9 that was inside
  // before falls out. This shows that the planes were rebuilt too, not just the matrix.
  EXPECT_EQ(scene::PointInPlanes(light->cone, vec3_t(1 + 4.9f, 2, -2)), false) << "narrower now";
}

TEST_F(LightSourceTest, OnlyABoneTheOwnerHasMovesTheLight) {
  scene::GAME_OBJECT owner;
  ASSERT_TRUE(owner.MakeBones(2));
  // The two world matrices are set directly, with offsets far enough apart that the resulting x
  // names the frame used: 50 + 5 for bone 0, 100 + 5 for bone 1, and 5 alone when no bone applies.
  owner.bones[0].world.Translate(50, 0, 0);
  owner.bones[1].world.Translate(100, 0, 0);
  struct Case {
    int boneId;
    float x;
    const char* reason;
  } cases[] = {
      {1, 105.0f, "bone 1"},
      {0, 55.0f, "bone 0"},
      {2, 5.0f, "one past the bones: the light's own frame, not bone 0"},
      {-1, 5.0f, "negative: its own frame too, never an index before the bones"},
      {-1000000, 5.0f, "far negative"},
  };
  for (const Case& c : cases) {
    auto* light = new LightSource(&owner);
    owner.Attach(light);
    // Type 2 has no cone to scale the matrix, and unlike the sun it keeps its position, so element
    // 12 is just the sum of the two offsets.
    light->lightType = 2;
    light->ownerBoneId = c.boneId;
    light->localPosition = vec3_t(5, 0, 0);
    light->UpdateMatrix();
    // Small whole numbers are exact in a float, so this can be an exact comparison.
    EXPECT_EQ(light->matrix.m[12], c.x) << c.reason;
    light->Delete();
  }
}

TEST_F(LightSourceTest, TheSunsMatrixLeavesOutThePosition) {
  // The sun is used for its direction, and its position of (7, 8, 9) must not reach the matrix.
  // The point light below reads the same position and keeps it, which shows that the zeros come
  // from the type and not from a failed read.
  const auto light = Read("<light_source light_type=\"0\"><position x=\"7\" y=\"8\" z=\"9\"/></light_source>");
  EXPECT_EQ(light->matrix.m[12], 0.0f);
  EXPECT_EQ(light->matrix.m[14], 0.0f);
  const auto point = Read("<light_source light_type=\"1\"><position x=\"7\" y=\"8\" z=\"9\"/></light_source>");
  EXPECT_EQ(point->matrix.m[14], 9.0f);
}

TEST_F(LightSourceTest, AListedObjectIsMatchedByItsHandleNotItsAddress) {
  // This object is on the heap because it has to be deleted halfway through the test, while the
  // light still lists its handle.
  auto* listed = new scene::GAME_OBJECT;
  scene::GAME_OBJECT other;
  LightSource light;
  // IsLightListed takes the renderer's record, which the light itself is, so the handles set on
  // the light below are the ones it sees.
  render::LIGHT_SOURCE& record = light;
  EXPECT_TRUE(render::IsLightListed(record, other)) << "no list: every object";
  // The 0 stands before the real handle, so the search has to go on past an entry that matches
  // nothing.
  light.objectHandles = {0, listed->Handle()};
  // If the object's handle were 0, the first entry would match it and the checks below would prove
  // nothing.
  ASSERT_NE(listed->Handle(), 0u);
  EXPECT_TRUE(render::IsLightListed(record, *listed));
  EXPECT_FALSE(render::IsLightListed(record, other));
  // The address is kept as a bare pointer just for the message below; the deleted object is not
  // touched through it.
  const void* const address = listed;
  delete listed;
  // A new object, often at the address just freed: the light must not take it for the
  // deleted one.
  auto* newcomer = new scene::GAME_OBJECT;
  // The light still holds the old handle. A match by address would light the newcomer whenever the
  // allocator reuses the block, and the message says whether that happened in this run.
  EXPECT_FALSE(render::IsLightListed(record, *newcomer))
      << (static_cast<const void*>(newcomer) == address ? "same address" : "another address");
  delete newcomer;
}

}  // namespace
