// The see-through effects on Mesa with the sample game's shader setups on path 4, from
// records the tests fill as the scene objects will: wallmark pools, particle emitters,
// flares, lights and vegetation cells. Each frame starts with the main target's BeginScene; the solid
// geometry under the effects is drawn in plain GL, then the effect, and pixels are read
// back from the main target at probe points projected from the world.
#include "render/RenderTarget.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MesaRenderTest.h"
#include "TextureFixtures.h"
#include "core/ConsoleVars.h"
#include "platform/Clock.h"
#include "render/Culling.h"
#include "render/GlTable.h"
#include "render/Material.h"
#include "render/ShaderSetup.h"
#include "render/TextureFiles.h"
#include "render/TextureManager.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace {

using core::vec3_t;
using render::gl;
using Rgba = std::array<int, 4>;

// What reaches the driver: array draws, ranged element draws, and immediate-mode
// primitives by kind.
namespace drawn {
inline decltype(gl.DrawArrays) realDrawArrays = nullptr;
inline decltype(gl.DrawRangeElementsEXT) realRangeDraw = nullptr;
inline decltype(gl.Begin) realBegin = nullptr;
inline decltype(gl.Vertex3f) realVertex = nullptr;
inline int arrays = 0;
inline std::vector<float> arrayDepthFar;  // the far end of the depth range at each array draw
inline int ranges = 0;
inline int quads = 0;
inline std::vector<int> fans;  // the corner count of each triangle fan
inline bool isInFan = false;
inline void APIENTRY DrawArrays(GLenum mode, GLint first, GLsizei count) {
  ++arrays;
  GLfloat range[2] = {};
  gl.GetFloatv(GL_DEPTH_RANGE, range);
  arrayDepthFar.push_back(range[1]);
  realDrawArrays(mode, first, count);
}
inline void APIENTRY RangeDraw(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices) {
  ++ranges;
  realRangeDraw(mode, start, end, count, type, indices);
}
inline void APIENTRY Begin(GLenum mode) {
  isInFan = mode == GL_TRIANGLE_FAN;
  if (isInFan) fans.push_back(0);
  if (mode == GL_QUADS) ++quads;
  realBegin(mode);
}
inline void APIENTRY Vertex(GLfloat x, GLfloat y, GLfloat z) {
  if (isInFan) ++fans.back();
  realVertex(x, y, z);
}
inline int Total() { return arrays + ranges + quads + int(fans.size()); }
inline void Clear() {
  arrays = ranges = quads = 0;
  fans.clear();
  arrayDepthFar.clear();
}
}  // namespace drawn

// A flare that draws itself in the transparent pass, as the flare node's render hook will.
class DrawnFlare : public render::FLARE {
 public:
  using FLARE::FLARE;
  void Render(uint32_t) override {
    if (render::CurrentTarget()->isDeferredPass) render::CurrentTarget()->DrawFlare(*this);
  }
};

class MesaEffectsTest : public MesaRenderTest {
 protected:
  void SetUp() override {
    MesaRenderTest::SetUp();
    const std::filesystem::path shaders = std::filesystem::path(KORVEL_SOURCE_DIR) / "data" / "shaders";
    std::filesystem::copy(shaders, folder.path / "shaders",
                          std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
    Start(Path());
    scene::InstallNodeServices(&nodeServices);
    textures.AttachDevice(&device);
    textures.SetDefaultTexture(Texture({255, 0, 255, 255}));
    services.device = &device;
    services.scene = scene.get();
    services.textures = &textures;
    render::InstallTargetContext(&services);
    main = device.mainTarget.get();
    ASSERT_NE(main, nullptr);
    white = Texture({255, 255, 255, 255});
    owner = new scene::GAME_OBJECT;
    owner->MakeBones(1);
    drawn::realDrawArrays = gl.DrawArrays;
    drawn::realRangeDraw = gl.DrawRangeElementsEXT;
    drawn::realBegin = gl.Begin;
    drawn::realVertex = gl.Vertex3f;
    gl.DrawArrays = drawn::DrawArrays;
    gl.DrawRangeElementsEXT = drawn::RangeDraw;
    gl.Begin = drawn::Begin;
    gl.Vertex3f = drawn::Vertex;
    drawn::Clear();
  }
  void TearDown() override {
    gl.DrawArrays = drawn::realDrawArrays;
    gl.DrawRangeElementsEXT = drawn::realRangeDraw;
    gl.Begin = drawn::realBegin;
    gl.Vertex3f = drawn::realVertex;
    platform::SetFixedStep(0);
    nodes.clear();
    delete owner;
    for (render::WallMarkPool& pool : pools) device.DeleteBuffer(pool.vertexBuffer);
    for (render::ParticleEmitterRecord& emitter : emitters) device.DeleteBuffer(emitter.vertexBuffer);
    mirror.reset();
    textures.Clear();
    render::InstallTargetContext(nullptr);
    scene::InstallNodeServices(nullptr);
    MesaRenderTest::TearDown();
  }

  virtual int Path() const { return 4; }

  template <class Node>
  Node* Own(Node* node) {
    nodes.emplace_back(node);
    return node;
  }

  GLuint Texture(Rgba colour) {
    const GLuint name = NewTexture();
    std::vector<uint8_t> texels;
    for (int i = 0; i < 16; ++i) texels.insert(texels.end(), colour.begin(), colour.end());
    gl.BindTexture(GL_TEXTURE_2D, name);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return name;
  }
  // A white "noise01" in the game folder, where the texture manager finds it.
  void WriteNoise() {
    texfix::Bytes bytes = texfix::MakeTga({.width = 4, .height = 4, .bits = 32});
    std::fill(bytes.begin() + 18, bytes.end(), uint8_t(255));
    WriteText(folder.path / "noise01.tga", std::string(bytes.begin(), bytes.end()));
  }

  // The main target's frame start, seen from eye towards target with z up (made square
  // to the line of sight, so the view has no shear).
  void BeginView(vec3_t eye, vec3_t target, vec3_t up = vec3_t(0, 0, 1)) {
    vec3_t back;
    eye.Sub(back, target);
    back.normalize();
    vec3_t along;
    back.Scaled(along, Dot(up, back));
    vec3_t square;
    up.Sub(square, along);
    square.normalize();
    core::Matrix4x4 view;
    view.LookAt(eye, target, square);
    device.view = view;
    device.eyePosition = eye;
    main->viewMatrix = view;
    const float background[4] = {0.0f, 0.0f, 0.5f, 1.0f};
    std::memcpy(main->clearColour, background, sizeof(background));
    main->BeginScene(scene->GetTime());
    main->EnablePrograms();  // as RenderScene does first
  }

  // A quad of solid colour that writes depth, drawn without programs; the effect's
  // programs are switched on again after it.
  void DrawSolid(const std::array<vec3_t, 4>& corners, float grey) {
    main->DisablePrograms();
    gl.Disable(GL_BLEND);
    gl.ActiveTextureARB(GL_TEXTURE0_ARB);
    gl.Disable(GL_TEXTURE_2D);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthMask(GL_TRUE);
    gl.DepthFunc(GL_LEQUAL);
    gl.Disable(GL_CULL_FACE);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.Color4f(grey, grey, grey, 1.0f);
    drawn::realBegin(GL_QUADS);
    for (const vec3_t& corner : corners) drawn::realVertex(corner.x, corner.y, corner.z);
    gl.End();
    gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    main->EnablePrograms();
  }

  // The pixel of the main target where a world point lands.
  Rgba PixelAt(const vec3_t& point, render::RenderTarget* target = nullptr) {
    render::RenderTarget& view = target ? *target : *main;
    const auto clip = render::TransformVec4(point.x, point.y, point.z, 1.0f, view.viewProjectionMatrix);
    GLint viewport[4] = {};
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    const int x = viewport[0] + int((clip[0] / clip[3] + 1.0f) * 0.5f * float(viewport[2]));
    const int y = viewport[1] + int((clip[1] / clip[3] + 1.0f) * 0.5f * float(viewport[3]));
    uint8_t pixel[4] = {};
    gl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
  }

  // A pool of the given quads (four corners each), texture and blend kind.
  render::WallMarkPool& Pool(int poolIndex, const std::vector<std::array<vec3_t, 4>>& quads, uint32_t texture,
                             int32_t blendKind = render::kWallMarkBlendModulate) {
    if (pools.empty()) {
      pools.resize(render::kWallMarkPoolCount);
      services.wallmarkPools = pools.data();
    }
    render::WallMarkPool& pool = pools[size_t(poolIndex)];
    constexpr float kCornerUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (size_t quad = 0; quad < quads.size(); ++quad) {
      for (int corner = 0; corner < 4; ++corner) {
        render::WallMarkVertex& vertex = pool.vertices[4 * quad + size_t(corner)];
        const vec3_t& p = quads[quad][size_t(corner)];
        vertex = {{p.x, p.y, p.z}, {0, 0, 1}, {kCornerUv[corner][0], kCornerUv[corner][1]}};
      }
    }
    pool.liveQuads = int32_t(quads.size());
    pool.texture = texture;
    pool.blendKind = blendKind;
    if (pool.vertexBuffer.name == 0) {
      pool.vertexBuffer = {0, 1, 1, int32_t(sizeof(pool.vertices))};
      device.CreateBuffer(pool.vertexBuffer);
    }
    device.UploadBuffer(pool.vertexBuffer, pool.vertices);
    return pool;
  }

  struct Particle {
    vec3_t position;  // additive: world; blend: view space
    Rgba colour;      // 0..255
    float size;
  };
  render::ParticleEmitterRecord& Emitter(bool isAdditive, const std::vector<Particle>& particles,
                                         const std::vector<uint16_t>& order = {}) {
    emitters.emplace_back();
    render::ParticleEmitterRecord& emitter = emitters.back();
    emitter.flags = isAdditive ? render::kEmitterAdditive : 0;
    emitter.texture = white;
    emitter.particleMatrix = main->viewMatrix;
    emitter.particleCount = int32_t(particles.size());
    std::vector<render::ParticleVertex> vertices;
    constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const Particle& particle : particles) {
      for (const auto& corner : kCorners) {
        render::ParticleVertex vertex{};
        vertex.position[0] = particle.position.x;
        vertex.position[1] = particle.position.y;
        vertex.position[2] = particle.position.z;
        for (int i = 0; i < 4; ++i) vertex.colour[i] = float(particle.colour[size_t(i)]) / 255.0f;
        vertex.corner[0] = particle.size;
        vertex.corner[1] = corner[0];
        vertex.corner[2] = corner[1];
        vertex.texCoord[0] = (corner[0] + 1) * 0.5f;
        vertex.texCoord[1] = (corner[1] + 1) * 0.5f;
        vertices.push_back(vertex);
      }
    }
    for (uint16_t particle : order) {
      for (uint16_t corner = 0; corner < 4; ++corner) emitter.sortedIndices.push_back(uint16_t(4 * particle + corner));
    }
    emitter.vertexBuffer = {0, 1, 1, int32_t(vertices.size() * sizeof(render::ParticleVertex))};
    device.CreateBuffer(emitter.vertexBuffer);
    device.UploadBuffer(emitter.vertexBuffer, vertices.data());
    return emitter;
  }

  DrawnFlare* Flare(vec3_t position, float visibility, bool isNoRotate = false) {
    auto* flare = Own(new DrawnFlare(owner));
    flare->localPosition = position;
    flare->texture = white;
    flare->size = 20.0f;
    flare->visibility = visibility;
    flare->noRotate = isNoRotate ? 1 : 0;
    return flare;
  }

  // A spot light at p shining down -z with a cone of 60 degrees, shaft and no flare. Its
  // projected picture is loaded as a spot loads it: "spot" with the cube flag, a white
  // disc on face +y and five black faces.
  render::LIGHT_SOURCE* Spot(vec3_t p) {
    auto* light = Own(new render::LIGHT_SOURCE(owner));
    light->lightType = render::kLightSpot;
    light->localPosition = p;
    light->radius = 200.0f;
    light->drawShaft = 1;
    light->shaftColour[0] = light->shaftColour[1] = light->shaftColour[2] = 0.2f;
    const texfix::Bytes picture = texfix::SpotDiscTga(16);
    WriteText(folder.path / "spot.tga", std::string(picture.begin(), picture.end()));
    light->projectedTexture = textures.LoadTexture("spot", render::kTextureCube);
    // Columns: x, then z (the axis is column 1 turned to -y), then -y.
    float* m = light->matrix.m;
    std::fill(m, m + 16, 0.0f);
    m[0] = 1.0f;
    m[6] = 1.0f;
    m[9] = -1.0f;
    m[15] = 1.0f;
    core::Matrix4x4 look;
    look.SetLookAt(p, vec3_t(p.x, p.y, p.z - 1.0f), vec3_t(0, 1, 0));
    core::Matrix4x4 projection;
    const float f = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    projection.m[0] = f;
    projection.m[5] = f;
    projection.m[10] = -1.0f;
    projection.m[11] = -1.0f;
    projection.m[14] = -2.0f;
    projection.m[15] = 0.0f;
    core::Matrix4x4 viewProjection;
    projection.Multiply(look, viewProjection);
    light->cone.FromMatrix(viewProjection);
    return light;
  }

  // Advances the scene's game clock to clockMs with one frame.
  void Tick(uint32_t timeMs) {
    clockMs = timeMs;
    scene->Frame();
  }

  uint32_t clockMs = 1000;
  std::unique_ptr<scene::Scene> scene = [this] {
    scene::SceneHooks hooks;
    hooks.clockMs = [this] { return clockMs; };
    return std::make_unique<scene::Scene>(hooks);
  }();
  scene::NodeServices nodeServices{nullptr};
  render::TextureManager textures;
  render::TargetContext services;
  render::RenderTarget* main = nullptr;
  std::unique_ptr<render::RenderTarget> mirror;
  GLuint white = 0;
  scene::GAME_OBJECT* owner = nullptr;
  std::vector<render::WallMarkPool> pools;
  std::deque<render::ParticleEmitterRecord> emitters;  // stays put as it grows
  std::vector<std::unique_ptr<scene::LINK>> nodes;     // flares and lights made on owner
};

bool IsBackground(const Rgba& pixel) { return pixel[0] == 0 && pixel[1] == 0 && std::abs(pixel[2] - 128) <= 1; }

// A floor that ends at x = 0; a mark of 120 x 120 on it straddles the edge. The half
// over the edge has no surface under it and must leave the background alone.
TEST_F(MesaEffectsTest, AWallmarkOverAnEdgeShowsOnlyOnTheSurface) {
  BeginView(vec3_t(0, -200, 300), vec3_t(0, 0, 0));
  DrawSolid({vec3_t(-200, -200, 0), vec3_t(0, -200, 0), vec3_t(0, 200, 0), vec3_t(-200, 200, 0)}, 0.8f);
  int lakeGrowths = 0;
  services.growBloodLakes = [&] { ++lakeGrowths; };
  Pool(3, {{vec3_t(-60, -60, 0), vec3_t(60, -60, 0), vec3_t(60, 60, 0), vec3_t(-60, 60, 0)}}, Texture({64, 64, 64, 255}));
  main->DrawWallmarks();
  EXPECT_EQ(lakeGrowths, 1) << "the lakes grow first";
  EXPECT_EQ(drawn::arrays, 2) << "stamp and paint";
  struct Probe {
    vec3_t point;
    int red;  // -1: the background
    const char* reason;
  };
  const Probe probes[] = {
      {vec3_t(-30, 0, 0), 51, "on the floor under the mark: 0.8 x 0.25"},
      {vec3_t(-30, 40, 0), 51, "further up the mark"},
      {vec3_t(-120, 0, 0), 204, "floor beside the mark"},
      {vec3_t(30, 0, 0), -1, "the mark's half over the edge"},
      {vec3_t(50, 40, 0), -1, "its far corner in the air"},
  };
  for (const Probe& probe : probes) {
    const Rgba pixel = PixelAt(probe.point);
    if (probe.red < 0) {
      EXPECT_TRUE(IsBackground(pixel)) << probe.reason << ": " << pixel[0] << "," << pixel[1] << "," << pixel[2];
    } else {
      EXPECT_NEAR(pixel[0], probe.red, 3) << probe.reason;
    }
  }
  const int width = main->pbuffer->width;
  const int height = main->pbuffer->height;
  std::vector<uint8_t> stencil(size_t(width * height), 0xAB);
  gl.ReadPixels(0, 0, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
  EXPECT_EQ(std::count(stencil.begin(), stencil.end(), 0), width * height) << "painting cleared every stamp";
  EXPECT_FALSE(gl.IsEnabled(GL_STENCIL_TEST));
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MesaEffectsTest, WallmarkQuadsDrawnAreHeldToThePool) {
  BeginView(vec3_t(0, -200, 300), vec3_t(0, 0, 0));
  const std::array<vec3_t, 4> quad = {vec3_t(-5, -5, 0), vec3_t(5, -5, 0), vec3_t(5, 5, 0), vec3_t(-5, 5, 0)};
  render::WallMarkPool& pool = Pool(0, std::vector(400, quad), white);
  struct Row {
    int32_t liveQuads;
    int draws;
    const char* reason;
  };
  const Row rows[] = {
      {-1, 0, "a negative count from a saved game draws nothing"},
      {0, 0, "an empty pool"},
      {1, 2, "one quad, stamped and painted"},
      {400, 800, "a full pool"},
      {401, 800, "past the pool: its 400 quads only"},
  };
  for (const Row& row : rows) {
    pool.liveQuads = row.liveQuads;
    drawn::Clear();
    main->DrawWallmarks();
    EXPECT_EQ(drawn::arrays, row.draws) << row.reason;
  }
  pool.liveQuads = 1;
  render::VertexBuffer kept = pool.vertexBuffer;
  pool.vertexBuffer.name = 0;
  drawn::Clear();
  main->DrawWallmarks();
  EXPECT_EQ(drawn::arrays, 0) << "a pool without its buffer is passed over";
  pool.vertexBuffer = kept;
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

// Eye on -y looking at the origin: a white additive spark at x = -60, a red blended puff
// at x = +60, nothing between.
TEST_F(MesaEffectsTest, ParticlesShowWhereTheirEmittersPutThem) {
  BeginView(vec3_t(0, -300, 0), vec3_t(0, 0, 0));
  render::ParticleEmitterRecord& sparks = Emitter(true, {{vec3_t(-60, 0, 0), {255, 255, 255, 255}, 10}});
  vec3_t puffInView;
  vec3_t(60, 0, 0).Transform(main->viewMatrix, puffInView);
  render::ParticleEmitterRecord& smoke = Emitter(false, {{puffInView, {255, 0, 0, 255}, 10}}, {0});
  scene::LINK node(owner);
  main->DrawParticles(node, sparks);
  main->DrawParticles(node, smoke);
  EXPECT_EQ(drawn::arrays, 1) << "additive: the vertices in order";
  EXPECT_EQ(drawn::ranges, 1) << "blend: through the sorted index list";
  const Rgba spark = PixelAt(vec3_t(-60, 0, 0));
  EXPECT_GE(spark[0], 250);
  EXPECT_GE(spark[1], 250);
  const Rgba puff = PixelAt(vec3_t(60, 0, 0));
  EXPECT_GE(puff[0], 250);
  EXPECT_LE(puff[2], 2) << "decal blending covers the background";
  EXPECT_TRUE(IsBackground(PixelAt(vec3_t(0, 0, 0))));
  GLint cullFace = 0;
  gl.GetIntegerv(GL_CULL_FACE_MODE, &cullFace);
  EXPECT_EQ(cullFace, GL_BACK) << "the cull face goes back after the particles";
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

// Smoke and sparks of a weapon the camera object holds stay in front of the world.
TEST_F(MesaEffectsTest, ParticlesOfTheCameraObjectDrawInDepthRangeZeroToATenth) {
  BeginView(vec3_t(0, -300, 0), vec3_t(0, 0, 0));
  render::ParticleEmitterRecord& sparks = Emitter(true, {{vec3_t(0, 0, 0), {255, 255, 255, 255}, 10}});
  scene::LINK node(owner);
  scene::GAME_OBJECT other;
  scene::LINK elsewhere(&other);
  main->DrawParticles(elsewhere, sparks);
  scene->SetCamObject(owner);
  main->DrawParticles(node, sparks);
  scene->SetCamObject(nullptr);
  ASSERT_EQ(drawn::arrayDepthFar.size(), 2u);
  EXPECT_FLOAT_EQ(drawn::arrayDepthFar[0], 1.0f) << "an emitter elsewhere";
  EXPECT_FLOAT_EQ(drawn::arrayDepthFar[1], 0.1f) << "an emitter on the camera object";
  GLfloat range[2] = {};
  gl.GetFloatv(GL_DEPTH_RANGE, range);
  EXPECT_FLOAT_EQ(range[1], 1.0f) << "and back to 0 to 1 after it";
}

// Depth writes are off, so the index list alone decides which of two overlapping puffs
// ends on top: the last one drawn, the nearest when the emitter sorts far to near.
TEST_F(MesaEffectsTest, BlendedParticlesDrawInTheOrderOfTheirIndexList) {
  struct Row {
    std::vector<uint16_t> order;
    int green;
    const char* reason;
  };
  const Row rows[] = {
      {{0, 1}, 255, "far red first, near green last: green"},
      {{1, 0}, 0, "the list reversed: red lies on top"},
  };
  for (const Row& row : rows) {
    BeginView(vec3_t(0, -300, 0), vec3_t(0, 0, 0));
    render::ParticleEmitterRecord& emitter =
        Emitter(false, {{vec3_t(0, 0, -400), {255, 0, 0, 255}, 20}, {vec3_t(0, 0, -300), {0, 255, 0, 255}, 20}},
                row.order);
    scene::LINK node(owner);
    main->DrawParticles(node, emitter);
    EXPECT_NEAR(PixelAt(vec3_t(0, 0, 0))[1], row.green, 2) << row.reason;
  }
}

TEST_F(MesaEffectsTest, NoEffectDrawsIntoTheShadowPasses) {
  WriteNoise();
  BeginView(vec3_t(0, -300, 100), vec3_t(0, 0, 100));
  render::ParticleEmitterRecord& sparks = Emitter(true, {{vec3_t(0, 0, 0), {255, 255, 255, 255}, 10}});
  DrawnFlare* flare = Flare(vec3_t(0, 0, 100), 1.0f);
  render::LIGHT_SOURCE* spot = Spot(vec3_t(0, 0, 200));
  Pool(0, {{vec3_t(-5, -5, 0), vec3_t(5, -5, 0), vec3_t(5, 5, 0), vec3_t(-5, 5, 0)}}, white);
  scene::LINK node(owner);
  const auto drawAll = [&] {
    drawn::Clear();
    main->DrawParticles(node, sparks);
    main->DrawFlare(*flare);
    main->DrawLightShaft(*spot);
    main->DrawWallmarks();
    return drawn::Total();
  };
  EXPECT_GT(drawAll(), 4) << "draw mode 0 draws them all";
  for (render::DrawMode mode : {render::DrawMode::ShadowCasters, render::DrawMode::ShadowReceivers}) {
    main->drawMode = mode;
    EXPECT_EQ(drawAll(), 0) << "draw mode " << int(mode);
  }
  main->drawMode = render::DrawMode::Normal;
}

// Only the main view ran the occlusion test: a mirror shows the flare whole (and twice as
// large), whatever the main view found.
TEST_F(MesaEffectsTest, FlareAlphaIsItsVisibilityOnlyOnTheMainView) {
  struct Row {
    float visibility;
    int mainRed;
    const char* reason;
  };
  const Row rows[] = {
      {0.0f, 0, "hidden: nothing drawn"},
      {0.5f, 128, "half faded"},
      {1.0f, 255, "whole"},
  };
  mirror = std::make_unique<render::RenderTarget>("mirror_target");
  mirror->pbuffer->width = 64;
  mirror->pbuffer->height = 64;
  ASSERT_TRUE(mirror->pbuffer->Create());
  mirror->isSecondaryView = true;
  for (const Row& row : rows) {
    DrawnFlare* flare = Flare(vec3_t(0, 0, 0), row.visibility);
    BeginView(vec3_t(0, -300, 0), vec3_t(0, 0, 0));
    drawn::Clear();
    main->DrawFlare(*flare);
    EXPECT_EQ(drawn::quads, row.visibility > 0.0f ? 1 : 0) << row.reason;
    EXPECT_NEAR(PixelAt(vec3_t(0, 0, 0))[0], row.mainRed, 2) << row.reason;

    mirror->viewMatrix = main->viewMatrix;
    mirror->BeginScene(scene->GetTime());
    mirror->EnablePrograms();
    mirror->DrawFlare(*flare);
    EXPECT_GE(PixelAt(vec3_t(0, 0, 0), mirror.get())[0], 253) << "in the mirror: " << row.reason;
  }
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

// A no_rotate flare fades in with distance: alpha x min(1, d x 0.001 - 0.1).
TEST_F(MesaEffectsTest, NoRotateFlareFadesInFrom100To1100Units) {
  struct Row {
    float distance;
    int red;
    const char* reason;
  };
  const Row rows[] = {
      {50, 0, "near: the factor is negative"},
      {100, 0, "at 100 units the factor is 0"},
      {200, 26, "0.1"},
      {600, 128, "half way"},
      {1000, 230, "0.9"},
      {1100, 255, "full from 1100"},
      {3000, 255, "and beyond"},
  };
  for (const Row& row : rows) {
    DrawnFlare* flare = Flare(vec3_t(0, row.distance, 0), 1.0f, true);
    BeginView(vec3_t(0, 0, 0), vec3_t(0, 1, 0));
    main->DrawFlare(*flare);
    EXPECT_NEAR(PixelAt(vec3_t(0, row.distance, 0))[0], row.red, 2) << row.distance << ": " << row.reason;
  }
}

// A flare 500 units ahead behind a narrow pillar at 300: the flare's quad is wider than
// the pillar, so beside it the flare shows at its visibility, which the occlusion test at
// its centre takes down by 0.0033 per millisecond of the stepped clock.
TEST_F(MesaEffectsTest, AFlareBehindAWallFadesOutOverAbout300Ms) {
  platform::StartSteppedClock(33, 5000);
  DrawnFlare* flare = Flare(vec3_t(0, 500, 0), 1.0f);
  flare->size = 40.0f;
  Tick(platform::Milliseconds());
  const uint32_t startMs = scene->GetTime();
  std::vector<float> visibilities;
  std::vector<int> beside;
  uint32_t goneMs = 0;
  for (int frame = 0; frame < 20 && goneMs == 0; ++frame) {
    platform::AdvanceSteppedClock();
    Tick(platform::Milliseconds());
    BeginView(vec3_t(0, 0, 0), vec3_t(0, 1, 0));
    DrawSolid({vec3_t(-10, 300, -10), vec3_t(10, 300, -10), vec3_t(10, 300, 10), vec3_t(-10, 300, 10)}, 0.5f);
    main->AddDeferredNode(flare);
    main->DrawDeferred();
    visibilities.push_back(flare->visibility);
    beside.push_back(PixelAt(vec3_t(60, 500, 0))[0]);
    EXPECT_NEAR(PixelAt(vec3_t(0, 500, 0))[0], 128, 2) << "the pillar hides the centre";
    if (flare->visibility == 0.0f) goneMs = scene->GetTime() - startMs;
  }
  ASSERT_GE(visibilities.size(), 2u);
  for (size_t i = 0; i < visibilities.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(visibilities[i], visibilities[i - 1]) << "frame " << i;
    }
    EXPECT_NEAR(beside[i], visibilities[i] * 255.0f, 2.5f) << "frame " << i;
  }
  EXPECT_GE(goneMs, 270u);
  EXPECT_LE(goneMs, 340u);
  EXPECT_EQ(beside.back(), 0) << "gone from the picture";
}

// The same flare queued frame after frame: hidden by the pillar it fades to 0, and once
// the pillar is gone it fades back in at the same rate until it is whole again.
TEST_F(MesaEffectsTest, AHiddenFlareComesBackOnceTheWallIsRemoved) {
  platform::StartSteppedClock(33, 5000);
  DrawnFlare* flare = Flare(vec3_t(0, 500, 0), 1.0f);
  Tick(platform::Milliseconds());
  const auto frame = [&](bool hasWall) {
    platform::AdvanceSteppedClock();
    Tick(platform::Milliseconds());
    BeginView(vec3_t(0, 0, 0), vec3_t(0, 1, 0));
    if (hasWall) DrawSolid({vec3_t(-10, 300, -10), vec3_t(10, 300, -10), vec3_t(10, 300, 10), vec3_t(-10, 300, 10)}, 0.5f);
    main->AddDeferredNode(flare);
    main->DrawDeferred();
    return flare->visibility;
  };
  int hiddenFrames = 0;
  while (frame(true) > 0.0f && hiddenFrames < 30) ++hiddenFrames;
  ASSERT_EQ(flare->visibility, 0.0f) << "still " << flare->visibility << " after " << hiddenFrames << " frames";
  EXPECT_GE(hiddenFrames, 8) << "a fade over frames, not a jump";
  EXPECT_EQ(frame(true), 0.0f) << "it stays gone while the wall stands";
  std::vector<float> rising;
  while (rising.size() < 30 && (rising.empty() || rising.back() < 1.0f)) rising.push_back(frame(false));
  ASSERT_EQ(rising.back(), 1.0f) << "whole again once the wall is gone";
  EXPECT_GE(rising.size(), 9u) << "faded in over frames";
  for (size_t i = 1; i < rising.size(); ++i) EXPECT_GT(rising[i], rising[i - 1]) << "frame " << i;
  EXPECT_NEAR(PixelAt(vec3_t(0, 500, 0))[0], 255, 2) << "the centre shows whole";
}

// A spot light above the floor, away from the world's origin, seen from the side: its
// slices light the cone below it and nothing outside the cone or above the light. The
// slices look the projected picture up along the way back to the light: looked up by
// their world places, they would read the picture's black faces.
TEST_F(MesaEffectsTest, AShaftLightsTheConeBelowItsSpotLight) {
  WriteNoise();
  Tick(1040);
  render::LIGHT_SOURCE* spot = Spot(vec3_t(300, 0, 200));
  BeginView(vec3_t(300, -600, 100), vec3_t(300, 0, 100));
  main->DrawLightShaft(*spot);
  EXPECT_EQ(drawn::fans.size(), 100u) << "every slice reaches into the cone near the floor";
  const Rgba inside = PixelAt(vec3_t(300, 0, 100));
  EXPECT_GT(inside[0], 40) << "inside the cone, 100 below the light";
  EXPECT_GT(inside[2], 128 + 40);
  EXPECT_TRUE(IsBackground(PixelAt(vec3_t(450, 0, 100)))) << "beside the cone";
  EXPECT_TRUE(IsBackground(PixelAt(vec3_t(300, 0, 300)))) << "above the light";
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MesaEffectsTest, ShaftSlicesCutBelowThreeCornersAreSkipped) {
  WriteNoise();
  render::LIGHT_SOURCE* spot = Spot(vec3_t(0, 0, 200));
  BeginView(vec3_t(0, -600, 200), vec3_t(0, 0, 200));
  const vec3_t toEye(device.view.m[2], device.view.m[6], device.view.m[10]);
  const vec3_t right(device.view.m[0], device.view.m[4], device.view.m[8]);
  const vec3_t up(device.view.m[1], device.view.m[5], device.view.m[9]);
  vec3_t diagonal(right.x + up.x, right.y + up.y, right.z + up.z);
  diagonal.normalize();
  const vec3_t p = spot->localPosition;
  const scene::Plane keepAll{0, 0, 0, 1};
  struct Row {
    scene::Plane cut;
    size_t fans;
    int corners;
    const char* reason;
  };
  // The slices face the eye and stand from p + R/2 towards it to p - R/2 away from it.
  const float cornerReach = 0.9f * 200.0f * std::sqrt(2.0f);
  const Row rows[] = {
      {keepAll, 100, 4, "the cone holds every slice whole"},
      {{toEye.x, toEye.y, toEye.z, -Dot(toEye, p)}, 50, 4, "a side through the light facing the eye keeps the near half"},
      {{diagonal.x, diagonal.y, diagonal.z, -(Dot(diagonal, p) + cornerReach)}, 100, 3,
       "a side cutting one corner off each slice keeps a triangle: drawn"},
      {{0, 0, 0, -1}, 0, 0, "a side that keeps nothing"},
  };
  for (const Row& row : rows) {
    for (int side = 0; side < 4; ++side) spot->cone.planes[side] = keepAll;
    spot->cone.planes[0] = row.cut;
    drawn::Clear();
    main->DrawLightShaft(*spot);
    EXPECT_EQ(drawn::fans.size(), row.fans) << row.reason;
    for (int corners : drawn::fans) EXPECT_EQ(corners, row.corners) << row.reason;
  }
}

// A light's flare: a spot shows it only while its axis turns towards the eye, with the
// cosine as alpha; any light shows it only with its centre inside the view.
TEST_F(MesaEffectsTest, ALightsFlareFollowsTheSpotsAxisAndTheView) {
  struct Row {
    int32_t type;
    vec3_t axis;      // the light's axis (column 1 of its matrix is -axis)
    vec3_t position;
    int quads;
    int red;
    const char* reason;
  };
  const Row rows[] = {
      {render::kLightOmni, vec3_t(0, 0, -1), vec3_t(0, 0, 100), 1, 255, "an omni light: alpha 1"},
      {render::kLightSpot, vec3_t(0, -1, 0), vec3_t(0, 0, 100), 1, 255, "a spot straight at the eye"},
      {render::kLightSpot, vec3_t(0, -0.5f, -0.8660254f), vec3_t(0, 0, 100), 1, 128, "a spot at 60 degrees: 0.5"},
      {render::kLightSpot, vec3_t(0, 0, -1), vec3_t(0, 0, 100), 0, 0, "a spot across the view: 0 is not above 0"},
      {render::kLightSpot, vec3_t(0, 1, 0), vec3_t(0, 0, 100), 0, 0, "a spot turned away"},
      {render::kLightOmni, vec3_t(0, 0, -1), vec3_t(0, -700, 100), 0, 0, "behind the eye"},
  };
  for (const Row& row : rows) {
    BeginView(vec3_t(0, -600, 100), vec3_t(0, 0, 100));
    auto* light = Own(new render::LIGHT_SOURCE(owner));
    light->lightType = row.type;
    light->localPosition = row.position;
    light->radius = 100.0f;
    light->flareSize = 20.0f;
    light->flareTexture = white;
    light->matrix.m[4] = -row.axis.x;
    light->matrix.m[5] = -row.axis.y;
    light->matrix.m[6] = -row.axis.z;
    drawn::Clear();
    main->DrawLightShaft(*light);
    EXPECT_EQ(drawn::quads, row.quads) << row.reason;
    EXPECT_TRUE(drawn::fans.empty()) << row.reason << ": no shaft without draw_shaft";
    EXPECT_NEAR(PixelAt(vec3_t(0, 0, 100))[0], row.red, 2) << row.reason;
  }
}

// The scroll is handed to the program before it moves, so a shaft reads it as the
// frame's earlier shafts left it.
TEST_F(MesaEffectsTest, ShaftScrollAdvancesOncePerGameClockValue) {
  WriteNoise();
  render::LIGHT_SOURCE* spot = Spot(vec3_t(0, 0, 200));
  const auto scrollAfterDraw = [&] {
    main->DrawLightShaft(*spot);
    GLfloat scroll[4] = {};
    gl.GetProgramEnvParameterfvARB(GL_VERTEX_PROGRAM_ARB, 15, scroll);
    return scroll[0];
  };
  Tick(1040);
  Tick(1080);
  ASSERT_EQ(scene->FrameTime(), 40u);
  BeginView(vec3_t(0, -600, 100), vec3_t(0, 0, 100));
  const float first = scrollAfterDraw();
  const float second = scrollAfterDraw();
  const float third = scrollAfterDraw();
  EXPECT_NEAR(second - first, 40 * 0.0002f, 1e-6) << "the first shaft of the clock value moved it";
  EXPECT_FLOAT_EQ(third, second) << "later shafts of the same clock value do not";
  Tick(1120);
  const float nextFrame = scrollAfterDraw();
  const float nextAgain = scrollAfterDraw();
  EXPECT_FLOAT_EQ(nextFrame, second);
  EXPECT_NEAR(nextAgain - nextFrame, 40 * 0.0002f, 1e-6) << "one step for the next clock value";
}

TEST_F(MesaEffectsTest, EachMissingSetupOrNoiseIsLoggedAtEachDraw) {
  BeginView(vec3_t(0, -300, 100), vec3_t(0, 0, 100));
  scene::LINK node(owner);
  render::ParticleEmitterRecord& sparks = Emitter(true, {{vec3_t(0, 0, 0), {255, 255, 255, 255}, 10}});
  render::ParticleEmitterRecord& smoke = Emitter(false, {{vec3_t(0, 0, -300), {255, 255, 255, 255}, 10}}, {0});
  DrawnFlare* flare = Flare(vec3_t(0, 0, 100), 1.0f);
  render::LIGHT_SOURCE* spot = Spot(vec3_t(0, 0, 200));
  auto* omni = Own(new render::LIGHT_SOURCE(owner));
  omni->lightType = render::kLightOmni;
  omni->localPosition = vec3_t(0, 0, 100);
  omni->flareSize = 10.0f;
  omni->flareTexture = white;
  Pool(0, {{vec3_t(-5, -5, 0), vec3_t(5, -5, 0), vec3_t(5, 5, 0), vec3_t(-5, 5, 0)}}, white);
  struct Row {
    const char* setup;  // renamed away for the row; null: none
    bool hasNoise;
    std::function<void()> draw;
    const char* line;   // null: nothing is logged
    const char* reason;
  };
  const Row rows[] = {
      {"_particles_blend", true, [&] { main->DrawParticles(node, smoke); }, "Particle shader not found!", "blended particles"},
      {"_particles_additive", true, [&] { main->DrawParticles(node, sparks); }, "Particle shader not found!",
       "additive particles"},
      {"_flare", true, [&] { main->DrawFlare(*flare); }, "Flare shader not found!", "a flare"},
      {"_flare", true, [&] { main->DrawLightShaft(*omni); }, "Flare shader not found!", "a light's flare"},
      {"_shaft", true, [&] { main->DrawLightShaft(*spot); }, "Shaft shader not found!", "a shaft"},
      {nullptr, false, [&] { main->DrawLightShaft(*spot); }, "Noise texture not found!", "a shaft without noise01"},
      {"_wallmark", true, [&] { main->DrawWallmarks(); }, nullptr, "wallmarks are skipped silently"},
  };
  for (const Row& row : rows) {
    render::ForgetEffectResources();
    std::filesystem::remove(folder.path / "noise01.tga");
    if (row.hasNoise) WriteNoise();
    const int setup = row.setup ? device.FindShaderSetup(row.setup) : -1;
    if (row.setup) {
      ASSERT_GE(setup, 0) << row.setup;
      render::ShaderSetupTable[setup].name[0] = '!';
    }
    const int before = row.line ? CountInLog(row.line) : 0;
    const std::string logBefore = Log();
    drawn::Clear();
    row.draw();
    row.draw();
    if (setup >= 0) render::ShaderSetupTable[setup].name[0] = '_';
    EXPECT_EQ(drawn::Total(), 0) << row.reason;
    if (row.line) {
      EXPECT_EQ(CountInLog(row.line) - before, 2) << row.reason << ": once per attempt";
    } else {
      EXPECT_EQ(Log(), logBefore) << row.reason;
    }
  }
  drawn::Clear();
  main->DrawLightShaft(*omni);
  EXPECT_EQ(drawn::quads, 1) << "with its setup back, the light's flare draws";
}

// Every render path draws the effects with its own programs: the combiner paths through
// the NV emulation, whose array draws must bind the pass's program too.
class MesaEffectsPathTest : public MesaEffectsTest, public ::testing::WithParamInterface<int> {
 protected:
  int Path() const override { return GetParam(); }
};

TEST_P(MesaEffectsPathTest, WallmarkParticlesFlareAndShaftShow) {
  WriteNoise();
  BeginView(vec3_t(0, -200, 300), vec3_t(0, 0, 0));
  DrawSolid({vec3_t(-200, -200, 0), vec3_t(0, -200, 0), vec3_t(0, 200, 0), vec3_t(-200, 200, 0)}, 0.8f);
  Pool(0, {{vec3_t(-60, -60, 0), vec3_t(60, -60, 0), vec3_t(60, 60, 0), vec3_t(-60, 60, 0)}}, Texture({64, 64, 64, 255}));
  main->DrawWallmarks();
  EXPECT_NEAR(PixelAt(vec3_t(-30, 0, 0))[0], 51, 4) << "the mark on the floor";
  EXPECT_NEAR(PixelAt(vec3_t(-120, 0, 0))[0], 204, 4) << "the floor beside it";
  EXPECT_TRUE(IsBackground(PixelAt(vec3_t(30, 0, 0)))) << "nothing in the air";

  BeginView(vec3_t(0, -600, 100), vec3_t(0, 0, 100));
  scene::LINK node(owner);
  main->DrawParticles(node, Emitter(true, {{vec3_t(-150, 0, 100), {255, 255, 255, 255}, 10}}));
  vec3_t puffInView;
  vec3_t(-150, 0, 0).Transform(main->viewMatrix, puffInView);
  main->DrawParticles(node, Emitter(false, {{puffInView, {255, 0, 0, 255}, 10}}, {0}));
  main->DrawFlare(*Flare(vec3_t(150, 0, 150), 1.0f));
  main->DrawLightShaft(*Spot(vec3_t(0, 0, 200)));
  EXPECT_GE(PixelAt(vec3_t(-150, 0, 100))[1], 250) << "the spark";
  const Rgba puff = PixelAt(vec3_t(-150, 0, 0));
  EXPECT_GE(puff[0], 250) << "the puff";
  EXPECT_LE(puff[1], 2) << "the puff";
  EXPECT_GE(PixelAt(vec3_t(150, 0, 150))[1], 250) << "the flare";
  EXPECT_GT(PixelAt(vec3_t(0, 0, 100))[0], 40) << "the shaft";
  EXPECT_TRUE(IsBackground(PixelAt(vec3_t(80, 0, 100)))) << "beside the shaft";
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Paths, MesaEffectsPathTest, ::testing::Values(0, 1, 2, 3, 5));

// Vegetation: one cell holding one upright plant quad (x -10..10 in the plane y = 0, 100
// high) of a sway group, and one shadow quad on the floor beside it, drawn through a
// "listiya" of white plants and a black blob.
class MesaVegetationTest : public MesaEffectsTest {
 protected:
  void SetUp() override {
    MesaEffectsTest::SetUp();
    services.materials = &materials;
    materialId = materials.CreateMaterial("listiya", 0);
    render::MATERIAL* material = materials.GetMaterial(materialId);
    material->diffuseTexture = Texture({0, 255, 0, 255});
    material->lightMapTexture = Texture({0, 0, 0, 255});
  }
  void TearDown() override {
    DeleteBuffers();
    services.materials = nullptr;
    MesaEffectsTest::TearDown();
  }
  void DeleteBuffers() {
    for (render::VertexBuffer* buffer : {&plantVertices, &plantIndices, &shadowVertices, &shadowIndices}) {
      if (buffer->name) device.DeleteBuffer(*buffer);
    }
  }
  render::VegetationRecord Cell(float swayGroup) {
    std::vector<render::PlantVertex> plant(4);
    constexpr float kCorners[4][3] = {{-10, 0, 0}, {10, 0, 0}, {10, 0, 100}, {-10, 0, 100}};
    for (size_t i = 0; i < 4; ++i) {
      std::copy(kCorners[i], kCorners[i] + 3, plant[i].offset);
      plant[i].texCoord[0] = plant[i].texCoord[1] = 0.5f;
      plant[i].sway[1] = swayGroup;
      plant[i].colour[0] = plant[i].colour[1] = plant[i].colour[2] = 1.0f;
    }
    std::vector<render::ShadowVertex> shadow(4);
    constexpr float kShadow[4][2] = {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}};
    for (size_t i = 0; i < 4; ++i) {
      shadow[i].offset[0] = kShadow[i][0];
      shadow[i].offset[1] = kShadow[i][1];
      shadow[i].position[0] = 60.0f;  // beside the plant, on the floor
      shadow[i].position[2] = 0.5f;
      shadow[i].texCoord[0] = shadow[i].texCoord[1] = 0.5f;
    }
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    DeleteBuffers();
    plantVertices = {0, 1, 1, int32_t(4 * sizeof(render::PlantVertex))};
    plantIndices = {0, 0, 1, int32_t(sizeof quad)};
    shadowVertices = {0, 1, 1, int32_t(4 * sizeof(render::ShadowVertex))};
    shadowIndices = {0, 0, 1, int32_t(sizeof quad)};
    device.CreateBuffer(plantVertices);
    device.UploadBuffer(plantVertices, plant.data());
    device.CreateBuffer(plantIndices);
    device.UploadBuffer(plantIndices, quad);
    device.CreateBuffer(shadowVertices);
    device.UploadBuffer(shadowVertices, shadow.data());
    device.CreateBuffer(shadowIndices);
    device.UploadBuffer(shadowIndices, quad);
    render::VegetationRecord record;
    record.cells[4] = {0, 0, false, 4, 6, 4, 6, &plantVertices, &plantIndices, &shadowVertices, &shadowIndices};
    record.materialId = materialId;
    // Phase 0 still, phase 1 far over (-20: the top leans 100 units along -x and -y).
    record.stepWind = [this](float (&parameters)[8]) {
      ++windSteps;
      std::fill(parameters, parameters + 8, 0.0f);
      parameters[1] = -20.0f;
    };
    return record;
  }
  // From the front (-y), the quad and the floor under it in view; a grey floor first.
  void BeginFrame() {
    BeginView(vec3_t(0, -400, 50), vec3_t(0, 0, 50));
    DrawSolid({vec3_t(-200, -200, 0), vec3_t(200, -200, 0), vec3_t(200, 200, 0), vec3_t(-200, 200, 0)}, 0.5f);
  }

  render::MaterialManager materials;
  int materialId = 0;
  int windSteps = 0;
  render::VertexBuffer plantVertices, plantIndices, shadowVertices, shadowIndices;
};

TEST_F(MesaVegetationTest, SwayGroupsTakeTheirPhaseModuloEight) {
  struct Row {
    float group;
    bool isSwayed;
  };
  // Groups 8 to 15 once read past the eight wind parameters.
  for (const Row row : {Row{0, false}, Row{1, true}, Row{8, false}, Row{9, true}, Row{15, false}}) {
    BeginFrame();
    main->DrawVegetation(Cell(row.group));
    const Rgba still = PixelAt(vec3_t(0, 0, 60));
    const Rgba leaning = PixelAt(vec3_t(-60, -60, 60));
    SCOPED_TRACE(row.group);
    if (row.isSwayed) {
      EXPECT_NE(still[1], 255) << "the plant stood still";
      EXPECT_EQ(leaning[1], 255) << "the plant did not lean along -x, -y";
    } else {
      EXPECT_EQ(still[1], 255) << "the plant moved";
    }
    EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
  }
}

TEST_F(MesaVegetationTest, TheBlobDarkensTheFloorAndTheWindStepsOncePerDrawnFrame) {
  BeginFrame();
  main->DrawVegetation(Cell(0));
  EXPECT_EQ(drawn::ranges, 2) << "one plant draw and one shadow draw";
  EXPECT_EQ(windSteps, 1);
  const Rgba blob = PixelAt(vec3_t(60, 0, 0));
  const Rgba floor = PixelAt(vec3_t(-150, -100, 0));
  EXPECT_LT(blob[0], 20) << "no blob on the floor";
  EXPECT_GT(floor[0], 100) << "the floor beside it darkened too";
  EXPECT_EQ(PixelAt(vec3_t(0, 0, 60))[1], 255) << "no plant";
}

TEST_F(MesaVegetationTest, CellsAwaitingARebuildOutOfViewOrWithoutMaterialDrawNothing) {
  struct Row {
    const char* name;
    std::function<void(render::VegetationRecord&)> change;
  };
  const Row rows[] = {
      {"awaiting a rebuild", [](render::VegetationRecord& record) { record.cells[4].needsRebuild = true; }},
      {"out of view", [](render::VegetationRecord& record) { record.cells[4].originY = -8192; }},
      {"no material", [](render::VegetationRecord& record) { record.materialId = 0; }},
      {"no plants", [](render::VegetationRecord& record) { record.cells[4].plantVertexCount = 0; }},
  };
  for (const Row& row : rows) {
    BeginFrame();
    drawn::Clear();
    windSteps = 0;
    render::VegetationRecord record = Cell(0);
    row.change(record);
    main->DrawVegetation(record);
    EXPECT_EQ(drawn::ranges, 0) << row.name;
    EXPECT_EQ(windSteps, 0) << row.name << ": the wind moved without vegetation on screen";
    EXPECT_NE(PixelAt(vec3_t(0, 0, 60))[1], 255) << row.name << ": a plant drawn";
  }
}

}  // namespace
