// A light's pass on Mesa with the sample game's shader setups, on the ARB path and on the
// two paths whose fragment stage is the texture shader and register combiners (run on
// our emulation): a flat white floor with a flat normal map, no ambient light and no
// specular colour (drawn as it is and skinned on the card), lit by one omni light, or one
// spot light projecting a white picture, above it. Every path must draw the light as the ARB programs compute it: the light's
// colour times N.L times the fade towards the light's radius, 1 - (d / radius)^2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "MesaSceneTest.h"
#include "render/LightNodes.h"

namespace {

using core::vec3_t;
using render::gl;

constexpr vec3_t kEye{0, 0, 420};
constexpr vec3_t kLamp{0, 0, 100};
constexpr float kRadius = 300.0f;
constexpr float kColour = 0.8f;

class MesaLightPassesTest : public MesaSceneTest, public ::testing::WithParamInterface<int> {
 protected:
  MesaLightPassesTest() { renderPath = GetParam(); }

  void SetUp() override {
    MesaSceneTest::SetUp();
    // The normal map "flat" is one texel pointing straight out of the surface.
    flat = NewTexture();
    gl.BindTexture(GL_TEXTURE_2D, flat);
    const uint8_t up[4] = {128, 128, 255, 255};
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, up);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    materials.SetTextures({[this](const char* name, uint32_t) { return std::string(name) == "flat" ? flat : white; },
                           {},
                           [](const char* name) { return render::FindShaderIndex(name); }});
    WriteText(folder.path / "lit.MAT.TXT",
              "shader bump\ndiffuse_map white\nlight_map white\nnormal_map flat\nspecular_color 0 0 0\n");
    WriteText(folder.path / "soft.MAT.TXT",
              "shader skinned\ndiffuse_map white\nlight_map white\nnormal_map flat\nspecular_color 0 0 0\n");
    WriteText(folder.path / "floor.meat3", MeatBytes(GridFloor(800, 40, "lit")));
    // The same floor skinned on the card, all of it on its one bone.
    meshgen::Mesh skinned = GridFloor(800, 40, "soft");
    skinned.bindMatrices.assign(1, core::Matrix4x4());
    WriteText(folder.path / "skinned.meat3", MeatBytes(skinned));
    theScene->ambientColour = vec3_t(0, 0, 0);
    FrameAt(1000);
    floor = Object("floor", vec3_t(0, 0, 0), vec3_t(400, 400, 1), "<lod3 meatname=\"floor.meat3\"/>");
    ASSERT_NE(MeshOf(floor), nullptr) << Log();
    skinnedFloor = Object("skinned", vec3_t(0, 0, 0), vec3_t(400, 400, 1), "<lod3 meatname=\"skinned.meat3\"/>",
                          scene::kListDynamic);
    ASSERT_NE(MeshOf(skinnedFloor), nullptr) << Log();
    ASSERT_EQ(MeshOf(skinnedFloor)->skinType, render::kMeatHardwareSkin);

    lamp.lightType = render::kLightOmni;
    lamp.localPosition = kLamp;
    lamp.radius = kRadius;
    lamp.colour[0] = lamp.colour[1] = lamp.colour[2] = kColour;
    main().viewMatrix.SetLookAt(kEye, vec3_t(0, 0, 0), vec3_t(0, 1, 0));
    device.eyePosition = kEye;
  }

  // One frame of the main target with one floor visible and the lamp added.
  void DrawFrame(scene::GAME_OBJECT* object) {
    FrameAt(clockMs + 33);
    render::RenderTarget& view = main();
    view.BeginScene(theScene->GetTime());
    scene::LINK::UpdateTree(object, theScene->GetTime());
    view.visibleCount = 0;
    view.visibleNodes[view.visibleCount++] = object;
    view.AddLight(&lamp);
    view.RenderScene();
  }

  GLuint flat = 0;
  scene::GAME_OBJECT* floor = nullptr;
  scene::GAME_OBJECT* skinnedFloor = nullptr;
  render::LIGHT_SOURCE lamp;
};

// The ARB program's light on a point of the floor, in 0..255.
double ExpectedLight(const vec3_t& point) {
  const double dx = kLamp.x - point.x, dy = kLamp.y - point.y, dz = kLamp.z - point.z;
  const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double facing = std::max(0.0, dz / distance);
  const double fade = std::max(0.0, 1.0 - (distance / kRadius) * (distance / kRadius));
  return 255.0 * kColour * facing * fade;
}

TEST_P(MesaLightPassesTest, OmniAndSpotLightsLightTheFloorAsTheArbProgramsDo) {
  struct Row {
    int type;
    bool isSkinned;  // drawn by the light's twin for meshes skinned on the card
  };
  const GLuint picture = WhiteCube();
  for (const Row row : {Row{render::kLightOmni, false}, Row{render::kLightSpot, false}, Row{render::kLightOmni, true},
                        Row{render::kLightSpot, true}}) {
    lamp.lightType = row.type;
    lamp.projectedTexture = row.type == render::kLightSpot ? picture : 0;
    DrawFrame(row.isSkinned ? skinnedFloor : floor);
    ASSERT_EQ(gl.GetError(), GLenum(GL_NO_ERROR)) << Log();
    // Under the lamp, and out towards its radius, where the fade takes most of the light,
    // and beyond it, where the light gives nothing.
    const vec3_t probes[] = {{0, 0, 0}, {0, 90, 0}, {150, 0, 0}, {0, -200, 0}, {240, 0, 0}, {330, 0, 0}};
    for (const vec3_t& probe : probes) {
      const double expected = ExpectedLight(probe);
      EXPECT_NEAR(RedAt(probe), expected, 6.0)
          << "path " << renderPath << ", light type " << row.type << (row.isSkinned ? ", skinned" : "") << " at ("
          << probe.x << ", " << probe.y << "): N.L times fade gives " << expected;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, MesaLightPassesTest, ::testing::Values(4, 0, 2));

}  // namespace
