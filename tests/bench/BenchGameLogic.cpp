// Game logic's per-frame costs: 500 scripted objects each getting ON_TIME from a timer
// of interval 0 (the tree update of their timers, the posted messages and the calls into
// their instances), a proximity sphere query over a dynamic list of 2,000 objects, and
// 200 monsters of the tests' kind thinking in the generated room every 16 ms frame (four
// sensor rays, the sight ray and the trail's line tests, a shot when they see the hero,
// the damage messages and the push apart).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "DadU/Src/Host.h"
#include "game/GameLogic.h"
#include "game/ai/InstallMonsterAI.h"
#include "game/ai/MonsterKit.h"
#include "objects/ObjectContext.h"
#include "scene/Scene.h"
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

constexpr int kMonsterCount = 200;

// One iteration is one 16 ms frame of the scene: the push apart, the messages (each
// monster's think tick and the shots' or blows' damage) and the update walk of the
// timers. The monsters are of scriptName, with boneCount bones; kits with a body (more
// than one bone) stand as the kits' skeletons do, their bones hung on bone 0, their
// links the tests' stubs and their pool objects the tests' hand-made ones, and get
// their AI switched on.
void RunMonstersInTheRoom(benchmark::State& state, const char* scriptName, int boneCount) {
  HandleTable handles;
  scene::NodeServices services(&handles);
  scene::InstallNodeServices(&services);
  uint32_t clockMs = 1000;
  scene::SceneHooks hooks;
  hooks.clockMs = [&clockMs] { return clockMs; };
  {
    scene::Scene scene(hooks);
    hooks.renderFrame = [&scene] {
      for (scene::GAME_OBJECT* object : scene.DynamicObjects()) scene::LINK::UpdateTree(object, scene.GetTime());
    };
    game::ai::InstallMonsterAI(hooks, scene);
    hooks.meshName = test::NamedMeshName;
    scene.SetHooks(hooks);
    test::AddPoliceKit(scene);
    game::ai::SetMonsterLinkBinder({
        .walker = [](scene::GAME_OBJECT&, float) -> std::unique_ptr<game::ai::MonsterWalker> {
          return std::make_unique<test::StubWalker>(2);
        },
        .ragdoll = [](scene::GAME_OBJECT&) -> std::unique_ptr<game::ai::MonsterRagdoll> {
          return std::make_unique<test::StubRagdoll>();
        },
    });
    game::ScriptCache cache;
    game::GameLogic logic(scene, services, cache);
    objects::ObjectContext context{.scene = &scene};
    objects::InstallObjectContext(&context);
    test::FakeGeometry geometry;
    scene::InstallObjectGeometry(&geometry);
    test::BuildMonsterRoom(scene, geometry);
    test::isRecordingLinks = false;
    test::TestMonster::isThinking = true;
    // The tests' kind of one bone stands in for the zombie; kits with a body are the game's.
    if (boneCount == 1) game::SetControllerConstructor(game::ControllerType::Zombie, test::MakeTestMonster);
    std::vector<std::string> hits;
    auto* hero = new scene::GAME_OBJECT;
    hero->SetName("hero");
    (void)hero->MakeBones(3);
    for (int bone = 0; bone < 3; ++bone) {
      (void)hero->SetBonePosition(bone, core::vec3_t(0, -1500, 40.0f + 30.0f * bone));
      (void)hero->SetBoneBBox(bone, 40.0, core::vec3_t(20, 20, 20));
    }
    hero->UpdateBones(1);
    hero->objectClass = scene::kPlayerClass;
    hero->superclass = game::ai::kMonsterSuperclass;
    auto* recorder = new test::HeroRecorder(hits);
    recorder->SetOwner(hero);
    hero->SetController(recorder);
    scene.Add(hero, scene::kListDynamic);
    scene.SetCamObject(hero);
    // A grid of 20 x 10, 250 apart in x and 200 in y, the pillar among them; every
    // monster within its freeze distance of the hero.
    for (int i = 0; i < kMonsterCount; ++i) {
      auto* object = new scene::GAME_OBJECT;
      object->SetName("monster");
      (void)object->MakeBones(boneCount);
      const float z = boneCount > 1 ? 100.0f : 40.0f;
      (void)object->SetBonePosition(0, core::vec3_t(-2400.0f + 250.0f * (i % 20), -900.0f + 200.0f * (i / 20), z));
      (void)object->SetBoneBBox(0, 69.0, core::vec3_t(40, 40, 40));
      if (boneCount > 1) {
        (void)object->SetBoneRotation(0, core::vec3_t(0, -90, 90));
        for (int bone = 1; bone < boneCount; ++bone) {
          object->bones[static_cast<size_t>(bone)].parentIndex = 0;
          object->bones[static_cast<size_t>(bone)].radius = 80.0f;
        }
      }
      object->UpdateBones(1);
      object->objectClass = 7;
      object->superclass = game::ai::kMonsterSuperclass;
      scene.Add(object, scene::kListDynamic);
      object->CreateController(scriptName, nullptr);
      scene::message created = scene::MakeMessage(scene::EM_CREATE, object->Handle());
      (void)scene.PostMessage(created);
    }
    for (int frame = 0; frame < 10; ++frame) {
      clockMs += 16;
      scene.Frame();
      if (boneCount == 1) continue;
      for (scene::GAME_OBJECT* object : scene.DynamicObjects()) {
        if (game::ai::MonsterAI* monster = game::ai::MonsterOf(object)) monster->aiActive = 1;
      }
    }
    size_t blows = 0;
    for (auto _ : state) {
      clockMs += 16;
      scene.Frame();
      blows += hits.size();
      hits.clear();
    }
    state.counters["monsters"] = game::ai::ActiveMonsterCount();
    state.counters["blows"] = static_cast<double>(blows);
    game::ai::SetMonsterLinkBinder({});
    game::SetControllerConstructor(game::ControllerType::Zombie, nullptr);
    test::TestMonster::isThinking = false;
    test::isRecordingLinks = true;
    scene::InstallObjectGeometry(nullptr);
    objects::InstallObjectContext(nullptr);
  }
  scene::InstallNodeServices(nullptr);
}
void MonstersThinkInTheRoom(benchmark::State& state) { RunMonstersInTheRoom(state, "_zombie", 1); }
BENCHMARK(MonstersThinkInTheRoom)->Unit(benchmark::kMillisecond);

void PolicemenThinkInTheRoom(benchmark::State& state) { RunMonstersInTheRoom(state, "_police", 60); }
BENCHMARK(PolicemenThinkInTheRoom)->Unit(benchmark::kMillisecond);

void PistolPolicemenThinkInTheRoom(benchmark::State& state) { RunMonstersInTheRoom(state, "_police2", 60); }
BENCHMARK(PistolPolicemenThinkInTheRoom)->Unit(benchmark::kMillisecond);

void ZombiesThinkInTheRoom(benchmark::State& state) { RunMonstersInTheRoom(state, "_zombie", 60); }
BENCHMARK(ZombiesThinkInTheRoom)->Unit(benchmark::kMillisecond);

void SwatsThinkInTheRoom(benchmark::State& state) { RunMonstersInTheRoom(state, "_swat", 60); }
BENCHMARK(SwatsThinkInTheRoom)->Unit(benchmark::kMillisecond);

}  // namespace
