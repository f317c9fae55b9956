// A spot light over a white floor on Mesa, drawn through the sample game's projecting
// light setup ("bump_cube") on the paths that draw each light in a pass of its own: the
// ARB path and the R200 path, and the NV30 and NV40 paths, which share the ARB texts. The
// light is built as the spot light node builds it (the turn of its direction angles
// placed at its position, times the cone's scale), and its projected picture is a 2-D
// picture loaded the way a spot loads it: face +y of a cube map, the other faces black.
// Inside the cone the floor is lit; outside it the floor stays as the ambient step left it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MesaSceneTest.h"
#include "TextureFixtures.h"
#include "core/Quaternion.h"
#include "render/Culling.h"
#include "render/LightNodes.h"
#include "render/TextureFiles.h"

namespace {

using core::vec3_t;
using render::gl;

// The eye above the floor looking down at its middle, with an up square to the line of
// sight (SetLookAt keeps the up it is given, and a slanted one shears the view).
constexpr vec3_t kEye{0, -300, 500};
constexpr vec3_t kUp{0, 500, 300};
constexpr vec3_t kLightPosition{0, 0, 200};

class SpotLightTest : public MesaSceneTest, public ::testing::WithParamInterface<int> {
 protected:
  SpotLightTest() { renderPath = GetParam(); }

  void SetUp() override {
    MesaSceneTest::SetUp();
    WriteText(folder.path / "plain.MAT.TXT", "shader bump\ndiffuse_map white\nlight_map white\nnormal_map white\n");
    WriteText(folder.path / "floor.meat3", MeatBytes(GridFloor(1000, 40, "plain")));
    theScene->ambientColour = vec3_t(0.1f, 0.1f, 0.1f);
    FrameAt(1000);
    floor = Object("floor", vec3_t(0, 0, 0), vec3_t(500, 500, 1), "<lod3 meatname=\"floor.meat3\"/>");
    ASSERT_NE(MeshOf(floor), nullptr) << Log();
    main().viewMatrix.SetLookAt(kEye, vec3_t(0, 0, 0), kUp);
    device.eyePosition = kEye;
    spot.lightType = render::kLightSpot;
    spot.localPosition = kLightPosition;
    spot.radius = 600.0f;
    spot.projectedTexture = SpotPicture();
  }

  // The picture uploaded as the texture manager uploads a TGA read with the cube flag.
  GLuint SpotPicture() {
    const texfix::Bytes bytes = texfix::SpotDiscTga(16);
    render::TextureFileImages file;
    EXPECT_TRUE(render::LoadTGA(bytes, render::kTextureCube, 256, file));
    const GLuint name = NewTexture();
    for (render::TextureImage& image : file.images) {
      image.textureName = name;
      EXPECT_TRUE(device.UploadTexture(&image));
    }
    return name;
  }

  // The spot's matrix and cone: the turn of the direction angles (degrees) placed at the
  // light, times the cone's scale (x and z by tan(90 - spread / 2), the axis -y).
  void Aim(vec3_t angles, float spreadDeg) {
    core::Quaternion turn;
    turn.FromEuler(angles.x, angles.y, angles.z);
    core::Matrix4x4 placed;
    turn.ToMatrix(placed);
    placed.m[12] = kLightPosition.x;
    placed.m[13] = kLightPosition.y;
    placed.m[14] = kLightPosition.z;
    core::Matrix4x4 scale;
    const float t = std::tan((90.0f - spreadDeg * 0.5f) * 3.14159265f / 180.0f);
    scale.m[0] = t;
    scale.m[10] = t;
    placed.Multiply(scale, spot.matrix);
    spot.cone.FromCone(placed, spreadDeg, spot.radius);
  }

  // One frame of the floor, with the spot offered to the light list or not.
  void DrawFrame(bool isLit) {
    FrameAt(clockMs + 33);
    render::RenderTarget& view = main();
    view.BeginScene(theScene->GetTime());
    scene::LINK::UpdateTree(floor, theScene->GetTime());
    view.visibleCount = 0;
    view.visibleNodes[view.visibleCount++] = floor;
    if (isLit) view.AddLight(&spot);
    view.RenderScene();
  }

  scene::GAME_OBJECT* floor = nullptr;
  render::LIGHT_SOURCE spot;
};

TEST_P(SpotLightTest, TheFloorIsLitInsideTheConeAndNowhereElse) {
  struct Point {
    vec3_t at;
    bool isLit;
    const char* what;
  };
  struct Row {
    vec3_t angles;
    std::vector<Point> points;
    const char* reason;
  };
  // Cones of 60 degrees from 200 above the floor: 115 wide straight down; turned 30
  // degrees towards -y, from under the light to 346 along -y.
  const Row rows[] = {
      {vec3_t(90, 0, 0),
       {{vec3_t(0, 0, 0), true, "under the light"},
        {vec3_t(60, 0, 0), true, "half way to the rim along x"},
        {vec3_t(0, -60, 0), true, "half way to the rim along y"},
        {vec3_t(170, 0, 0), false, "past the rim along x"},
        {vec3_t(0, 170, 0), false, "past the rim along y"},
        {vec3_t(-130, -130, 0), false, "past the rim on the diagonal"},
        {vec3_t(-350, 250, 0), false, "far out"}},
       "straight down"},
      {vec3_t(60, 0, 0),
       {{vec3_t(0, -115, 0), true, "on the tilted axis"},
        {vec3_t(0, 70, 0), false, "beside the light, behind the tilt"},
        {vec3_t(0, -420, 0), false, "past the far rim"},
        {vec3_t(170, -115, 0), false, "beside the axis's foot"}},
       "turned 30 degrees towards -y"},
  };
  DrawFrame(false);
  std::vector<std::vector<int>> ambient;
  for (const Row& row : rows) {
    ambient.emplace_back();
    for (const Point& point : row.points) ambient.back().push_back(RedAt(point.at));
  }
  for (size_t r = 0; r < std::size(rows); ++r) {
    const Row& row = rows[r];
    Aim(row.angles, 60.0f);
    DrawFrame(true);
    for (size_t i = 0; i < row.points.size(); ++i) {
      const Point& point = row.points[i];
      const int lit = RedAt(point.at);
      if (point.isLit) {
        EXPECT_GT(lit, ambient[r][i] + 60) << row.reason << ": " << point.what << " (path " << GetParam() << ")";
      } else {
        EXPECT_NEAR(lit, ambient[r][i], 3) << row.reason << ": " << point.what << " (path " << GetParam() << ")";
      }
    }
  }
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(PathsWithALightPassEach, SpotLightTest, ::testing::Values(4, 3, 1, 5),
                         [](const ::testing::TestParamInfo<int>& info) { return "Path" + std::to_string(info.param); });

}  // namespace
