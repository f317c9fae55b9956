// The sample game's shiny shader on Mesa, on every render path it runs: a sphere of
// material "shiny" (no light, a black ambient, so only its reflection pass shows) before a
// cube map whose six faces have six colours, bound where the pass asks for the nearest
// environment point's map. Where a mirror would, the sphere shows the face behind the
// eye in its middle and the faces to either side towards its edges; a reflected ray
// pointing the wrong way, a map not bound as a cube, or a pass missing on a path
// shows another colour or none. The e2e picture sees paths 4 and 3 only.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "MesaSceneTest.h"
#include "tools/meshgen/MeshShapes.h"

namespace {

using core::vec3_t;
using render::gl;

using Rgb = std::array<int, 3>;

// The cube faces' colours, in GL's face order +x, -x, +y, -y, +z, -z.
constexpr Rgb kFaceColours[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 255, 255}, {0, 255, 255}};

constexpr vec3_t kEye{0, -200, 0};

class MesaReflectionTest : public MesaSceneTest, public ::testing::WithParamInterface<int> {
 protected:
  MesaReflectionTest() { renderPath = GetParam(); }

  void SetUp() override {
    MesaSceneTest::SetUp();
    WriteText(folder.path / "polished.MAT.TXT",
              "shader shiny\ndiffuse_map white\nlight_map white\nnormal_map white\nspecular_color 1 1 1\n");
    meshgen::Mesh sphere;
    meshgen::BuildSphere(sphere, 50, 16, 32, "polished");
    WriteText(folder.path / "sphere.meat3", MeatBytes(sphere));
    theScene->ambientColour = vec3_t(0, 0, 0);

    cube = NewTexture();
    gl.BindTexture(GL_TEXTURE_CUBE_MAP, cube);
    for (int face = 0; face < 6; ++face) {
      std::vector<uint8_t> texels;
      for (int i = 0; i < 16; ++i) texels.insert(texels.end(), {uint8_t(kFaceColours[face][0]),
                                                             uint8_t(kFaceColours[face][1]),
                                                             uint8_t(kFaceColours[face][2]), 255});
      gl.TexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    texels.data());
    }
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    targets.bindNearestEnvironment = [this](const vec3_t& position) {
      nearestAsked.push_back(position);
      gl.BindTexture(GL_TEXTURE_CUBE_MAP, cube);
    };

    FrameAt(1000);
    ball = Object("ball", vec3_t(0, 0, 0), vec3_t(50, 50, 50), "<lod3 meatname=\"sphere.meat3\"/>");
    ASSERT_NE(MeshOf(ball), nullptr) << Log();
    main().viewMatrix.SetLookAt(kEye, vec3_t(0, 0, 0), vec3_t(0, 0, 1));
    device.eyePosition = kEye;
  }

  // One frame of the main target with the ball the only visible object and no light.
  void DrawFrame() {
    FrameAt(clockMs + 33);
    render::RenderTarget& view = main();
    view.BeginScene(theScene->GetTime());
    scene::LINK::UpdateTree(ball, theScene->GetTime());
    view.visibleCount = 0;
    view.visibleNodes[view.visibleCount++] = ball;
    view.RenderScene();
  }


  GLuint cube = 0;
  scene::GAME_OBJECT* ball = nullptr;
  std::vector<vec3_t> nearestAsked;
};

TEST_P(MesaReflectionTest, TheSphereMirrorsTheCubeFacesAroundTheEye) {
  DrawFrame();
  ASSERT_FALSE(nearestAsked.empty()) << "the env pass asks for the nearest point's map\n" << Log();
  EXPECT_EQ(nearestAsked.front().Len(), 0.0f) << "at the object's position";
  // A point of the sphere facing (x, -y, z) reflects the ray from the eye at -y.
  const struct {
    vec3_t normal;
    int face;
    const char* where;
  } rows[] = {
      {vec3_t(0, -1, 0), 3, "the middle mirrors what is behind the eye (-y)"},
      {vec3_t(-0.7071f, -0.7071f, 0), 1, "the left side mirrors -x"},
      {vec3_t(0.7071f, -0.7071f, 0), 0, "the right side mirrors +x"},
      {vec3_t(0, -0.7071f, 0.7071f), 4, "the top mirrors +z"},
      {vec3_t(0, -0.7071f, -0.7071f), 5, "the bottom mirrors -z"},
  };
  for (const auto& row : rows) {
    const vec3_t point(row.normal.x * 50, row.normal.y * 50, row.normal.z * 50);
    const std::array<uint8_t, 4> pixel = MainPixelAt(point);
    const Rgb seen = {pixel[0], pixel[1], pixel[2]};
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(seen[channel], kFaceColours[row.face][channel], 24)
          << row.where << ": (" << seen[0] << ", " << seen[1] << ", " << seen[2] << ")";
    }
  }
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Paths, MesaReflectionTest, ::testing::Values(4, 3, 1, 5, 0, 2));

}  // namespace
