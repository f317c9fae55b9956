// The vegetation cells' grid, their build from the grow places around them, and the
// wind phases. The GL side (state, programs, the two passes) is render/'s.
#include "objects/GrowManager.h"

#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/Random.h"
#include "core/ResourceFile.h"
#include "core/ResourceList.h"
#include "core/Trig.h"
#include "objects/GrowPlace.h"
#include "render/Material.h"
#include "render/Meat.h"
#include "render/RenderDevice.h"
#include "scene/GameObject.h"
#include "scene/Scene.h"

namespace objects {

const PlantRow kPlantTable[kPlantRowCount] = {
    {"bolt", 0.5f},          {"box01", 0.5f},        {"box02", 0.5f},         {"box03", 0.5f},
    {"box04", 0.5f},         {"box05", 0.5f},        {"cap_face01", 0.5f},    {"cap_face02", 0.5f},
    {"cap_face04", 0.5f},    {"cap_face05", 0.5f},   {"cap_face06", 0.5f},    {"cap_face07", 0.5f},
    {"sigarete01", 0.0f},    {"sigarete02", 0.0f},   {"gayka", 0.5f},         {"stone_01", 0.65f},
    {"stone_02", 1.0f},      {"stone_03", 0.9f},     {"trava", 0.0f},         {"trava_puchok", 0.0f},
    {"trava01", 0.0f},       {"trava02", 0.0f},      {"trava03", 0.0f},       {"trava04", 0.0f},
    {"list_bereza", 0.0f},   {"list_dry", 0.0f},     {"list_dry_br", 0.0f},   {"list_dry_roll", 0.0f},
    {"list_klen_br", 0.0f},  {"list_klen_or", 0.0f}, {"list_yell", 0.0f},
};

namespace {

// A shadow blob smaller than this is not worth its quad.
constexpr float kMinShadowSize = 0.1f;
// Beyond this the grid is laid again rather than shifted cell by cell (64 shifts).
constexpr float kFarJump = 65536.0f;

// Moves the three cells of a line (indices first, first + stride, first + 2 stride)
// one place towards its last one when isTowardsLast, else towards its first; the cell
// that falls off comes in at the other end. Returns the index it arrived at.
int RotateLine(std::array<std::unique_ptr<GrowCell>, kGrowCellCount>& cells, int first, int stride,
               bool isTowardsLast) {
  const int last = first + 2 * stride;
  const int middle = first + stride;
  if (isTowardsLast) {
    std::unique_ptr<GrowCell> fallen = std::move(cells[last]);
    cells[last] = std::move(cells[middle]);
    cells[middle] = std::move(cells[first]);
    cells[first] = std::move(fallen);
    return first;
  }
  std::unique_ptr<GrowCell> fallen = std::move(cells[first]);
  cells[first] = std::move(cells[middle]);
  cells[middle] = std::move(cells[last]);
  cells[last] = std::move(fallen);
  return last;
}

// A camera coordinate as an integer: a script can put the camera anywhere, and a float
// past the int range (or not a number) has no integer to convert to.
int TruncatedCoordinate(float value) {
  constexpr float kLimit = 1e9f;  // far beyond any level, and origins stay in range
  if (!(std::fabs(value) < kLimit)) return 0;
  return static_cast<int>(std::trunc(value));
}

}  // namespace

PlantShape PlantShapeOf(const render::Meat& mesh) {
  PlantShape shape;
  shape.isLoaded = true;
  const size_t stride = static_cast<size_t>(mesh.stride);
  // Position, the normal and tangent vectors, then the texture sets.
  const size_t texCoordAt = 3 * (static_cast<size_t>(mesh.vectorCount) + 1);
  shape.positions.resize(static_cast<size_t>(mesh.vertexCount));
  shape.texCoords.assign(2 * shape.positions.size(), 0.0f);
  for (size_t v = 0; v < shape.positions.size(); ++v) {
    const float* vertex = &mesh.vertices[v * stride];
    shape.positions[v].Assign(vertex[0], vertex[1], vertex[2]);
    if (mesh.textureSets < 1) continue;
    shape.texCoords[2 * v] = vertex[texCoordAt];
    shape.texCoords[2 * v + 1] = vertex[texCoordAt + 1];
  }
  shape.indices = mesh.indices;
  return shape;
}

GrowServices EngineGrowServices(render::RenderDevice& device, scene::Scene& scene, render::MeatCache& meshes,
                                render::MaterialManager& materials) {
  GrowServices services;
  services.cameraPosition = [&device] { return device.eyePosition; };
  services.gatherStatic = [&scene](const core::vec3_t& centre, float radius, scene::GAME_OBJECT** out, int capacity) {
    return scene.areas.GatherInSphere(centre, radius, out, capacity);
  };
  services.createBuffer = [&device](render::VertexBuffer& buffer) { device.CreateBuffer(buffer); };
  services.uploadBuffer = [&device](const render::VertexBuffer& buffer, const void* data) {
    device.UploadBuffer(buffer, data);
  };
  services.deleteBuffer = [&device](render::VertexBuffer& buffer) { device.DeleteBuffer(buffer); };
  services.gameTime = [&scene] { return scene.GetTime(); };
  // The shape is copied out: the cells merge it on the CPU, so the mesh goes again. A
  // level ships only the plants it uses: a missing one is skipped without a log line.
  services.loadPlant = [&meshes](const std::string& fileName) {
    if (!core::ResourceFile().Locate(fileName)) return PlantShape{};
    const int slot = meshes.LoadMeat(fileName.c_str(), -1);
    const render::Meat* mesh = slot >= 0 ? meshes.GetSlot(slot) : nullptr;
    PlantShape shape = mesh ? PlantShapeOf(*mesh) : PlantShape{};
    if (slot >= 0) meshes.Release(slot);
    return shape;
  };
  services.loadMaterial = [&materials](const char* name) { return materials.LoadMaterialWithTextures(name); };
  services.releaseMaterial = [&materials](int id) { (void)materials.Release(id); };
  services.baseDir = render::BaseDirCp1251();
  return services;
}

GrowManager::GrowManager(GrowServices growServices)
    : windPhases{}, services(std::move(growServices)), isResetPending(false), noise(std::make_unique<NoiseTable>()) {
  for (float& phase : windPhases) phase = static_cast<float>(core::Random()) / 32767.0f;
  noise->Build();
  InstallNoiseTable(noise.get());
  gathered.resize(kGatherCapacity + 1);
}

GrowManager::~GrowManager() {
  for (std::unique_ptr<GrowCell>& cell : cells) {
    if (!cell || !services.deleteBuffer) continue;
    for (render::VertexBuffer* buffer : {&cell->plantVertexBuffer, &cell->plantIndexBuffer, &cell->shadowVertexBuffer,
                                         &cell->shadowIndexBuffer}) {
      if (buffer->name) services.deleteBuffer(*buffer);
    }
  }
  if (materialId > 0 && services.releaseMaterial) services.releaseMaterial(materialId);
  if (InstalledNoiseTable() == noise.get()) InstallNoiseTable(nullptr);
}

void GrowManager::LoadMeshes() {
  for (std::unique_ptr<GrowCell>& cell : cells) {
    if (!cell) cell = std::make_unique<GrowCell>();
    cell->plantVertexCount = cell->plantIndexCount = cell->shadowVertexCount = cell->shadowIndexCount = 0;
    cell->needsRebuild = true;
    if (!services.createBuffer) continue;
    for (render::VertexBuffer* buffer : {&cell->plantVertexBuffer, &cell->plantIndexBuffer, &cell->shadowVertexBuffer,
                                         &cell->shadowIndexBuffer}) {
      if (buffer->name == 0) services.createBuffer(*buffer);
    }
  }
  isResetPending = true;
  if (services.loadPlant) {
    (void)core::AddPath(services.baseDir + "\\trash\\");
    for (int row = 0; row < kPlantRowCount; ++row) {
      plants[row] = services.loadPlant(std::string(kPlantTable[row].name) + ".MEAT3");
    }
  }
  // The leaves' material lies in the plant folder too.
  if (materialId == 0 && services.loadMaterial) materialId = services.loadMaterial("listiya");
}

void GrowManager::SetPlant(int row, PlantShape shape) {
  if (row >= 0 && row < kPlantRowCount) plants[row] = std::move(shape);
}

void GrowManager::Update(uint32_t keep) {
  if (!HasCells()) return;
  if (keep == 0) {
    isResetPending = true;
    for (std::unique_ptr<GrowCell>& cell : cells) cell->needsRebuild = true;
  }
  const core::vec3_t camera = services.cameraPosition ? services.cameraPosition() : core::vec3_t();
  if (isResetPending) {
    LayGrid(camera);
    isResetPending = false;
  } else {
    ShiftGrid(camera);
  }
  for (std::unique_ptr<GrowCell>& cell : cells) {
    if (!cell->needsRebuild) continue;
    cell->needsRebuild = false;
    BuildCell(*cell);
    break;
  }
}

// Neighbouring origins lie 1024 apart here, so the laid cells overlap by half, while a
// shift puts the recycled line 2048 beyond the new middle; levels were lit and tuned
// with this grid, so it stays as it is.
void GrowManager::LayGrid(const core::vec3_t& camera) {
  const int cellX = TruncatedCoordinate(camera.x) / kGrowCellSpacing;
  const int cellY = TruncatedCoordinate(camera.y) / kGrowCellSpacing;
  for (int i = 0; i < kGrowCellCount; ++i) {
    cells[i]->originX = (cellX - i % 3 + 1) * kGrowCellSpacing;
    cells[i]->originY = (cellY - i / 3 + 1) * kGrowCellSpacing;
  }
}

// Column 0 lies on the +x side and row 0 on the +y side of the centre cell 4.
void GrowManager::ShiftGrid(const core::vec3_t& camera) {
  // A jump across the level (a teleport, a script moving the camera) would take one
  // shift per 2048 units; far beyond the grid the cells are laid again instead.
  const float jumpX = camera.x - static_cast<float>(cells[4]->originX);
  const float jumpY = camera.y - static_cast<float>(cells[4]->originY);
  if (!(std::fabs(jumpX) <= kFarJump && std::fabs(jumpY) <= kFarJump)) {
    LayGrid(camera);
    for (std::unique_ptr<GrowCell>& cell : cells) cell->needsRebuild = true;
    return;
  }
  for (;;) {
    const GrowCell& centre = *cells[4];
    const float dx = camera.x - static_cast<float>(centre.originX);
    const float dy = camera.y - static_cast<float>(centre.originY);
    if (dx > kGrowCellReach || dx < -kGrowCellReach) {
      // Towards +x the rows move to the -x end (column 2) and the fallen cell enters at
      // column 0; towards -x the other way round.
      const bool isTowardsPlusX = dx > 0.0f;
      int arrived[3];
      for (int row = 0; row < 3; ++row) arrived[row] = RotateLine(cells, 3 * row, 1, isTowardsPlusX);
      const int32_t x = cells[1]->originX + (isTowardsPlusX ? 2 * kGrowCellSpacing : -2 * kGrowCellSpacing);
      for (int index : arrived) {
        cells[index]->originX = x;
        cells[index]->needsRebuild = true;
      }
      continue;
    }
    if (dy > kGrowCellReach || dy < -kGrowCellReach) {
      const bool isTowardsPlusY = dy > 0.0f;
      int arrived[3];
      for (int column = 0; column < 3; ++column) arrived[column] = RotateLine(cells, column, 3, isTowardsPlusY);
      const int32_t y = cells[3]->originY + (isTowardsPlusY ? 2 * kGrowCellSpacing : -2 * kGrowCellSpacing);
      for (int index : arrived) {
        cells[index]->originY = y;
        cells[index]->needsRebuild = true;
      }
      continue;
    }
    return;
  }
}

void GrowManager::BuildCell(GrowCell& cell) {
  cell.plantVertexCount = cell.plantIndexCount = cell.shadowVertexCount = cell.shadowIndexCount = 0;
  const core::vec3_t camera = services.cameraPosition ? services.cameraPosition() : core::vec3_t();
  const core::vec3_t centre(static_cast<float>(cell.originX), static_cast<float>(cell.originY), camera.z);
  int objectCount = 0;
  if (services.gatherStatic) {
    // One more than the buffer holds, so an overfilled buffer is told from a full one.
    objectCount = services.gatherStatic(centre, kGrowCellReach, gathered.data(), kGatherCapacity + 1);
    if (objectCount > kGatherCapacity) {
      core::WriteLog("GetObjects buffer overfilled!");
      objectCount = kGatherCapacity;
    }
  }
  const uint32_t timeMs = services.gameTime ? services.gameTime() : 0;
  bool isFull = false;
  for (int i = 0; i < objectCount && !isFull; ++i) {
    for (scene::LINK* node = gathered[i]->GetChild(); node && !isFull; node = node->GetChild()) {
      if (node->GetType() != kLinkTypeGrowPlace) continue;
      auto& place = static_cast<GrowPlace&>(*node);
      place.Update(timeMs);
      AddInstances(cell, place, isFull);
    }
  }
  if (cell.plantVertexCount > 0 && services.uploadBuffer) {
    services.uploadBuffer(cell.plantVertexBuffer, cell.plantVertices);
    services.uploadBuffer(cell.plantIndexBuffer, cell.plantIndices);
  }
  if (cell.shadowVertexCount > 0 && services.uploadBuffer) {
    services.uploadBuffer(cell.shadowVertexBuffer, cell.shadowVertices);
    services.uploadBuffer(cell.shadowIndexBuffer, cell.shadowIndices);
  }
}

void GrowManager::AddInstances(GrowCell& cell, const GrowPlace& place, bool& isFull) {
  for (const GrowInstance& instance : place.instances) {
    if (instance.plant < 0 || instance.plant >= kPlantRowCount) continue;
    const PlantShape& plant = plants[instance.plant];
    if (!plant.isLoaded) continue;
    const int32_t meshVertexCount = static_cast<int32_t>(plant.positions.size());
    const int32_t meshIndexCount = static_cast<int32_t>(plant.indices.size());
    // A full cell takes nothing more at all, whatever lies outside its square.
    if (cell.plantVertexCount + meshVertexCount > kMaxPlantVertices ||
        cell.plantIndexCount + meshIndexCount > kMaxPlantIndices) {
      isFull = true;
      return;
    }
    if (std::fabs(instance.position.x - static_cast<float>(cell.originX)) > kGrowCellReach ||
        std::fabs(instance.position.y - static_cast<float>(cell.originY)) > kGrowCellReach) {
      continue;
    }
    const uint16_t base = static_cast<uint16_t>(cell.plantVertexCount);
    for (int32_t k = 0; k < meshIndexCount; ++k) {
      cell.plantIndices[cell.plantIndexCount + k] = static_cast<uint16_t>(plant.indices[k] + base);
    }
    cell.plantIndexCount += meshIndexCount;
    const float angleRad = instance.angleDeg * core::kDegToRad;
    const float c = std::cos(angleRad);
    const float s = std::sin(angleRad);
    for (int32_t v = 0; v < meshVertexCount; ++v) {
      const core::vec3_t& p = plant.positions[v];
      PlantVertex& out = cell.plantVertices[cell.plantVertexCount + v];
      out.offset[0] = instance.scale * (p.x * c - p.y * s);
      out.offset[1] = instance.scale * (p.x * s + p.y * c);
      out.offset[2] = instance.scale * p.z;
      out.position[0] = instance.position.x;
      out.position[1] = instance.position.y;
      out.position[2] = instance.position.z;
      out.texCoord[0] = plant.texCoords[2 * v];
      out.texCoord[1] = plant.texCoords[2 * v + 1];
      out.sway[0] = 0.0f;
      out.sway[1] = instance.swayGroup;
      std::memcpy(out.colour, place.colour, sizeof out.colour);
      std::memset(out.padding, 0, sizeof out.padding);
    }
    cell.plantVertexCount += meshVertexCount;

    const float size = kPlantTable[instance.plant].shadowFactor * instance.scale * 4.0f;
    if (cell.shadowIndexCount + 6 > kMaxShadowIndices || cell.shadowVertexCount + 4 > kMaxShadowVertices ||
        size < kMinShadowSize) {
      continue;
    }
    const uint16_t q = static_cast<uint16_t>(cell.shadowVertexCount);
    const uint16_t quad[6] = {q, uint16_t(q + 1), uint16_t(q + 2), q, uint16_t(q + 2), uint16_t(q + 3)};
    std::memcpy(&cell.shadowIndices[cell.shadowIndexCount], quad, sizeof quad);
    cell.shadowIndexCount += 6;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const float texCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
      ShadowVertex& out = cell.shadowVertices[cell.shadowVertexCount + k];
      out.offset[0] = corners[k][0] * size;
      out.offset[1] = corners[k][1] * size;
      out.offset[2] = 0.0f;
      out.position[0] = instance.position.x;
      out.position[1] = instance.position.y;
      out.position[2] = instance.position.z + 0.25f - 0.125f * instance.scale;
      out.texCoord[0] = texCoords[k][0];
      out.texCoord[1] = texCoords[k][1];
    }
    cell.shadowVertexCount += 4;
  }
}

void GrowManager::StepWind() {
  for (float& phase : windPhases) {
    phase += kWindStep;
    if (phase >= 1.0f) phase = -1.0f;
  }
}

float GrowManager::WindParameter(int i) const { return std::fabs(windPhases[i & 7]) - 1.0f; }

render::VegetationRecord GrowManager::DrawRecord() {
  render::VegetationRecord record;
  for (int i = 0; HasCells() && i < kGrowCellCount; ++i) {
    const GrowCell& cell = *cells[i];
    record.cells[i] = {cell.originX,           cell.originY,          cell.needsRebuild,        cell.plantVertexCount,
                       cell.plantIndexCount,   cell.shadowVertexCount, cell.shadowIndexCount,   &cell.plantVertexBuffer,
                       &cell.plantIndexBuffer, &cell.shadowVertexBuffer, &cell.shadowIndexBuffer};
  }
  record.materialId = materialId;
  record.stepWind = [this](float (&parameters)[8]) {
    StepWind();
    for (int i = 0; i < 8; ++i) parameters[i] = WindParameter(i);
  };
  return record;
}

}  // namespace objects
