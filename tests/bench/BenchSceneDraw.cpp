// The sample level drawn by the engine against the same frames replayed as raw GL, on
// the same driver (Mesa's software GL under a private Xvfb), at 1024 x 768 on path 4.
// The camera moves through the hall, both portals and the gallery into the yard, 60
// places along the way, one a frame.
//
// EngineFrame: what a frame of the game draws: the main target's BeginScene (visibility
// through the rooms, the object updates, the sorts), RenderScene (every mesh's lights,
// materials and passes, the sky, the transparent pass) and the post-process pass to the
// window, then the swap. Every GL call goes through the entry-point table, whose hooks
// time the calls by the wall clock: the frame rate and the time a frame spends in GL.
// RawGlReplay: each of the 60 frames recorded once through the same hooks (arguments,
// context switches) and replayed straight to the driver: the same meshes, programs,
// textures and passes without the engine in between.
// EngineThenReplay: the two in turns, a frame each, with the hooks taken out. The
// engine's CPU share is the main thread's CPU time of an engine frame less that of the
// same frame replayed, over the engine frame's wall time: the driver's work on the
// main thread is in both, so what is left is the engine's own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GlRecorder.h"
#include "XvfbServer.h"
#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/HandleTable.h"
#include "core/Log.h"
#include "core/ResourceList.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "render/Material.h"
#include "render/Meat.h"
#include "render/PostProcess.h"
#include "render/RenderDevice.h"
#include "render/RenderTarget.h"
#include "render/SkyTextures.h"
#include "render/TextureManager.h"
#include "render/ZLod3.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kPathPlaces = 60;
constexpr uint32_t kFrameMs = 33;

// The engine on the sample level, built as main builds it, drawing without the shell.
class SampleScene {
 public:
  SampleScene() : console(Game().string()), scene(std::make_unique<scene::Scene>()) {}

  static fs::path Game() { return Folder() / "game"; }

  bool Start() {
    core::cvar::r_renderpath->floatValue = 4;
    core::cvar::r_mode->floatValue = 2;  // 1024 x 768
    scene::InstallNodeServices(&nodeServices);
    core::GetResourceList().SetGameFolder(Game().string());
    core::AddPath(Game().string());
    if (platform::CreateGameWindow("bench", kWidth, kHeight) != platform::WindowError::None) {
      error = "no window";
      return false;
    }
    textureManager.AttachDevice(&device);
    device.UseResources({.textures = &textureManager, .materials = &materials, .meshes = &meshes,
                         .postProcess = &postProcess});
    targetContext.device = &device;
    targetContext.scene = scene.get();
    targetContext.textures = &textureManager;
    targetContext.meshes = &meshes;
    targetContext.materials = &materials;
    render::InstallTargetContext(&targetContext);
    materials.SetTextures({
        .load = [this](const char* name, uint32_t flags) { return textureManager.LoadTexture(name, flags); },
        .release = [this](uint32_t glName) { (void)textureManager.ReleaseTexture(glName, false); },
        .findShader = [](const char* name) { return render::FindShaderIndex(name); },
    });
    meshes.SetResources({.materials = &materials, .device = &device});
    meshContext.meshes = &meshes;
    meshContext.materials = &materials;
    meshContext.device = &device;
    meshContext.maxHardwareBones = [this] { return device.maxHardwareBones; };
    meshContext.drawLod = [](render::ZLod3& node) {
      if (render::RenderTarget* target = render::CurrentTarget()) target->DrawLod(node);
    };
    render::InstallMeshContext(&meshContext);
    render::RegisterMeshNodeKind(nodeServices);
    postProcess.drawScene = [](render::RenderTarget& mainTarget) { mainTarget.RenderScene(); };
    scene::SceneHooks hooks;
    hooks.postLoad = [this] {
      render::SkinPrecachedMeshes({scene->StaticObjects().begin(), scene->StaticObjects().end()});
    };
    scene->SetHooks(std::move(hooks));
    if (!device.Init(core::ViewRect{0, 0, kWidth, kHeight})) {
      error = "the render device did not start";
      return false;
    }
    device.SetViewport(core::ViewRect{0, 0, kWidth, kHeight});
    scene->LoadLevel("Start.XML");
    skyTextures.Follow(scene->fog);
    targetContext.skyTexture = skyTextures.sky;
    targetContext.cloudTexture = skyTextures.cloud;
    // The camera's way runs through the shells of the hall, the gallery and the yard.
    for (const char* shell : {"room1", "room2", "room3"}) {
      if (!scene->FindObjectByName(shell)) {
        error = std::string("Start.XML has no object \"") + shell + "\"";
        return false;
      }
    }
    return true;
  }

  std::string error;  // why Start did not start

  void Stop() {
    meshes.Clear();
    meshes.SetResources({.materials = &materials, .device = nullptr});
    meshContext.device = nullptr;
    scene->DeleteAllObjects();
    device.Shutdown();
    platform::DestroyGameWindow();
    render::InstallMeshContext(nullptr);
    render::InstallTargetContext(nullptr);
    scene::InstallNodeServices(nullptr);
  }

  // Place i of the camera's way: from the hall through both portals into the yard,
  // looking along +x with z up (the view rotation (-90, 90, 0)).
  void PlaceCamera(int place) {
    const float x = 64.0f + 1300.0f * float(place) / float(kPathPlaces - 1);
    const core::vec3_t eye(x, 256.0f, 120.0f + 20.0f * std::sin(float(place) * 0.3f));
    // The view's rows are right (0, -1, 0), up (0, 0, 1) and back (-1, 0, 0).
    const core::vec3_t translation(eye.y, -eye.z, eye.x);
    device.PlaceCamera(75.0f, translation, core::vec3_t(-90.0f, 90.0f, 0.0f));
    device.viewTranslation = translation;
    device.eyePosition = eye;
  }

  void DrawFrame(int place) {
    PlaceCamera(place);
    clockMs += kFrameMs;
    postProcess.BeginFrame("_default", clockMs);
    postProcess.RenderFrame();
    render::gl.Finish();
    Swap();
  }

  // The swap is the driver's and the X server's work, not the engine's: timed apart.
  static void Swap() {
    const auto start = glrec::Clock::now();
    platform::SwapWindowBuffers();
    swapNanoseconds += (glrec::Clock::now() - start).count();
  }
  static inline int64_t swapNanoseconds = 0;

  // A private copy of the sample game, removed when the program ends.
  static fs::path Folder() {
    static const struct Made {
      fs::path path = fs::temp_directory_path() / ("korvel-bench-scene-" + std::to_string(::getpid()));
      ~Made() {
        std::error_code error;
        fs::remove_all(path, error);
      }
    } made;
    return made.path;
  }
  core::Console console;
  HandleTable handleTable;
  scene::NodeServices nodeServices{&handleTable};
  std::unique_ptr<scene::Scene> scene;
  render::TextureManager textureManager;
  render::MaterialManager materials;
  render::MeatCache meshes;
  render::PostProcessManager postProcess;
  render::RenderDevice device;
  render::TargetContext targetContext;
  render::MeshContext meshContext;
  render::SkyTextures skyTextures{textureManager};
  uint32_t clockMs = 1000;
};

// Why the engine did not start, for the benchmarks' error.
std::string engineError = "the sample level did not start";

// One engine for the whole program: the window, the context and the level are made once.
SampleScene* Engine() {
  static SampleScene* engine = [] {
    fs::create_directories(SampleScene::Game());
    fs::copy(fs::path(KORVEL_SOURCE_DIR) / "data", SampleScene::Game(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    static std::unique_ptr<XvfbServer> xvfb =
        std::make_unique<XvfbServer>(SampleScene::Folder() / "xvfb.txt", kWidth, kHeight);
    ::setenv("DISPLAY", xvfb->Display().c_str(), 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    platform::SetUnattended(true);
    core::OpenLog(SampleScene::Game().c_str());
    if (!fs::exists(SampleScene::Game() / "Start.XML")) {
      engineError = "the sample game is not built (no data/Start.XML)";
      return static_cast<SampleScene*>(nullptr);
    }
    auto* made = new SampleScene;
    if (!made->Start()) {
      engineError = "the sample level did not start: " + made->error;
      return static_cast<SampleScene*>(nullptr);
    }
    glrec::Install();
    // The driver compiles its code for each program and state the first time they are
    // drawn with: one way along the path first, so neither benchmark pays for that.
    for (int place = 0; place < kPathPlaces; ++place) made->DrawFrame(place);
    return made;
  }();
  return engine;
}

// The frame rate and the time inside GL, by the wall clock.
void EngineFrame(benchmark::State& state) {
  SampleScene* engine = Engine();
  if (!engine) return state.SkipWithError(engineError.c_str());
  int place = 0;
  glrec::state.glNanoseconds = 0;
  SampleScene::swapNanoseconds = 0;
  for (auto _ : state) {
    engine->DrawFrame(place);
    place = (place + 1) % kPathPlaces;
  }
  const double frames = double(state.iterations());
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["swap_ms"] = double(SampleScene::swapNanoseconds) / frames * 1e-6;
  state.counters["gl_ms"] = double(glrec::state.glNanoseconds) / frames * 1e-6;
}
BENCHMARK(EngineFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

using RecordedFrame = std::vector<std::function<void()>>;

// Each place of the path drawn once by the engine, its GL calls kept.
std::vector<RecordedFrame> RecordPath(SampleScene& engine) {
  std::vector<RecordedFrame> frames(kPathPlaces);
  for (int place = 0; place < kPathPlaces; ++place) {
    glrec::state.calls.clear();
    glrec::StartRecording();
    engine.DrawFrame(place);
    glrec::state.isRecording = false;
    frames[size_t(place)] = std::move(glrec::state.calls);
  }
  glrec::state.calls.clear();
  return frames;
}

void ReplayFrame(const RecordedFrame& frame) {
  for (const std::function<void()>& call : frame) call();
  SampleScene::Swap();
}

void RawGlReplay(benchmark::State& state) {
  SampleScene* engine = Engine();
  if (!engine) return state.SkipWithError(engineError.c_str());
  const std::vector<RecordedFrame> frames = RecordPath(*engine);
  int place = 0;
  SampleScene::swapNanoseconds = 0;
  const auto start = glrec::Clock::now();
  for (auto _ : state) {
    ReplayFrame(frames[size_t(place)]);
    place = (place + 1) % kPathPlaces;
  }
  const int64_t wall = (glrec::Clock::now() - start).count();
  state.counters["swap_ms"] = double(SampleScene::swapNanoseconds) / double(state.iterations()) * 1e-6;
  state.counters["gl_ms"] = double(wall - SampleScene::swapNanoseconds) / double(state.iterations()) * 1e-6;
  size_t callCount = 0;
  for (const auto& frame : frames) callCount += frame.size();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["gl_calls_per_frame"] = double(callCount) / kPathPlaces;
}
BENCHMARK(RawGlReplay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two in turns, a frame each, so a load the machine takes on meanwhile falls on
// both alike: the frame rates, the engine's share of the raw rate, and the engine's CPU
// time a frame and share of the frame (main-thread CPU of engine frames less that of
// the replayed ones). The hooks are out meanwhile, so neither side pays for them.
void EngineThenReplay(benchmark::State& state) {
  SampleScene* engine = Engine();
  if (!engine) return state.SkipWithError(engineError.c_str());
  const std::vector<RecordedFrame> frames = RecordPath(*engine);
  glrec::Uninstall();
  int64_t engineNanoseconds = 0, replayNanoseconds = 0;
  int64_t engineCpuNanoseconds = 0, replayCpuNanoseconds = 0;
  int place = 0;
  for (auto _ : state) {
    const auto start = glrec::Clock::now();
    const int64_t cpuStart = glrec::ThreadNow();
    engine->DrawFrame(place);
    const auto middle = glrec::Clock::now();
    const int64_t cpuMiddle = glrec::ThreadNow();
    ReplayFrame(frames[size_t(place)]);
    engineNanoseconds += (middle - start).count();
    replayNanoseconds += (glrec::Clock::now() - middle).count();
    engineCpuNanoseconds += cpuMiddle - cpuStart;
    replayCpuNanoseconds += glrec::ThreadNow() - cpuMiddle;
    place = (place + 1) % kPathPlaces;
  }
  glrec::Install();
  const double frameCount = double(state.iterations());
  state.counters["engine_fps"] = frameCount / (double(engineNanoseconds) * 1e-9);
  state.counters["replay_fps"] = frameCount / (double(replayNanoseconds) * 1e-9);
  state.counters["engine_share_of_raw"] = double(replayNanoseconds) / double(engineNanoseconds);
  state.counters["engine_cpu_ms"] = double(engineCpuNanoseconds - replayCpuNanoseconds) / frameCount * 1e-6;
  state.counters["engine_cpu_share"] =
      double(engineCpuNanoseconds - replayCpuNanoseconds) / double(engineNanoseconds);
}
BENCHMARK(EngineThenReplay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
