// A bound member called from a script loop: one instance call runs a million calls of
// GAME_OBJECT.Selectable on a live object, each through the import's dispatcher, the
// thunk's handle resolution and type check, and the engine method. The whole loop
// stays inside the step budget every event call runs under.
#include <benchmark/benchmark.h>

#include "DadU/Src/Error.h"
#include "DadU/Src/Host.h"
#include "DadU/Src/Vcpu.h"
#include "game/ScriptApi.h"
#include "game/ScriptController.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace {

constexpr int kCallCount = 1000000;

void BoundMemberCalledAMillionTimes(benchmark::State& state) {
  HandleTable handles;
  scene::NodeServices services(&handles);
  scene::InstallNodeServices(&services);
  scSetHandleTable(&handles);
  game::RegisterScriptApi({});
  scene::GAME_OBJECT object;
  scScript* image = scCompile_Text(
      "#include korvel\nexport Loop;\n"
      "int Loop(GAME_OBJECT* o) { int i; for (i = 0; i < 1000000; i = i + 1) o->Selectable(1); return i; }\n");
  scInstance* instance = image ? scCreate_Instance(image, "loop") : nullptr;
  if (!instance) {
    state.SkipWithError(scError_Message);
  } else {
    const int32_t loop = scGet_Symbol(instance, "Loop");
    scVcpu_StepBudget = game::kEventCallStepBudget;
    for (auto _ : state) {
      if (scCall_Instance(instance, loop, scArgBlock().Handle(object.Handle())) != kCallCount)
        state.SkipWithError(scError_Message);
    }
    scVcpu_StepBudget = 0;
    state.counters["calls"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCallCount,
                                                 benchmark::Counter::kIsRate);
  }
  scFree_Instance(instance);
  if (image) scFree_Script(image);
  scUnregisterAll();
  scSetHandleTable(nullptr);
  scene::InstallNodeServices(nullptr);
}
BENCHMARK(BoundMemberCalledAMillionTimes)->Unit(benchmark::kMillisecond);

}  // namespace
