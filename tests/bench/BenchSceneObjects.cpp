// The scene objects' CPU work a frame.
//
// EmitterFrame: a full pool of 16384 particles (world space, blended, rotating), its
// Update plus the CPU side of a blended Render (vertex 0 of every block in view space,
// the far-to-near sort, the copies to the other corners) at a new time each pass, 33 ms
// apart. Target: under 2 ms a frame.
// PlaceWallMark: one mark on a floor triangle, with the pool's 51200-byte upload counted
// by a stand-in instead of sent to GL.
// GrowBloodLakes: 800 lakes (400 red, 400 green) growing, each frame rebuilding all their
// corners and uploading both pools (counted).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/Random.h"
#include "objects/ParticleEmitter.h"
#include "objects/WallMarks.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace {

void EmitterFrame(benchmark::State& state) {
  HandleTable handles;
  scene::NodeServices services(&handles);
  scene::InstallNodeServices(&services);
  core::SeedRandom(1);
  {
    auto object = std::make_unique<scene::GAME_OBJECT>();
    (void)object->MakeBones(1);
    (void)object->SetBonePosition(0, core::vec3_t(100, 200, 0));
    object->UpdateBones(1);
    auto* emitter = new objects::PART_EMITTER(object.get());
    object->Attach(emitter);
    emitter->lifetimeMs = 3000;
    emitter->particlesPerSecond = 16384.0f / 3.0f;  // the pool stays full
    emitter->initialState.size = 4.0f;
    emitter->initialState.a = 1.0f;
    emitter->initialState.da = -0.0002f;
    emitter->initialState.dz = 0.05f;
    emitter->initialState.rotationSpeed = 0.001f;
    emitter->variations.x = emitter->variations.y = 50.0f;
    emitter->variations.dx = emitter->variations.dy = 0.02f;
    emitter->variations.rotation = 3.14f;
    emitter->gravity = core::vec3_t(0, 0, -0.00002f);
    emitter->Resize(objects::kMaxParticles);
    emitter->SetNeedPart(objects::kMaxParticles);
    core::Matrix4x4 view;
    view.Rotate(-60.0f, 1.0f, 0.0f, 0.0f);
    view.m[12] = -100.0f, view.m[13] = -300.0f, view.m[14] = -400.0f;
    uint32_t timeMs = 1000;
    emitter->Update(timeMs);
    int64_t drawn = 0;
    for (auto _ : state) {
      timeMs += 33;
      emitter->Update(timeMs);
      drawn += emitter->BuildVertices(view);
    }
    state.counters["particles drawn"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
  }
  scene::InstallNodeServices(nullptr);
}
BENCHMARK(EmitterFrame)->Unit(benchmark::kMillisecond);

const core::vec3_t kFloor[3] = {{0, 0, 0}, {512, 0, 0}, {0, 512, 0}};

void PlaceWallMark(benchmark::State& state) {
  core::SeedRandom(1);
  auto marks = std::make_unique<objects::WallMarks>();
  int64_t uploads = 0;
  marks->uploadBuffer = [&](const render::VertexBuffer&, const void*) { ++uploads; };
  float x = 0.0f;
  for (auto _ : state) {
    x = x < 500.0f ? x + 1.0f : 0.0f;
    marks->PlaceWallMark(0, core::vec3_t(x, 100, 0), kFloor, -1.0f, -1.0f);
  }
  state.counters["uploads"] = benchmark::Counter(static_cast<double>(uploads), benchmark::Counter::kAvgIterations);
}
BENCHMARK(PlaceWallMark);

void GrowBloodLakes(benchmark::State& state) {
  core::SeedRandom(1);
  auto marks = std::make_unique<objects::WallMarks>();
  int64_t uploads = 0;
  marks->uploadBuffer = [&](const render::VertexBuffer&, const void*) { ++uploads; };
  for (int i = 0; i < objects::kWallMarkQuads; ++i) {
    const core::vec3_t point(static_cast<float>(i), 100, 0);
    // A slow speed, so the lakes are still growing however long the run.
    marks->PlaceWallMark(objects::kWallMarkKindRedLake, point, kFloor, -1.0f, 1.0e-9f);
    marks->PlaceWallMark(objects::kWallMarkKindGreenLake, point, kFloor, -1.0f, 1.0e-9f);
  }
  uploads = 0;
  for (auto _ : state) marks->GrowBloodLakes(16);
  state.counters["uploads"] = benchmark::Counter(static_cast<double>(uploads), benchmark::Counter::kAvgIterations);
}
BENCHMARK(GrowBloodLakes)->Unit(benchmark::kMicrosecond);

}  // namespace
