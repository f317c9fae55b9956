// The culling and sorting work of a frame at its limits: the opaque sort over 4096
// objects, the transparent sort over 256 nodes, the visibility test of 4096 objects and
// the frustum clip of 100 slices.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "render/Culling.h"

namespace {

constexpr int kObjectCount = 4096;
constexpr int kDeferredCount = 256;
constexpr int kSliceCount = 100;

// Objects with one bone each, scattered over a 200-unit cube around the origin.
std::vector<std::unique_ptr<scene::GAME_OBJECT>> ScatteredObjects(int count) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
  std::vector<std::unique_ptr<scene::GAME_OBJECT>> objects;
  for (int i = 0; i < count; ++i) {
    auto object = std::make_unique<scene::GAME_OBJECT>();
    (void)object->MakeBones(1);
    scene::Bone& bone = object->bones[0];
    bone.world.m[12] = coordinate(random);
    bone.world.m[13] = coordinate(random);
    bone.world.m[14] = coordinate(random);
    bone.radius = 2.0f;
    bone.worldExtents = core::vec3_t(1.5f, 1.5f, 1.5f);
    object->viewDistance = coordinate(random) + 100.0f;
    objects.push_back(std::move(object));
  }
  return objects;
}

// The view frustum of a camera at the origin looking down -z, 90 degrees wide.
scene::Frustum ViewFrustum() {
  core::Matrix4x4 projection;
  projection.m[10] = -1.0f;
  projection.m[11] = -1.0f;
  projection.m[14] = -2.0f;
  projection.m[15] = 0.0f;
  scene::Frustum frustum;
  frustum.FromMatrix(projection);
  return frustum;
}

void SortByDistance(benchmark::State& state) {
  const auto objects = ScatteredObjects(kObjectCount);
  std::vector<scene::GAME_OBJECT*> shuffled;
  for (const auto& object : objects) shuffled.push_back(object.get());
  std::vector<scene::GAME_OBJECT*> list(shuffled.size());
  for (auto _ : state) {
    list = shuffled;
    render::SortByDistance(list.data(), 0, kObjectCount - 1);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(SortByDistance);

struct DeferredNode {
  scene::POSITION_NODE* owner;
};

void SortDeferredByDistance(benchmark::State& state) {
  const auto owners = ScatteredObjects(kDeferredCount);
  std::vector<DeferredNode> nodes;
  for (const auto& owner : owners) nodes.push_back({owner.get()});
  std::vector<DeferredNode*> shuffled;
  for (DeferredNode& node : nodes) shuffled.push_back(&node);
  std::vector<DeferredNode*> list(shuffled.size());
  const core::vec3_t eye(1, 2, 3);
  for (auto _ : state) {
    list = shuffled;
    render::SortDeferredByDistance(list.data(), 0, kDeferredCount - 1, eye);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(SortDeferredByDistance);

void IsObjectVisible(benchmark::State& state) {
  const auto objects = ScatteredObjects(kObjectCount);
  const scene::Frustum frustum = ViewFrustum();
  for (auto _ : state) {
    int visibleCount = 0;
    for (const auto& object : objects) visibleCount += render::IsObjectVisible(frustum, *object) != 0;
    benchmark::DoNotOptimize(visibleCount);
  }
}
BENCHMARK(IsObjectVisible);

void ClipPolygonByFrustumSides(benchmark::State& state) {
  const scene::Frustum frustum = ViewFrustum();
  for (auto _ : state) {
    int vertexCount = 0;
    for (int slice = 0; slice < kSliceCount; ++slice) {
      // Slices across the view at growing depth, wider than the frustum.
      const float z = -1.0f - static_cast<float>(slice);
      const float half = 1.5f * static_cast<float>(slice + 1);
      core::vec3_t polygon[12] = {{-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}};
      vertexCount += render::ClipPolygonByFrustumSides(frustum, polygon);
    }
    benchmark::DoNotOptimize(vertexCount);
  }
}
BENCHMARK(ClipPolygonByFrustumSides);

}  // namespace
