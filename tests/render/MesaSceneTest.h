// A fixture for drawing small scenes on Mesa with the sample game's shader setups on
// path 4 unless a test sets renderPath: the device started, meshes and materials from the test folder, mesh nodes and
// render-target boxes read by their tags, a scene whose clock the test sets, the main
// target as the view (its red channel read at world points), and every ranged draw
// counted with the draw mode it ran in.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MeshFixtures.h"
#include "MesaRenderTest.h"
#include "core/HandleTable.h"
#include "platform/Xml.h"
#include "render/Culling.h"
#include "render/GlTable.h"
#include "render/Material.h"
#include "render/Meat.h"
#include "render/RenderTarget.h"
#include "render/RtBox.h"
#include "render/ShaderSetup.h"
#include "render/ZLod3.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"
#include "tools/meshgen/MeshShapes.h"

namespace mesascene {

using core::vec3_t;
using render::gl;

// Counts the render walks that reach its object.
class RenderCounter : public scene::ANILINK {
 public:
  explicit RenderCounter(int& counter) : count(counter) {}
  void Render(uint32_t) override { ++count; }
  int& count;
};

namespace recorded {
// Each ranged element draw with the draw mode of the target current then.
inline decltype(gl.DrawRangeElementsEXT) realRangeDraw = nullptr;
inline int rangeDraws = 0;
inline std::vector<render::DrawMode> drawModes;
inline void APIENTRY RangeDraw(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices) {
  ++rangeDraws;
  const render::RenderTarget* target = render::CurrentTarget();
  drawModes.push_back(target ? target->drawMode : render::DrawMode::Normal);
  realRangeDraw(mode, start, end, count, type, indices);
}
}  // namespace recorded

class MesaSceneTest : public MesaRenderTest {
 protected:
  void SetUp() override {
    MesaRenderTest::SetUp();
    const std::filesystem::path shaders = std::filesystem::path(KORVEL_SOURCE_DIR) / "data" / "shaders";
    std::filesystem::copy(shaders, folder.path / "shaders",
                          std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
    Start(renderPath);
    // Every texture a material names is one white texel, so a surface shows its lighting.
    white = NewTexture();
    gl.BindTexture(GL_TEXTURE_2D, white);
    const uint8_t texel[4] = {255, 255, 255, 255};
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    materials.SetTextures({[this](const char*, uint32_t) { return white; }, {},
                           [](const char* name) { return render::FindShaderIndex(name); }});
    cache.SetResources({&materials, &device});
    meshContext.meshes = &cache;
    meshContext.materials = &materials;
    meshContext.device = &device;
    meshContext.maxHardwareBones = [this] { return device.maxHardwareBones; };
    meshContext.drawLod = [](render::ZLod3& node) {
      if (render::RenderTarget* target = render::CurrentTarget()) target->DrawLod(node);
    };
    render::InstallMeshContext(&meshContext);
    scene::InstallNodeServices(&nodeServices);
    render::RegisterMeshNodeKind(nodeServices);
    render::RegisterRtBoxKind(nodeServices);
    targets.device = &device;
    targets.meshes = &cache;
    targets.materials = &materials;
    targets.scene = theScene.get();
    render::InstallTargetContext(&targets);
    // The main view: the identity camera at the origin, looking down -z.
    main().viewMatrix = core::Matrix4x4();
    device.eyePosition = vec3_t();
    recorded::realRangeDraw = gl.DrawRangeElementsEXT;
    gl.DrawRangeElementsEXT = recorded::RangeDraw;
    recorded::rangeDraws = 0;
    recorded::drawModes.clear();
  }
  void TearDown() override {
    gl.DrawRangeElementsEXT = recorded::realRangeDraw;
    theScene.reset();
    cache.Clear();
    materials.Clear();
    render::InstallTargetContext(nullptr);
    scene::InstallNodeServices(nullptr);
    render::InstallMeshContext(nullptr);
    MesaRenderTest::TearDown();
  }

  render::RenderTarget& main() { return *device.mainTarget; }

  // An object of the scene's list (0 static) with one bone at pos (half size half), and
  // the children the element text gives it, read as the level reader reads that list.
  scene::GAME_OBJECT* Object(const char* name, vec3_t pos, vec3_t half, const std::string& children = "",
                             int list = 0) {
    scene::GAME_OBJECT* object = scene::CreateGameObject(1, "", pos, vec3_t());
    object->SetName(name);
    object->bones[0].halfSize = half;
    object->bones[0].radius = half.Len();
    scene::LINK::UpdateTree(object, 1);
    if (!children.empty()) {
      platform::XmlDocument document;
      EXPECT_TRUE(document.Parse("<object>" + children + "</object>"));
      scene::ReadChildNodes(*object, *document.Root(), list == scene::kListDynamic ? 1 : 0);
    }
    theScene->Add(object, list);
    return object;
  }

  template <typename Node>
  static Node* Find(const scene::LINK* object, int type) {
    for (scene::LINK* node = object ? object->GetChild() : nullptr; node; node = node->GetChild()) {
      if (node->GetType() == type) return static_cast<Node*>(node);
    }
    return nullptr;
  }
  static render::RtBox* BoxOf(const scene::LINK* object) { return Find<render::RtBox>(object, render::kLinkTypeRtBox); }
  static render::ZLod3* MeshOf(const scene::LINK* object) { return Find<render::ZLod3>(object, scene::kLinkTypeMesh); }

  // The main target's picture (RGBA) where a world point shows through its last view.
  std::array<uint8_t, 4> MainPixelAt(const vec3_t& point) {
    const render::RenderTarget& view = main();
    const auto clip = render::TransformVec4(point.x, point.y, point.z, 1.0f, view.viewProjectionMatrix);
    const int x = int((clip[0] / clip[3] + 1.0f) * 0.5f * float(view.pbuffer->width));
    const int y = int((clip[1] / clip[3] + 1.0f) * 0.5f * float(view.pbuffer->height));
    view.pbuffer->MakeCurrent();
    std::array<uint8_t, 4> pixel{};
    gl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }
  // The main picture's red channel where a world point shows.
  int RedAt(const vec3_t& point) { return MainPixelAt(point)[0]; }

  // A frame of the scene at game time timeMs (the clock the box pictures go by).
  void FrameAt(uint32_t timeMs) {
    clockMs = timeMs;
    theScene->Frame();
  }

  // A frame 33 ms on, then the main target's picture of the given objects, visible in
  // their order (there are no rooms to find them); beforeRender adds what the frame's
  // light updates would.
  void RenderVisible(const std::vector<scene::GAME_OBJECT*>& visible,
                     const std::function<void(render::RenderTarget&)>& beforeRender = {}) {
    FrameAt(clockMs + 33);
    render::RenderTarget& view = main();
    view.BeginScene(theScene->GetTime());
    for (scene::GAME_OBJECT* object : visible) scene::LINK::UpdateTree(object, theScene->GetTime());
    view.visibleCount = 0;
    for (scene::GAME_OBJECT* object : visible) view.visibleNodes[view.visibleCount++] = object;
    if (beforeRender) beforeRender(view);
    view.RenderScene();
  }

  GLuint white = 0;
  int renderPath = 4;  // the path SetUp starts the device on
  uint32_t clockMs = 1000;
  HandleTable handles;
  scene::NodeServices nodeServices{&handles};
  std::unique_ptr<scene::Scene> theScene = [this] {
    scene::SceneHooks hooks;
    hooks.clockMs = [this] { return clockMs; };
    return std::make_unique<scene::Scene>(hooks);
  }();
  render::MaterialManager materials;
  render::MeatCache cache;
  render::MeshContext meshContext;
  render::TargetContext targets;
};

}  // namespace mesascene

using mesascene::MesaSceneTest;
