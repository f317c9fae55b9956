// The vegetation's CPU work.
//
// BuildFullCell: one cell build that merges 16384 four-vertex stones (65536 plant
// vertices, 98304 indices) and their 4096 shadow blobs, the most a cell takes, with the
// upload left out. Target: under 3 ms, so one rebuild a frame fits.
// ScatterFloorPatch: the scatter of a 2000 x 2000 grow place at density 1 (about 17800
// plants), read from its surface file once; what a level load pays per such place.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/ResourceList.h"
#include "objects/GrowManager.h"
#include "objects/GrowPlace.h"
#include "objects/NoiseTable.h"
#include "scene/GameObject.h"

namespace {

void BuildFullCell(benchmark::State& state) {
  auto owner = std::make_unique<scene::GAME_OBJECT>();
  auto* place = new objects::GrowPlace(owner.get());
  owner->Attach(place);
  for (int i = 0; i < 16384; ++i) {
    const float x = float(i % 128) * 15.0f - 960.0f;
    const float y = float(i / 128) * 15.0f - 960.0f;
    place->instances.push_back(objects::GrowInstance{16, core::vec3_t(x, y, 0), float(i % 360), 1.0f, float(i % 16)});
  }
  objects::GrowServices services;
  scene::GAME_OBJECT* gathered = owner.get();
  services.gatherStatic = [gathered](const core::vec3_t&, float, scene::GAME_OBJECT** out, int) {
    out[0] = gathered;
    return 1;
  };
  objects::GrowManager manager(services);
  manager.LoadMeshes();
  objects::PlantShape stone;
  stone.isLoaded = true;
  stone.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 1}};
  stone.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
  stone.indices = {0, 1, 2, 0, 2, 3};
  manager.SetPlant(16, stone);
  manager.Update(0);
  for (auto _ : state) {
    manager.BuildCell(manager.Cell(4));
    benchmark::DoNotOptimize(manager.Cell(4).plantVertices[65535]);
  }
  if (manager.Cell(4).plantVertexCount != 65536 || manager.Cell(4).shadowVertexCount != 16384) {
    state.SkipWithError("the cell is not full");
  }
}
BENCHMARK(BuildFullCell)->Unit(benchmark::kMillisecond);

void ScatterFloorPatch(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("korvel-bench-grow-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    std::ofstream file(folder / "patch.meat", std::ios::binary);
    const uint32_t header[4] = {0x5441454D, 49, 4, 6};  // "MEAT" read as little-endian
    const float vertices[12] = {0, 0, 0, 2000, 0, 0, 2000, 2000, 0, 0, 2000, 0};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    file.write(reinterpret_cast<const char*>(header), sizeof header);
    file.write(reinterpret_cast<const char*>(vertices), sizeof vertices);
    file.write(reinterpret_cast<const char*>(indices), sizeof indices);
  }
  core::GetResourceList().SetGameFolder(folder.string());
  const int listCount = core::AddPath(folder.string());
  auto noise = std::make_unique<objects::NoiseTable>();
  noise->Build();
  size_t plants = 0;
  for (auto _ : state) {
    objects::GrowPlace place;
    std::snprintf(place.meatName, sizeof place.meatName, "patch.meat");
    if (!place.LoadSurface()) state.SkipWithError("no surface");
    place.GenerateInstances(*noise);
    plants = place.instances.size();
  }
  state.counters["plants"] = double(plants);
  core::ResetResourceList(listCount);
  std::filesystem::remove_all(folder);
}
BENCHMARK(ScatterFloorPatch)->Unit(benchmark::kMillisecond);

}  // namespace
