// Game logic's per-frame costs: 500 scripted objects each getting ON_TIME from a timer
// of interval 0 (the tree update of their timers, the posted messages and the calls into
// their instances), and a proximity sphere query over a dynamic list of 2,000 objects.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "DadU/Src/Host.h"
#include "core/ResourceList.h"
#include "game/ProximityController.h"
#include "game/ScriptCache.h"
#include "game/ScriptController.h"
#include "game/ScriptTimer.h"
#include "scene/NodeServices.h"

namespace {

constexpr int kScriptedCount = 500;
constexpr int kListedCount = 2000;

void ScriptedObjectsGetOnTime(benchmark::State& state) {
  HandleTable handles;
  scene::NodeServices services(&handles);
  scene::InstallNodeServices(&services);
  scSetHandleTable(&handles);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("korvel-bench-scripts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "ticker.scv") << "export ON_TIME;\nint ticks;\n"
                                          "void ON_TIME(int id) { ticks = ticks + 1; }\n";
  core::GetResourceList().SetGameFolder(folder.string());
  (void)core::AddPath(folder.string());
  game::ScriptCache cache;
  game::InstallScriptCache(&cache);
  std::vector<scene::message> posted;
  game::SetTimerPost([&](scene::message& m) { posted.push_back(m); });
  {
    std::vector<std::unique_ptr<scene::GAME_OBJECT>> objects;
    for (int i = 0; i < kScriptedCount; ++i) {
      auto object = std::make_unique<scene::GAME_OBJECT>();
      auto* script = new game::ScriptController;
      if (!script->SetScript("ticker.scv")) state.SkipWithError("the script did not compile");
      object->SetController(script);
      object->AttachAnimation(new game::ScriptTimer(0, 0, -1));
      objects.push_back(std::move(object));
    }
    posted.reserve(kScriptedCount);
    uint32_t timeMs = 0;
    for (auto _ : state) {
      timeMs += 16;
      posted.clear();
      for (auto& object : objects) scene::LINK::UpdateTree(object.get(), timeMs);
      for (scene::message& m : posted) {
        if (scene::GAME_OBJECT* target = services.GameObjectFromHandle(m.p_target)) {
          target->GetController()->OnEvent(&m);
        }
      }
    }
    state.counters["per object"] = benchmark::Counter(static_cast<double>(state.iterations()) * kScriptedCount,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
  game::SetTimerPost(nullptr);
  game::InstallScriptCache(nullptr);
  scSetHandleTable(nullptr);
  scene::InstallNodeServices(nullptr);
  std::filesystem::remove_all(folder);
}
BENCHMARK(ScriptedObjectsGetOnTime)->Unit(benchmark::kMicrosecond);

// 2,000 objects on a 50 x 40 grid 10 units apart; the sphere of radius 25 in the middle
// finds about 20 of them.
void QuerySphereOverTheDynamicList(benchmark::State& state) {
  std::vector<std::unique_ptr<scene::GAME_OBJECT>> objects;
  std::vector<scene::GAME_OBJECT*> list;
  for (int i = 0; i < kListedCount; ++i) {
    auto object = std::make_unique<scene::GAME_OBJECT>();
    (void)object->MakeBones(1);
    (void)object->SetBonePosition(0, core::vec3_t(static_cast<float>(i % 50) * 10.0f,
                                                  static_cast<float>(i / 50) * 10.0f, 0.0f));
    (void)object->SetBoneBBox(0, 2.0, core::vec3_t(2, 2, 2));
    object->UpdateBones(1);
    list.push_back(object.get());
    objects.push_back(std::move(object));
  }
  game::ProximityController::SetDynamicList(&list);
  game::ProximityController controller;
  int found = 0;
  for (auto _ : state) {
    found = controller.QuerySphere(core::vec3_t(250, 200, 0), 25.0f);
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = found;
  game::ProximityController::SetDynamicList(nullptr);
}
BENCHMARK(QuerySphereOverTheDynamicList)->Unit(benchmark::kMicrosecond);

}  // namespace
