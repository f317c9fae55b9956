// The level lightmap's colour on Mesa with the sample game's shader setups: each mesh's
// ambient pass takes the lightmap colour at its own object's position. Two boxes drawn
// one after the other with the same material, one where the map is red and one where it
// is blue, must show red and blue on every path that draws them, and the same colours
// on the ATI shader path (3) as on the ARB path (4). The ATI path once showed both in
// the colour of the box drawn first.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "MesaSceneTest.h"
#include "tools/meshgen/MeshShapes.h"

namespace {

using core::vec3_t;
using render::gl;

constexpr vec3_t kEye{0, -400, 60};
constexpr vec3_t kRed{1.0f, 0.25f, 0.25f};
constexpr vec3_t kBlue{0.25f, 0.25f, 1.0f};
constexpr float kAmbient = 0.8f;
constexpr float kBoxX[] = {-120.0f, 120.0f, -240.0f};

class MesaLightmapTest : public MesaSceneTest, public ::testing::WithParamInterface<int> {
 protected:
  MesaLightmapTest() { renderPath = GetParam(); }

  void SetUp() override {
    MesaSceneTest::SetUp();
    WriteText(folder.path / "plain.MAT.TXT", "shader bump\ndiffuse_map white\nlight_map white\nnormal_map white\n");
    meshgen::Mesh box;
    meshgen::BuildBox(box, vec3_t(100, 100, 120), "plain", 64);
    WriteText(folder.path / "box.meat3", MeatBytes(box));
    theScene->ambientColour = vec3_t(kAmbient, kAmbient, kAmbient);
    // Red left of x = 0, blue right of it; every sample is counted.
    targets.sampleLightmap = [this](const vec3_t& point) {
      samples.push_back(point);
      return point.x < 0.0f ? kRed : kBlue;
    };
    FrameAt(1000);
    for (const float x : kBoxX) {
      boxes.push_back(Object(("box" + std::to_string(boxes.size())).c_str(), vec3_t(x, 0, 0), vec3_t(50, 50, 60),
                             "<lod3 meatname=\"box.meat3\"/>"));
      boxes.back()->bones[0].centre = vec3_t(0, 0, 60);
      ASSERT_NE(MeshOf(boxes.back()), nullptr) << Log();
    }
    main().viewMatrix.SetLookAt(kEye, vec3_t(0, 0, 60), vec3_t(0, 0, 1));
    device.eyePosition = kEye;
  }

  std::vector<scene::GAME_OBJECT*> boxes;
  std::vector<vec3_t> samples;
};

TEST_P(MesaLightmapTest, EachMeshTakesTheLightmapColourAtItsOwnPosition) {
  RenderVisible(boxes, [this](render::RenderTarget&) { samples.clear(); });
  ASSERT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
  ASSERT_EQ(samples.size(), boxes.size()) << "one sample a mesh, at its object's position";
  for (size_t i = 0; i < boxes.size(); ++i) EXPECT_FLOAT_EQ(samples[i].x, kBoxX[i]);
  // The box fronts face the eye (y = -50); drawn red, blue, red: the second and third
  // each change the colour the one before left.
  struct Probe {
    float x;
    vec3_t colour;
    const char* what;
  };
  for (const Probe& probe : {Probe{-120, kRed, "first box, red"}, Probe{120, kBlue, "second box, blue"},
                             Probe{-240, kRed, "third box, red again"}}) {
    SCOPED_TRACE(probe.what);
    const std::array<uint8_t, 4> seen = MainPixelAt(vec3_t(probe.x, -50, 60));
    EXPECT_NEAR(seen[0], probe.colour.x * kAmbient * 255.0f, 6);
    EXPECT_NEAR(seen[1], probe.colour.y * kAmbient * 255.0f, 6);
    EXPECT_NEAR(seen[2], probe.colour.z * kAmbient * 255.0f, 6);
  }
}

// 4: ARB fragment programs; 3: ATI fragment shaders.
INSTANTIATE_TEST_SUITE_P(ArbAndAti, MesaLightmapTest, ::testing::Values(4, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "Path" + std::to_string(info.param); });

}  // namespace
