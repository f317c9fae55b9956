// The node update of a frame: UpdateTree over 10,000 objects of 20 bones each, every
// object with one animation link, at a new time value per pass (the same time would
// update nothing). The counter "per bone" gives the time per bone.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace {

constexpr int kObjectCount = 10000;
constexpr int kBonesPerObject = 20;

// Moves bone 1 a little every update, as a clip would.
class Sway : public scene::ANILINK {
 public:
  void Update(uint32_t timeMs) override {
    auto& object = static_cast<scene::GAME_OBJECT&>(*owner);
    object.bones[1].position.x = static_cast<float>(timeMs % 100) * 0.01f;
  }
};

// A skeleton of two limbs on bone 0, every bone turned and placed off its parent.
std::unique_ptr<scene::GAME_OBJECT> MakeObject(int index) {
  auto object = std::make_unique<scene::GAME_OBJECT>();
  if (!object->MakeBones(kBonesPerObject)) return object;
  for (int i = 0; i < kBonesPerObject; ++i) {
    scene::Bone& bone = object->bones[static_cast<size_t>(i)];
    bone.parentIndex = i == 0 ? -1 : i <= 10 ? i - 1 : (i == 11 ? 0 : i - 1);
    bone.position = core::vec3_t(i == 0 ? static_cast<float>(index) : 0.0f, 0.1f, 0.3f);
    bone.SetRotationEuler(5.0f * static_cast<float>(i), 10.0f, 0.0f);
    bone.radius = 0.2f;
  }
  object->AttachAnimation(new Sway);
  return object;
}

void UpdateTreeOfObjects(benchmark::State& state) {
  HandleTable handles;
  scene::NodeServices services(&handles);
  scene::InstallNodeServices(&services);
  std::vector<std::unique_ptr<scene::GAME_OBJECT>> objects;
  objects.reserve(kObjectCount);
  for (int i = 0; i < kObjectCount; ++i) objects.push_back(MakeObject(i));
  uint32_t timeMs = 0;
  for (auto _ : state) {
    ++timeMs;
    for (const auto& object : objects) scene::LINK::UpdateTree(object.get(), timeMs);
    benchmark::DoNotOptimize(objects.front()->bones[0].radius);
  }
  const double bonesPerPass = static_cast<double>(kObjectCount) * kBonesPerObject;
  state.counters["per bone"] = benchmark::Counter(
      bonesPerPass, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  objects.clear();
  scene::InstallNodeServices(nullptr);
}
BENCHMARK(UpdateTreeOfObjects)->Unit(benchmark::kMillisecond);

}  // namespace
