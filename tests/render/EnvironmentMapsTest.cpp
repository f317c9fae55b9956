// Environment cube maps on Mesa: the six faces drawn from a point into the environment
// target, cleaned and loaded, read back with glGetTexImage.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "DescribedLevel.h"
#include "MesaSceneTest.h"
#include "render/EnvironmentMaps.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"

namespace {

using core::vec3_t;
using render::gl;

// Paints a red square across the x axis, 200 x 200 around centre (wider than a 90-degree
// face sees from 50 away), in the render walk of whatever target draws its object.
class RedSquare : public scene::ANILINK {
 public:
  explicit RedSquare(vec3_t at) : centre(at) {}
  void Render(uint32_t) override {
    gl.Disable(GL_VERTEX_PROGRAM_ARB);
    gl.Disable(GL_FRAGMENT_PROGRAM_ARB);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_TEXTURE_2D);
    gl.Disable(GL_LIGHTING);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_ALPHA_TEST);
    gl.Color4f(1, 0, 0, 1);
    gl.Begin(GL_QUADS);
    gl.Vertex3f(centre.x, centre.y - 100, centre.z - 100);
    gl.Vertex3f(centre.x, centre.y + 100, centre.z - 100);
    gl.Vertex3f(centre.x, centre.y + 100, centre.z + 100);
    gl.Vertex3f(centre.x, centre.y - 100, centre.z + 100);
    gl.End();
  }
  vec3_t centre;
};

class EnvironmentMapsTest : public MesaSceneTest {
 protected:
  // One room around the origin, written by the level generator and loaded, so the
  // targets find the objects placed in it.
  void LoadRoom() {
    test::LoadDescribedLevel(*theScene, folder.path, "room id=1 min=-300,-300,-300 max=300,300,300\n");
    ASSERT_EQ(theScene->areas.RoomCount(), 1);
  }

  // The mean red and green of a face of the cube map, read back from GL.
  static std::array<double, 2> FaceMean(uint32_t texture, int face) {
    std::vector<uint8_t> texels(size_t(4) * render::kEnvironmentMapSize * render::kEnvironmentMapSize);
    gl.BindTexture(GL_TEXTURE_CUBE_MAP, texture);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.GetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    double red = 0;
    double green = 0;
    for (size_t i = 0; i < texels.size(); i += 4) {
      red += texels[i];
      green += texels[i + 1];
    }
    const double count = double(texels.size() / 4);
    return {red / count, green / count};
  }
};

TEST_F(EnvironmentMapsTest, ARedObjectAtPlusXTurnsThePlusXFaceRedAndNotTheOthers) {
  LoadRoom();
  FrameAt(1000);
  scene::GAME_OBJECT* painted = Object("painted", vec3_t(50, 0, 0), vec3_t(10, 10, 10), "", scene::kListDynamic);
  painted->AppendAniLink(new RedSquare(vec3_t(50, 0, 0)));
  render::RenderTarget* before = render::CurrentTarget();
  const uint32_t texture = render::RenderEnvironmentCubeMap("empainted", vec3_t(0, 0, 0), theScene->GetTime());
  ASSERT_NE(texture, 0u) << Log();
  ASSERT_NE(device.environmentTarget, nullptr);
  EXPECT_EQ(device.environmentTarget->pbuffer->width, 64);
  EXPECT_EQ(device.environmentTarget->fieldOfViewDeg, 90.0f);
  EXPECT_TRUE(device.environmentTarget->isSecondaryView);
  EXPECT_EQ(render::CurrentTarget(), before) << "the caller's target is current again";
  const std::array<double, 2> plusX = FaceMean(texture, 0);
  EXPECT_GT(plusX[0], 200.0) << "the square fills the +x face";
  EXPECT_LT(plusX[1], 10.0);
  for (int face = 1; face < 6; ++face) EXPECT_LT(FaceMean(texture, face)[0], 10.0) << "face " << face;
  GLint format = 0;
  gl.GetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGB5);
  // A second map reuses the target and is a texture of its own.
  const uint32_t second = render::RenderEnvironmentCubeMap("empainted", vec3_t(100, 0, 0), theScene->GetTime());
  EXPECT_NE(second, texture);
  EXPECT_GT(FaceMean(second, 1)[0], 200.0) << "seen from +100 the square lies at -x";
  EXPECT_LT(FaceMean(second, 0)[0], 10.0);
  render::DeleteEnvironmentCubeMap(texture);
  render::DeleteEnvironmentCubeMap(second);
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

// Every texture deleted while a test records them.
std::vector<GLuint> deletedTextures;
decltype(gl.DeleteTextures) realDeleteTextures = nullptr;
void APIENTRY RecordDeleteTextures(GLsizei count, const GLuint* names) {
  deletedTextures.insert(deletedTextures.end(), names, names + count);
  realDeleteTextures(count, names);
}

bool IsDeleted(GLuint name) {
  return std::find(deletedTextures.begin(), deletedTextures.end(), name) != deletedTextures.end();
}

// The map is a texture of the manager, named "em" + the object's name, and each point's
// map has a slot of its own: a clone keeps its original's name, and sharing one texture
// would let the second map overwrite the first and the first one's end delete the
// texture the other still binds.
TEST_F(EnvironmentMapsTest, EachMapIsATextureOfTheManagerInASlotOfItsOwn) {
  LoadRoom();
  FrameAt(1000);
  render::TextureManager textures;
  textures.AttachDevice(&device);
  targets.textures = &textures;
  const uint32_t original = render::RenderEnvironmentCubeMap("emsphere", vec3_t(0, 0, 0), theScene->GetTime());
  const uint32_t clone = render::RenderEnvironmentCubeMap("emsphere", vec3_t(100, 0, 0), theScene->GetTime());
  ASSERT_NE(original, 0u) << Log();
  EXPECT_NE(clone, original) << "one name, two maps";
  for (const uint32_t map : {original, clone}) {
    const render::TextureSlot& slot = textures.FindByHandle(map);
    EXPECT_EQ(slot.name, "emsphere");
    EXPECT_EQ(slot.referenceCount, 1);
  }
  realDeleteTextures = gl.DeleteTextures;
  gl.DeleteTextures = RecordDeleteTextures;
  deletedTextures.clear();
  render::DeleteEnvironmentCubeMap(original);
  EXPECT_TRUE(textures.FindByHandle(original).name.empty()) << "the slot is emptied";
  EXPECT_TRUE(IsDeleted(original)) << "and the texture deleted";
  EXPECT_EQ(textures.FindByHandle(clone).name, "emsphere");
  EXPECT_FALSE(IsDeleted(clone)) << "the other map stays";
  render::DeleteEnvironmentCubeMap(clone);
  EXPECT_TRUE(IsDeleted(clone));
  // A map whose slot the manager has forgotten (its context went) is not deleted again.
  const uint32_t forgotten = render::RenderEnvironmentCubeMap("emlate", vec3_t(0, 0, 0), theScene->GetTime());
  textures.Clear();
  render::DeleteEnvironmentCubeMap(forgotten);
  EXPECT_FALSE(IsDeleted(forgotten));
  gl.DeleteTextures = realDeleteTextures;
  gl.DeleteTextures(1, &forgotten);
  targets.textures = nullptr;
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
