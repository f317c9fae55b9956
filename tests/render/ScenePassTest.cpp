// The scene pass's lists without GL (AddLight: duplicates, the directional light, the
// 256 limit and the scissor rectangle; AddDeferredNode: the limit and the draw-mode
// rule), then mesh drawing on Mesa with the sample game's shader setups on path 4: the
// light choice past 16, a transparent material queued once, a missing shader, the camera
// object's depth range, the bone upload read back from GL, r_environment and r_draw_sky;
// and on path 0 a lit mesh drawn without a GL error.
#include "render/RenderTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MesaSceneTest.h"
#include "core/ConsoleVars.h"
#include "platform/Xml.h"
#include "render/GlTable.h"
#include "render/Material.h"
#include "render/Meat.h"
#include "render/ShaderSetup.h"
#include "render/ZLod3.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace {

using render::gl;

// gluPerspective's matrix, column order.
core::Matrix4x4 Perspective(float fovDeg, float aspect, float nearPlane, float farPlane) {
  core::Matrix4x4 m;
  // The cotangent of half the angle: at 90 degrees f is 1, and an aspect of 4:3 makes the x scale
  // 0.75.
  const float f = 1.0f / std::tan(fovDeg * 0.5f * 3.14159265f / 180.0f);
  m.m[0] = f / aspect;
  m.m[5] = f;
  m.m[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
  m.m[11] = -1.0f;
  m.m[14] = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
  // A new matrix is the identity, so its corner 1 has to be cleared. With -1 in element 11 this
  // makes w equal to -z, the distance ahead of the eye.
  m.m[15] = 0.0f;
  return m;
}

// A view from the origin down -z (the identity view) at 90 degrees on 640 x 480.
void SetView(render::RenderTarget& pass) {
  // Only the sizes are filled in, with no GL surface behind them. With the matrix below, x / -z =
  // 1 lies 240 pixels from the centre at (320, 240).
  pass.pbuffer->width = 640;
  pass.pbuffer->height = 480;
  pass.viewMatrix = core::Matrix4x4();
  pass.projectionMatrix = Perspective(90.0f, 4.0f / 3.0f, 1.0f, 30000.0f);
  // The product goes into the last argument. It needs both matrices in place, and the frustum is
  // then cut from the product, so the order matters.
  pass.projectionMatrix.Multiply(pass.viewMatrix, pass.viewProjectionMatrix);
  pass.frustum.FromMatrix(pass.viewProjectionMatrix);
}

// What BeginScene does to the lists at the start of a frame.
void ResetLists(render::RenderTarget& pass) {
  // Only the counts and the pointer are reset. Old entries stay in the arrays past the counts and
  // must not be read.
  pass.deferredCount = 0;
  pass.lightCount = 0;
  pass.directionalLight.light = nullptr;
  pass.isDeferredPass = false;
}

// Runs the list code on a target with no GL context. The contexts installed here point at members
// of the fixture.
class ScenePassListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene::InstallNodeServices(&nodeServices);
    // The device is entered in the services before they are installed for the target code.
    services.device = &device;
    render::InstallTargetContext(&services);
    SetView(pass);
  }
  void TearDown() override {
    lights.clear();
    // The nodes were created on the owner, so they are deleted while it still exists. In tests
    // without an owner, deleting the null pointer does nothing.
    for (scene::LINK* node : nodes) delete node;
    delete owner;
    // The installed pointers are taken back before the members they refer to are destroyed.
    render::InstallTargetContext(nullptr);
    scene::InstallNodeServices(nullptr);
  }

  // Each light has its own allocation, so the returned pointer stays valid while the vector grows.
  // The target's lists keep such pointers.
  render::LIGHT_SOURCE* Light(core::vec3_t position, float radius, int type = render::kLightOmni) {
    auto light = std::make_unique<render::LIGHT_SOURCE>();
    light->localPosition = position;
    light->radius = radius;
    light->lightType = type;
    lights.push_back(std::move(light));
    return lights.back().get();
  }

  scene::NodeServices nodeServices{nullptr};
  render::RenderDevice device;
  render::TargetContext services;
  render::RenderTarget pass{"test_target"};
  std::vector<std::unique_ptr<render::LIGHT_SOURCE>> lights;
  std::vector<scene::LINK*> nodes;
  scene::GAME_OBJECT* owner = nullptr;
};

TEST_F(ScenePassListTest, TheSameLightTwiceLeavesOneEntry) {
  render::LIGHT_SOURCE* light = Light({0, 0, -100}, 10);
  pass.AddLight(light);
  pass.AddLight(light);
  EXPECT_EQ(pass.lightCount, 1);
}

TEST_F(ScenePassListTest, ASecondDirectionalLightReplacesTheFirstAndTakesNoSlot) {
  render::LIGHT_SOURCE* first = Light({}, 1, render::kLightDirectional);
  render::LIGHT_SOURCE* second = Light({}, 1, render::kLightDirectional);
  // Turns the second light's direction to (0, 0.6, -0.8), a unit vector. The first light keeps the
  // identity, whose second column is (0, 1, 0), so the result tells the two apart.
  second->matrix.m[4] = 0.0f;
  second->matrix.m[5] = 0.6f;
  second->matrix.m[6] = -0.8f;
  pass.AddLight(first);
  pass.AddLight(second);
  EXPECT_EQ(pass.directionalLight.light, second);
  EXPECT_EQ(pass.lightCount, 0);
  EXPECT_FLOAT_EQ(pass.directionalLight.position.y, 0.6f) << "the direction is the matrix's second column";
  EXPECT_FLOAT_EQ(pass.directionalLight.position.z, -0.8f);
}

TEST_F(ScenePassListTest, The257thLightOfAFrameIsDropped) {
  // The lights stand one unit apart, straight ahead, so each of them passes the view test and only
  // the limit can turn one away.
  for (int i = 0; i < 257; ++i) pass.AddLight(Light({0, 0, -100.0f - float(i)}, 10));
  EXPECT_EQ(pass.lightCount, 256);
  // The last slot holds the 256th light: a full list refuses the newcomer and does not push out an
  // older entry.
  EXPECT_EQ(pass.lights[255].light, lights[255].get());
  ResetLists(pass);
  // The light that was refused is accepted once the count is back at 0.
  pass.AddLight(lights[256].get());
  EXPECT_EQ(pass.lightCount, 1) << "the next frame starts empty";
}

TEST_F(ScenePassListTest, ScissorRectangles) {
  struct Row {
    core::vec3_t position;
    float radius;
    bool isKept;
    // Low corner, then high corner, in pixels. Not read for a row whose light is dropped.
    int rect[4];
    const char* reason;
  };
  // First row: 14.2 units at distance 100 are 240 x 14.2 / 100 = 34.08 pixels. That gives 285.92
  // to 354.08 across and 205.92 to 274.08 up, each cut to a whole pixel.
  const Row rows[] = {
      {{0, 0, -100}, 10, true, {285, 205, 354, 274}, "ahead: the square of half side 14.2 about the centre"},
      {{0, 0, -5}, 10, true, {0, 0, 640, 480}, "the eye inside the sphere: the whole target"},
      {{-1000, 0, -100}, 10, false, {}, "the sphere left of the view: not added"},
      {{0, -1000, -100}, 10, false, {}, "the sphere below the view: not added"},
      {{0, 0, 1.5f}, 1, true, {0, 0, 640, 480}, "corners behind the eye would invert it: the whole target"},
      {{3, 0, 0}, 1, true, {0, 0, 640, 480}, "corners in the eye's plane project nowhere: the whole target"},
  };
  // The last two rows fail in the division by w. At z = 1.5, w is -1.5 and the division swaps left
  // with right; at z = 0, w is 0. The light is kept in both cases, with the largest possible
  // rectangle.
  for (const Row& row : rows) {
    ResetLists(pass);
    pass.AddLight(Light(row.position, row.radius));
    ASSERT_EQ(pass.lightCount, row.isKept ? 1 : 0) << row.reason;
    // A dropped light leaves lights[0] unset for this row.
    if (!row.isKept) continue;
    const int32_t* rect = pass.lights[0].scissor;
    EXPECT_EQ(std::vector<int>(rect, rect + 4), std::vector<int>(row.rect, row.rect + 4)) << row.reason;
  }
}

TEST_F(ScenePassListTest, ALightOnABoneTakesTheBonesWorldPosition) {
  owner = new scene::GAME_OBJECT;
  owner->MakeBones(2);
  owner->bones[1].world.Translate(5, 0, -100);
  auto* light = new render::LIGHT_SOURCE(owner);
  // Handed to the nodes list, so that TearDown deletes it before its owner.
  nodes.push_back(light);
  light->ownerBoneId = 1;
  // An offset in the bone's space: the bone at x = 5 puts the light at x = 6. A light that ignored
  // its bone would stay at x = 1. The inverse radius is 1 / 4.
  light->localPosition = core::vec3_t(1, 0, 0);
  light->radius = 4;
  pass.AddLight(light);
  ASSERT_EQ(pass.lightCount, 1);
  EXPECT_FLOAT_EQ(pass.lights[0].position.x, 6.0f);
  EXPECT_FLOAT_EQ(pass.lights[0].position.z, -100.0f);
  EXPECT_FLOAT_EQ(pass.lights[0].inverseRadius, 0.25f);
}

TEST_F(ScenePassListTest, DeferredNodesStopAt256AndOnlyInDrawModeZero) {
  owner = new scene::GAME_OBJECT;
  owner->MakeBones(1);
  for (int i = 0; i < 257; ++i) nodes.push_back(new scene::LINK(owner));
  for (scene::LINK* node : nodes) pass.AddDeferredNode(node);
  EXPECT_EQ(pass.deferredCount, 256);
  // Nodes are stored in the order they come, and the 257th is the one left out.
  EXPECT_EQ(pass.deferredNodes[255], nodes[255]);

  // Emptied first, because a full list would refuse the node in any draw mode.
  ResetLists(pass);
  pass.drawMode = render::DrawMode::ShadowCasters;
  pass.AddDeferredNode(nodes[0]);
  EXPECT_EQ(pass.deferredCount, 0) << "the shadow target queues nothing";
  // Back to the normal mode, so that the missing owner is the only reason left for refusing the
  // next node.
  pass.drawMode = render::DrawMode::Normal;
  scene::LINK loose;
  pass.AddDeferredNode(&loose);
  EXPECT_EQ(pass.deferredCount, 0) << "a node on no object has no distance to sort by";
}

// Counts what reaches the driver: each ranged draw with the depth range in force, and
// each plain element draw (the sky's).
namespace recorded {
struct Draw {
  float depthNear;
  float depthFar;
};
// The driver's own entry points, null until SetUp stores them. Each replacement below records the
// call and passes it on, so the drawing and reading still take place.
inline decltype(gl.DrawRangeElementsEXT) realRangeDraw = nullptr;
inline decltype(gl.DrawElements) realDraw = nullptr;
inline decltype(gl.ReadPixels) realReadPixels = nullptr;
inline std::vector<Draw> rangeDraws;
inline std::vector<std::pair<GLint, GLint>> pixelReads;
inline void APIENTRY ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                void* pixels) {
  // Only the position is noted. The real read then fills the caller's buffer, so the code under
  // test works with true depth values.
  pixelReads.push_back({x, y});
  realReadPixels(x, y, width, height, format, type, pixels);
}
inline int plainDraws = 0;
inline void APIENTRY RangeDraw(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices) {
  GLfloat range[2] = {};
  // Asked before the draw is passed on, since the caller may change the range again right
  // afterwards.
  gl.GetFloatv(GL_DEPTH_RANGE, range);
  rangeDraws.push_back({range[0], range[1]});
  realRangeDraw(mode, start, end, count, type, indices);
}
inline void APIENTRY PlainDraw(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  ++plainDraws;
  realDraw(mode, count, type, indices);
}
}  // namespace recorded

// Draws real meshes through a target the test owns, with three GL entry points replaced to record
// what is sent.
class MeshDrawTest : public MesaSceneTest {
 protected:
  void SetUp() override {
    MesaSceneTest::SetUp();
    // Mesh nodes ask this context to draw them; it sends them to the test's own target.
    meshContext.drawLod = [this](render::ZLod3& node) { pass.DrawLod(node); };
    SetView(pass);
    owner = new scene::GAME_OBJECT;
    owner->MakeBones(2);
    // Half size 1 is the box that a light has to reach in the light tests below.
    owner->bones[0].halfSize = core::vec3_t(1, 1, 1);
    owner->bones[0].radius = 2;
    owner->viewDistance = 10;

    // The shader named here decides how a mesh is drawn: bump is opaque, skinned needs bone
    // matrices, glass is transparent, and nosuch does not exist.
    WriteText(folder.path / "plain.MAT.TXT", "shader bump\n");
    WriteText(folder.path / "soft.MAT.TXT", "shader skinned\n");
    WriteText(folder.path / "glass.MAT.TXT", "shader glass\n");
    WriteText(folder.path / "other_glass.MAT.TXT", "shader glass\n");
    WriteText(folder.path / "lost.MAT.TXT", "shader nosuch\n");

    // The system textures are global, and some tests change the invalid material or the sky mesh,
    // so a copy is put back in TearDown.
    savedSystemTextures = render::systemTextures;
    // The real entries are stored before the table is changed. The other way round, a replacement
    // would find itself there and call itself without end.
    recorded::realRangeDraw = gl.DrawRangeElementsEXT;
    recorded::realDraw = gl.DrawElements;
    recorded::realReadPixels = gl.ReadPixels;
    gl.ReadPixels = recorded::ReadPixels;
    recorded::pixelReads.clear();
    gl.DrawRangeElementsEXT = recorded::RangeDraw;
    gl.DrawElements = recorded::PlainDraw;
    recorded::rangeDraws.clear();
    recorded::plainDraws = 0;
  }
  void TearDown() override {
    // The table is restored before the base fixture tears down, so its work no longer passes
    // through the recorders.
    gl.DrawRangeElementsEXT = recorded::realRangeDraw;
    gl.DrawElements = recorded::realDraw;
    gl.ReadPixels = recorded::realReadPixels;
    render::systemTextures = savedSystemTextures;
    delete owner;
    lights.clear();
    MesaSceneTest::TearDown();
  }

  // A mesh node on the owner, read as the level reader reads it from the object list
  // listKind (0 static, 1 dynamic: the skin type).
  render::ZLod3* Node(const std::string& name, const meshgen::Mesh& mesh, int listKind = 1) {
    WriteText(folder.path / (name + ".meat3"), MeatBytes(mesh));
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse("<object><lod3 meatname=\"" + name + ".meat3\"/></object>"));
    scene::ReadChildNodes(*owner, *document.Root(), listKind);
    render::ZLod3* found = nullptr;
    for (scene::LINK* node = owner->GetChild(); node; node = node->GetChild()) {
      // The walk goes on to the end of the chain, so with several meshes on the owner the last one
      // is returned.
      if (node->GetType() == scene::kLinkTypeMesh) found = static_cast<render::ZLod3*>(node);
    }
    // gtest's ASSERT macros cannot be used in a function that returns a value, so this only
    // records a failure. Callers check the pointer themselves.
    EXPECT_NE(found, nullptr) << Log();
    return found;
  }

  render::LIGHT_SOURCE* Light(core::vec3_t position, float radius) {
    auto light = std::make_unique<render::LIGHT_SOURCE>();
    light->localPosition = position;
    light->radius = radius;
    lights.push_back(std::move(light));
    return lights.back().get();
  }

  render::RenderTarget pass{"test_target"};
  scene::GAME_OBJECT* owner = nullptr;
  std::vector<std::unique_ptr<render::LIGHT_SOURCE>> lights;
  render::SystemTextures savedSystemTextures;
};

TEST_F(MeshDrawTest, ASeventeenthLightReplacesTheChosenLightOfLargestWeight) {
  core::cvar::r_scissor->floatValue = 0;
  render::ZLod3* node = Node("plain", QuadRow({"plain"}));
  ASSERT_NE(node, nullptr);
  // Weight grows with the distance: light i at i + 1 units from the bone.
  for (int i = 0; i < 16; ++i) pass.AddLight(Light({float(i + 1), 0, 0}, 100));
  struct Row {
    float distance;
    const char* reason;
  };
  for (const Row row : {Row{0.5f, "a stronger newcomer"}, Row{50.0f, "a weaker newcomer, all the same"}}) {
    ResetLists(pass);
    // Indexes 0 to 15 only, because the newcomer of the first row stays in the vector at index 16.
    for (int i = 0; i < 16; ++i) pass.AddLight(lights[size_t(i)].get());
    render::LIGHT_SOURCE* newcomer = Light({row.distance, 0, 0}, 100);
    pass.AddLight(newcomer);
    ASSERT_EQ(pass.lightCount, 17);
    pass.DrawLod(*node);
    // The directional entry takes one of the 16 places, leaving 15. Lights 0 to 14 fill them,
    // light 15 takes the place of light 14, and the newcomer takes that of light 15. At 50 units
    // it is even weaker than light 15 at 16 units, but it still goes in.
    ASSERT_EQ(pass.meshLightCount, 16) << row.reason;
    EXPECT_EQ(pass.meshLights[0], &pass.directionalLight) << "the directional entry stays first";
    std::vector<const render::LIGHT_SOURCE*> chosen;
    for (int i = 1; i < 16; ++i) chosen.push_back(pass.meshLights[i]->light);
    EXPECT_NE(std::find(chosen.begin(), chosen.end(), newcomer), chosen.end()) << row.reason;
    EXPECT_EQ(std::find(chosen.begin(), chosen.end(), lights[15].get()), chosen.end())
        << row.reason << ": the farthest light, of the largest weight, went";
    EXPECT_EQ(pass.meshLights[15]->light, newcomer) << "it took that light's place";
  }
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

// Path 0: the sample's texture shader setups on the combiner emulation.
class MeshDrawOnPath0Test : public MeshDrawTest {
 protected:
  // Set in the constructor, which gtest runs before SetUp, so the path is chosen before any of the
  // set-up is done.
  MeshDrawOnPath0Test() { renderPath = 0; }
};

// Each pass sets its texture shader state in units 0..3. Unit 0 has no previous unit to
// name: setting its previous input at all is GL_INVALID_OPERATION, which a later check
// of GL's error (a render target's new texture) would take for its own failure.
TEST_F(MeshDrawOnPath0Test, ALitMeshDrawsItsStepsWithoutAGlError) {
  core::cvar::r_scissor->floatValue = 0;
  render::ZLod3* node = Node("plain", QuadRow({"plain"}));
  ASSERT_NE(node, nullptr);
  // The light's radius of 2 and the box's half size of 1 reach 3 units, so at 2.5 the light is
  // chosen and its omni step is drawn.
  pass.AddLight(Light({2.5f, 0, 0}, 2));
  // glGetError also clears the flag, so an error found after the draw was raised by the draw.
  ASSERT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
  pass.DrawLod(*node);
  EXPECT_EQ(recorded::rangeDraws.size(), 3u) << "the ambient step and the omni step's two passes (fade, light)";
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

// Three lights, one reason each: in reach at 2.5, out of reach at 3.5, and right on the bone but
// tied to another object.
TEST_F(MeshDrawTest, LightsOutOfReachOrForOtherObjectsAreNotChosen) {
  core::cvar::r_scissor->floatValue = 0;
  render::ZLod3* node = Node("plain", QuadRow({"plain"}), 0);
  ASSERT_NE(node, nullptr);
  render::LIGHT_SOURCE* near = Light({2.5f, 0, 0}, 2);
  render::LIGHT_SOURCE* far = Light({3.5f, 0, 0}, 2);
  render::LIGHT_SOURCE* elsewhere = Light({0, 0, 0}, 2);
  scene::GAME_OBJECT* other = new scene::GAME_OBJECT;
  // A light that lists handles shines on those objects only. The owner is not among them, so
  // distance does not matter.
  elsewhere->objectHandles.push_back(other->Handle());
  for (render::LIGHT_SOURCE* light : {near, far, elsewhere}) pass.AddLight(light);
  pass.DrawLod(*node);
  // The two entries are the directional one and the near light.
  ASSERT_EQ(pass.meshLightCount, 2) << "the box half size 1 plus the radius 2 reaches 3 units";
  EXPECT_EQ(pass.meshLights[1]->light, near);
  EXPECT_EQ(recorded::rangeDraws.size(), 2u) << "the ambient step and one omni step";
  delete other;
}

TEST_F(MeshDrawTest, ATransparentMaterialQueuesItsMeshOnce) {
  render::ZLod3* node = Node("mixed", QuadRow({"glass", "other_glass", "plain"}, 3));
  ASSERT_NE(node, nullptr);
  // The opaque pass draws what it can and puts the node aside for the rest. The queue holds nodes
  // and not sub-meshes, so the second glass sub-mesh adds no entry.
  pass.DrawLod(*node);
  EXPECT_EQ(pass.deferredCount, 1) << "two transparent sub-meshes, one entry";
  EXPECT_EQ(pass.deferredNodes[0], node);
  EXPECT_EQ(recorded::rangeDraws.size(), 1u) << "only the opaque sub-mesh is drawn now";

  // Cleared so that the next count covers the transparent pass alone.
  recorded::rangeDraws.clear();
  pass.DrawDeferred();
  EXPECT_EQ(recorded::rangeDraws.size(), 2u) << "the transparent pass draws the two glass sub-meshes";
  // Drawing the glass in the transparent pass does not queue the node again.
  EXPECT_EQ(pass.deferredCount, 1);
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MeshDrawTest, AMissingShaderIsLoggedAndDrawsNothing) {
  render::ZLod3* node = Node("lost", QuadRow({"lost"}));
  // The node is made even though its shader is unknown; the failure appears at the draw, as a log
  // line and no output.
  ASSERT_NE(node, nullptr);
  pass.DrawLod(*node);
  EXPECT_TRUE(recorded::rangeDraws.empty());
  EXPECT_NE(Log().find("Shader nosuch not found"), std::string::npos) << Log();
}

TEST_F(MeshDrawTest, WithoutEvenTheInvalidMaterialNothingIsDrawn) {
  meshgen::Mesh mesh = QuadRow({"plain"});
  render::ZLod3* node = Node("plain", mesh);
  ASSERT_NE(node, nullptr);
  render::Meat& meat = *node->Mesh();
  // Id 0 stands for no material, so the draw has to fall back on the system's invalid material,
  // which at first is not there either.
  meat.subMeshes[0].materialId = 0;
  pass.DrawLod(*node);
  EXPECT_TRUE(recorded::rangeDraws.empty()) << "no material and no invalid material";

  const int invalid = materials.CreateMaterial("invalid", 0);
  // The new id must be above 0, or it could not be told from no material.
  ASSERT_GT(invalid, 0);
  // Name and index are filled in by hand, and both must refer to the same shader.
  std::strcpy(materials.GetMaterial(invalid)->shaderName, "_invalid");
  materials.GetMaterial(invalid)->shaderIndex = render::FindShaderIndex("_invalid");
  render::systemTextures.invalidMaterial = invalid;
  pass.DrawLod(*node);
  EXPECT_EQ(recorded::rangeDraws.size(), 1u) << "id 0 draws with the invalid material";
}

TEST_F(MeshDrawTest, TheCameraObjectsMeshesDrawInDepthRangeZeroToATenth) {
  render::ZLod3* node = Node("plain", QuadRow({"plain"}));
  ASSERT_NE(node, nullptr);
  // The same mesh is drawn twice, before and after its owner becomes the camera object, so only
  // that role can explain the different range.
  pass.DrawLod(*node);
  theScene->SetCamObject(owner);
  pass.DrawLod(*node);
  // The owner is deleted in TearDown, so the scene must not go on pointing at it.
  theScene->SetCamObject(nullptr);
  ASSERT_EQ(recorded::rangeDraws.size(), 2u);
  EXPECT_FLOAT_EQ(recorded::rangeDraws[0].depthFar, 1.0f) << "any other object";
  EXPECT_FLOAT_EQ(recorded::rangeDraws[1].depthNear, 0.0f);
  EXPECT_FLOAT_EQ(recorded::rangeDraws[1].depthFar, 0.1f) << "the camera object";
  // Read after the draws: a range left at 0 to 0.1 would squeeze whatever is drawn next.
  GLfloat range[2] = {};
  gl.GetFloatv(GL_DEPTH_RANGE, range);
  EXPECT_FLOAT_EQ(range[1], 1.0f) << "and back to 0 to 1 after it";
}

TEST_F(MeshDrawTest, BoneMatricesGoToEnvironmentParametersThreeRowsEach) {
  meshgen::Mesh mesh = QuadRow({"soft"}, 2);
  // One bind matrix for each of the two bones, both the identity, so they add no transform of
  // their own.
  mesh.bindMatrices.assign(2, core::Matrix4x4());
  for (meshgen::Vertex& vertex : mesh.vertices) {
    // Gives the vertices at x = 2 to bone 1, so the mesh depends on both bones.
    if (vertex.position.x == 2.0f) vertex.boneIndex = {1, 0, 0, 0};
  }
  render::ZLod3* node = Node("soft", mesh);
  ASSERT_NE(node, nullptr);
  // The upload is tested for hardware skinning, so the test stops here if the node chose another
  // skin type.
  ASSERT_EQ(node->skinType, render::kMeatHardwareSkin) << Log();
  owner->bones[1].world.Translate(7, 8, 9);
  // A turn on top of the shift makes rows and columns differ, so a transposed upload would be
  // noticed.
  owner->bones[1].world.Rotate(30, 0, 0, 1);
  // Brings the skin matrices up to date with the bones just moved. It has to come before the draw
  // that uploads them.
  node->Update(1);
  pass.DrawLod(*node);
  ASSERT_EQ(node->SkinMatrices().size(), 2u);
  for (int bone = 0; bone < 2; ++bone) {
    const float* m = node->SkinMatrices()[size_t(bone)].m;
    for (int row = 0; row < 3; ++row) {
      GLfloat value[4] = {};
      // Each bone takes three parameters from 16 on: bone 0 has 16 to 18 and bone 1 has 19 to 21.
      // Row 0 of bone 1 is parameter 19, with elements 0, 4, 8 and 12 of the column-ordered
      // matrix.
      gl.GetProgramEnvParameterfvARB(GL_VERTEX_PROGRAM_ARB, GLuint(16 + 3 * bone + row), value);
      for (int column = 0; column < 4; ++column) {
        EXPECT_FLOAT_EQ(value[column], m[4 * column + row]) << "bone " << bone << " row " << row;
      }
    }
  }
  EXPECT_EQ(recorded::rangeDraws.size(), 1u);
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MeshDrawTest, EnvironmentStepOnlyWithREnvironment) {
  render::ZLod3* node = Node("plain", QuadRow({"plain"}));
  ASSERT_NE(node, nullptr);
  // The sample shaders have no environment setup; lend bump one.
  const int bump = render::FindShaderIndex("bump");
  // Guards the table access below against the index of a shader that was not found.
  ASSERT_GE(bump, 0);
  render::ShaderTable[bump].setups[0][6] = render::FindShaderSetupIndex("glass_ambient");
  // With no light added, the ambient step is the one draw that remains; the environment step makes
  // it two.
  for (const auto& [value, draws] : {std::pair{1.0f, 2u}, std::pair{0.0f, 1u}}) {
    core::cvar::r_environment->floatValue = value;
    recorded::rangeDraws.clear();
    pass.DrawLod(*node);
    EXPECT_EQ(recorded::rangeDraws.size(), draws) << "r_environment " << value;
  }
}

TEST_F(MeshDrawTest, NoSkyWithRDrawSkyZero) {
  render::ZLod3* node = Node("sky", QuadRow({"plain"}), 0);
  ASSERT_NE(node, nullptr);
  render::Meat& sky = *node->Mesh();
  // The sky is drawn from the mesh slot and not from the node. The node is there to load the mesh.
  render::systemTextures.skyMesh = node->meshSlot;
  targets.skyTexture = NewTexture();
  ASSERT_NE(sky.vertexBuffer.name, 0u);
  // The sky goes through glDrawElements, so it is counted in plainDraws and not among the ranged
  // draws.
  for (const auto& [value, draws] : {std::pair{1.0f, 1}, std::pair{0.0f, 0}}) {
    core::cvar::r_draw_sky->floatValue = value;
    recorded::plainDraws = 0;
    pass.DrawSky();
    EXPECT_EQ(recorded::plainDraws, draws) << "r_draw_sky " << value;
  }
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

// The flare's centre is tested against one depth value; a centre that projects to no
// finite pixel of the buffer (s = 1 / (w - 1) blows up next to the near plane) counts as
// hidden, and nothing is read for it.
TEST_F(MeshDrawTest, FlareVisibilityFollowsTheDepthAtItsCentre) {
  // Two frames 40 ms apart give the frame time that the fade is measured by.
  theScene->Frame();
  clockMs += 40;
  theScene->Frame();
  ASSERT_EQ(theScene->FrameTime(), 40u);
  // Fills the depth buffer with the far value, so nothing stands in front of the flare in the
  // first row.
  gl.Clear(GL_DEPTH_BUFFER_BIT);
  struct Row {
    core::vec3_t position;
    float startVisibility;
    float visibility;
    bool isRead;
    const char* reason;
  };
  // One frame changes the visibility by 40 x 0.0033 = 0.132, up from 0 or down from 1 to 0.868. In
  // the fourth row w - 1 is 0.0001, so s is about 10000 and x = 0.5 lands thousands of widths
  // away; in the last row s divides by zero.
  const Row rows[] = {
      {{0, 0, -100}, 0.0f, 0.132f, true, "nothing in front: fades in by 40 ms x 0.0033"},
      {{0, 0, -0.5f}, 1.0f, 0.0f, false, "nearer than 1 unit: gone at once"},
      {{0, 0, 100}, 1.0f, 0.868f, false, "behind the eye, outside the view: fades out"},
      {{0.5f, 0, -1.0001f}, 1.0f, 0.868f, false, "next to the near plane: projects far off the buffer"},
      {{0.5f, 0, -1.0f}, 1.0f, 0.868f, false, "on the near plane: no finite pixel"},
  };
  for (const Row& row : rows) {
    auto* flare = new render::FLARE(owner);
    flare->localPosition = row.position;
    flare->visibility = row.startVisibility;
    // Leaves this row's flare alone in the queue and drops the pointer to the one deleted in the
    // row before.
    ResetLists(pass);
    pass.AddDeferredNode(flare);
    recorded::pixelReads.clear();
    pass.UpdateFlareVisibility();
    EXPECT_NEAR(flare->visibility, row.visibility, 1e-5) << row.reason;
    EXPECT_EQ(recorded::pixelReads.size(), row.isRead ? 1u : 0u) << row.reason;
    for (const auto& [x, y] : recorded::pixelReads) {
      // glReadPixels gives undefined values outside the buffer, so a position that is read has to
      // lie within it.
      EXPECT_TRUE(x >= 0 && x < pass.pbuffer->width && y >= 0 && y < pass.pbuffer->height) << row.reason;
    }
    flare->Delete();
  }
}

}  // namespace
