// Dynamic shadows on Mesa with the sample game's shader setups on path 4: a white floor
// seen at a low angle from the side, and a flat caster plate hovering just above it, lit
// by a directional light from straight above. Which passes run is read from the draws
// (their draw modes); what they do, from the main target's picture at probe pixels.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MesaSceneTest.h"
#include "core/ConsoleVars.h"
#include "render/LightNodes.h"
#include "tools/meshgen/MeshShapes.h"

namespace {

using core::vec3_t;
using render::DrawMode;
using render::gl;
namespace recorded = mesascene::recorded;

constexpr vec3_t kEye{0, -200, 6};

class ShadowsTest : public MesaSceneTest {
 protected:
  void SetUp() override {
    MesaSceneTest::SetUp();
    WriteText(folder.path / "plain.MAT.TXT", "shader bump\ndiffuse_map white\nlight_map white\nnormal_map white\n");
    WriteText(folder.path / "floor.meat3", MeatBytes(GridFloor(600, 30, "plain")));
    meshgen::Mesh plateMesh;
    meshgen::BuildBox(plateMesh, vec3_t(60, 60, 4), "plain", 64);
    WriteText(folder.path / "plate.meat3", MeatBytes(plateMesh));
    theScene->ambientColour = vec3_t(0.8f, 0.8f, 0.8f);

    FrameAt(1000);
    FrameAt(1033);
    floor = Object("floor", vec3_t(0, 0, 0), vec3_t(300, 300, 1), "<lod3 meatname=\"floor.meat3\"/>");
    plate = Object("plate", vec3_t(0, 0, 12), vec3_t(30, 30, 2), "", scene::kListDynamic);
    Read(*plate, "<lod3 meatname=\"plate.meat3\" cast_shadow=\"1\"/>", 1);
    plate->bones[0].centre = vec3_t(0, 0, 2);
    plate->bones[0].radius = 30;
    ASSERT_NE(MeshOf(floor), nullptr) << Log();
    ASSERT_NE(MeshOf(plate), nullptr) << Log();

    sun.lightType = render::kLightDirectional;
    sun.matrix.m[4] = 0;
    sun.matrix.m[5] = 0;
    sun.matrix.m[6] = -1;  // shining straight down
    main().viewMatrix.SetLookAt(kEye, vec3_t(0, 0, 0), vec3_t(0, 0, 1));
    device.eyePosition = kEye;
  }
  void TearDown() override {
    core::cvar::r_shadows->floatValue = 1.0f;
    MesaSceneTest::TearDown();
  }

  void Read(scene::GAME_OBJECT& object, const std::string& children, int listKind) {
    platform::XmlDocument document;
    ASSERT_TRUE(document.Parse("<object>" + children + "</object>"));
    scene::ReadChildNodes(object, *document.Root(), listKind);
  }

  // One frame of the main target with the given objects visible and, with isLit, the
  // sun added as its light update would.
  void DrawFrame(std::vector<scene::GAME_OBJECT*> visible, bool isLit = true) {
    RenderVisible(visible, [&](render::RenderTarget& view) {
      if (isLit) view.AddLight(&sun);
      recorded::rangeDraws = 0;
      recorded::drawModes.clear();
    });
  }

  int DrawsIn(DrawMode mode) const {
    int count = 0;
    for (DrawMode drawn : recorded::drawModes) count += drawn == mode;
    return count;
  }

  scene::GAME_OBJECT* floor = nullptr;
  scene::GAME_OBJECT* plate = nullptr;
  render::LIGHT_SOURCE sun;
};

TEST_F(ShadowsTest, FloorUnderACasterIsDarkerThanOpenFloor) {
  const vec3_t under(0, 0, 0);
  const vec3_t open(120, 40, 0);
  DrawFrame({floor, plate}, false);
  const int unshadowed = RedAt(under);
  EXPECT_GT(unshadowed, 150) << "the white floor in the ambient light";
  EXPECT_EQ(DrawsIn(DrawMode::ShadowReceivers), 0) << "no directional light met yet: no direction, no pass";

  DrawFrame({floor, plate});
  EXPECT_GT(DrawsIn(DrawMode::ShadowCasters), 0);
  EXPECT_GT(DrawsIn(DrawMode::ShadowReceivers), 0);
  EXPECT_EQ(main().drawMode, DrawMode::Normal) << "back to draw mode 0 after the pass";
  EXPECT_EQ(render::CurrentTarget(), &main());
  const int shadowed = RedAt(under);
  const int lit = RedAt(open);
  EXPECT_LT(shadowed + 40, lit) << "under the plate " << shadowed << ", open floor " << lit;
  EXPECT_NEAR(lit, unshadowed, 3) << "open floor keeps its light";

  DrawFrame({floor, plate}, false);
  EXPECT_NEAR(RedAt(under), shadowed, 3) << "a frame without the sun keeps its last direction";
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

// A caster skinned on the card (the "skinned" shader, its shadow step the twin
// bump_shadow_skin) darkens the floor under it as the plain plate does.
TEST_F(ShadowsTest, APlateSkinnedOnTheCardCastsTheSameShadow) {
  const vec3_t under(0, 0, 0);
  const vec3_t open(120, 40, 0);
  DrawFrame({floor, plate});
  const int plainShadow = RedAt(under);
  const int lit = RedAt(open);

  WriteText(folder.path / "soft.MAT.TXT", "shader skinned\ndiffuse_map white\nlight_map white\nnormal_map white\n");
  meshgen::Mesh skinnedMesh;
  meshgen::BuildBox(skinnedMesh, vec3_t(60, 60, 4), "soft", 64);
  skinnedMesh.bindMatrices.assign(1, core::Matrix4x4());
  WriteText(folder.path / "skinned_plate.meat3", MeatBytes(skinnedMesh));
  scene::GAME_OBJECT* skinned = Object("skinned_plate", vec3_t(0, 0, 12), vec3_t(30, 30, 2), "", scene::kListDynamic);
  Read(*skinned, "<lod3 meatname=\"skinned_plate.meat3\" cast_shadow=\"1\"/>", 1);
  skinned->bones[0].centre = vec3_t(0, 0, 2);
  skinned->bones[0].radius = 30;
  ASSERT_NE(MeshOf(skinned), nullptr) << Log();
  ASSERT_EQ(MeshOf(skinned)->skinType, render::kMeatHardwareSkin);

  theScene->DeleteObjectNow(plate);  // the plain plate would cast too
  plate = nullptr;
  DrawFrame({floor, skinned});
  EXPECT_GT(DrawsIn(DrawMode::ShadowCasters), 0);
  EXPECT_NEAR(RedAt(under), plainShadow, 4) << "plain " << plainShadow << ", open floor " << lit;
  EXPECT_NEAR(RedAt(open), lit, 3);
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShadowsTest, NoPassWithoutShadowsOrShadowTarget) {
  core::cvar::r_shadows->floatValue = 0;
  DrawFrame({floor, plate});
  EXPECT_EQ(DrawsIn(DrawMode::ShadowCasters) + DrawsIn(DrawMode::ShadowReceivers), 0) << "r_shadows 0";
  core::cvar::r_shadows->floatValue = 1;

  std::unique_ptr<render::RenderTarget> shadowTarget = std::move(device.shadowTarget);
  DrawFrame({floor, plate});
  EXPECT_EQ(DrawsIn(DrawMode::ShadowCasters) + DrawsIn(DrawMode::ShadowReceivers), 0) << "no shadow target";
  device.shadowTarget = std::move(shadowTarget);
  EXPECT_EQ(main().drawMode, DrawMode::Normal);
}

TEST_F(ShadowsTest, OnlyCastShadowMeshesOfVisibleDynamicObjectsCast) {
  MeshOf(plate)->castShadow = 0;
  DrawFrame({floor, plate});
  EXPECT_EQ(recorded::rangeDraws, 2) << "the floor and the plate, nothing more";
  EXPECT_EQ(main().drawMode, DrawMode::Normal);
  MeshOf(plate)->castShadow = 1;

  // A caster seen by the view but with nothing visible in its light volume.
  scene::GAME_OBJECT* farFloor = Object("far", vec3_t(5000, 0, 0), vec3_t(300, 300, 1), "<lod3 meatname=\"floor.meat3\"/>");
  DrawFrame({farFloor});
  EXPECT_EQ(DrawsIn(DrawMode::ShadowCasters), 0) << "no receiver, no picture";
  EXPECT_EQ(DrawsIn(DrawMode::ShadowReceivers), 0);
}

TEST_F(ShadowsTest, DistanceFogHidesFarCastersHeightFogDoesNot) {
  struct Row {
    float fogStart;
    bool isHeightFog;
    bool isCast;
    const char* reason;
  };
  // The plate's bone lies about 200 units from the eye.
  const Row rows[] = {
      {150, false, false, "beyond the start of distance fog"},
      {250, false, true, "before the start of distance fog"},
      {150, true, true, "height fog takes no caster away"},
  };
  for (const Row& row : rows) {
    theScene->fog.isEnabled = true;
    theScene->fog.startDist = row.fogStart;
    theScene->fog.endDist = 5000;
    theScene->fog.isTypeOne = row.isHeightFog;
    DrawFrame({floor, plate});
    EXPECT_EQ(DrawsIn(DrawMode::ShadowCasters) > 0, row.isCast) << row.reason;
    EXPECT_EQ(DrawsIn(DrawMode::ShadowReceivers) > 0, row.isCast) << row.reason;
  }
  theScene->fog = scene::SceneFog{};
}

}  // namespace
