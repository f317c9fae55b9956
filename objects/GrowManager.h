// The vegetation cells: a 3 x 3 grid of square cells that follows the camera, each
// merging the plant meshes of every grow place instance in its square into one large
// vertex and index array, with one flat shadow quad per plant that casts one. At most
// one cell is rebuilt per frame; the cells are drawn by render/'s DrawVegetation in two
// passes, with a vertex program that sways the plants by eight wind phases.
//
// The manager owns the plant table (31 meshes found in the plant folder), the noise
// table the grow places hash with, and the nine cells, which are allocated once (about
// 48 MB) so that building a cell allocates nothing.
//
// What this leaves to others: the GL state, programs and draw calls (render/), the
// camera and the static objects around it (the caller hands them in), the scatter
// (objects/GrowPlace.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "objects/NoiseTable.h"
#include "render/EffectRecords.h"
#include "render/VertexBuffer.h"

namespace render {
class Meat;
class MaterialManager;
class MeatCache;
class RenderDevice;
}  // namespace render

namespace scene {
class GAME_OBJECT;
class Scene;
}  // namespace scene

namespace objects {

constexpr int kPlantRowCount = 31;
constexpr int kGrowCellCount = render::kVegetationCells;
constexpr int kGrowCellSpacing = 1024;   // cell origins are multiples of this
constexpr float kGrowCellReach = render::kVegetationCellHalfSize; // a cell takes what lies within this of its origin
constexpr int kMaxPlantVertices = 65536;   // u16 indices
constexpr int kMaxPlantIndices = 196608;
constexpr int kMaxShadowVertices = 16384;
constexpr int kMaxShadowIndices = 98304;
constexpr int kGatherCapacity = 2048;      // static objects asked for per cell build
constexpr float kWindStep = 0.002f;        // per drawn frame

struct PlantRow {
  const char* name;    // mesh file name without ".MEAT3", in the plant folder
  float shadowFactor;  // 0: the plant casts no blob
};
extern const PlantRow kPlantTable[kPlantRowCount];

// The layouts the "_grow" programs read (render/EffectRecords.h).
using PlantVertex = render::PlantVertex;
using ShadowVertex = render::ShadowVertex;

// A plant mesh as the cells merge it: positions, first texture coordinates, indices.
struct PlantShape {
  bool isLoaded = false;
  std::vector<core::vec3_t> positions;
  std::vector<float> texCoords;  // two per vertex
  std::vector<uint16_t> indices;
};

// The shape of a loaded mesh: its vertex positions, its first texture coordinates (0, 0
// without any) and its indices.
PlantShape PlantShapeOf(const render::Meat& mesh);

// One square of 2048 x 2048 centred on its origin.
struct GrowCell {
  int32_t originX = 0;  // multiples of kGrowCellSpacing
  int32_t originY = 0;
  bool needsRebuild = true;
  int32_t plantVertexCount = 0;
  int32_t plantIndexCount = 0;
  int32_t shadowVertexCount = 0;
  int32_t shadowIndexCount = 0;
  PlantVertex plantVertices[kMaxPlantVertices];
  uint16_t plantIndices[kMaxPlantIndices];
  ShadowVertex shadowVertices[kMaxShadowVertices];
  uint16_t shadowIndices[kMaxShadowIndices];
  // Dynamic buffers of the arrays' whole sizes; made when there is a device.
  render::VertexBuffer plantVertexBuffer{0, 1, 1, int32_t(sizeof plantVertices)};
  render::VertexBuffer plantIndexBuffer{0, 0, 1, int32_t(sizeof plantIndices)};
  render::VertexBuffer shadowVertexBuffer{0, 1, 1, int32_t(sizeof shadowVertices)};
  render::VertexBuffer shadowIndexBuffer{0, 0, 1, int32_t(sizeof shadowIndices)};
};

// What the manager reaches outside itself; main fills it from the render device and
// the scene. An empty member means that service is not there.
struct GrowServices {
  // The camera position of the frame.
  std::function<core::vec3_t()> cameraPosition;
  // The static objects whose boxes reach the sphere, at most capacity; the count written.
  std::function<int(const core::vec3_t& centre, float radius, scene::GAME_OBJECT** out, int capacity)> gatherStatic;
  // Makes, fills and deletes the cells' GL buffers.
  std::function<void(render::VertexBuffer&)> createBuffer;
  std::function<void(const render::VertexBuffer&, const void* data)> uploadBuffer;
  std::function<void(render::VertexBuffer&)> deleteBuffer;
  // The game time the cell build hands the grow places' Update.
  std::function<uint32_t()> gameTime;
  // A plant mesh by its file name (row name and ".MEAT3"), from the renderer's mesh
  // cache; a shape not loaded when the file is missing.
  std::function<PlantShape(const std::string& fileName)> loadPlant;
  // The id of a material with its textures loaded (0: none), and its release.
  std::function<int(const char* name)> loadMaterial;
  std::function<void(int id)> releaseMaterial;
  // The base folder: the plant folder base + "\\trash\\" joins the search list.
  std::string baseDir;
};

// The services of the running engine: the device's eye, buffers and base folder, the
// scene's static objects and clock, the plants from the mesh cache.
GrowServices EngineGrowServices(render::RenderDevice& device, scene::Scene& scene, render::MeatCache& meshes,
                                render::MaterialManager& materials);

class GrowManager {
 public:
  // No cells yet; wind phases from the engine's rand; the noise table built and
  // installed for the grow places.
  explicit GrowManager(GrowServices services);
  ~GrowManager();  // deletes the cells' buffers, uninstalls the noise table
  GrowManager(const GrowManager&) = delete;
  GrowManager& operator=(const GrowManager&) = delete;

  // (Re)makes the nine cells (empty, marked for rebuild, buffers created), sets the
  // reset flag, adds the plant folder to the search list and loads the 31 plants. Once
  // after construction.
  void LoadMeshes();
  // Replaces one row's mesh; rows outside the table are ignored.
  void SetPlant(int row, PlantShape shape);

  // keep 0 (a level load, a scene clear): every cell is marked and the grid is laid
  // again around the camera at the next call. Otherwise the game time: the grid shifts
  // with the camera and the first marked cell is rebuilt. Costs one cell build at most
  // (a few ms for a full cell).
  void Update(uint32_t keep);
  // Builds one cell from the static objects around it; no allocation.
  void BuildCell(GrowCell& cell);
  // Advances each wind phase by one step: from its start towards 1, then -1 again.
  void StepWind();
  // Environment parameter i of the "_grow" programs: |phase| - 1.
  float WindParameter(int i) const;

  // What render/'s DrawVegetation reads: the cells, "listiya" and the wind, which the
  // draw steps once a frame it draws.
  render::VegetationRecord DrawRecord();
  int MaterialId() const { return materialId; }

  bool HasCells() const { return cells[0] != nullptr; }
  GrowCell& Cell(int i) { return *cells[i]; }
  const GrowCell& Cell(int i) const { return *cells[i]; }
  bool IsResetPending() const { return isResetPending; }

  float windPhases[8];

 private:
  void LayGrid(const core::vec3_t& camera);
  void ShiftGrid(const core::vec3_t& camera);
  void AddInstances(GrowCell& cell, const class GrowPlace& place, bool& isFull);

  GrowServices services;
  bool isResetPending;
  int materialId = 0;  // "listiya", its first texture the leaves, its second the shadow blob
  std::array<PlantShape, kPlantRowCount> plants;
  std::unique_ptr<NoiseTable> noise;
  std::array<std::unique_ptr<GrowCell>, kGrowCellCount> cells;
  std::vector<scene::GAME_OBJECT*> gathered;  // kGatherCapacity, made once
};

}  // namespace objects
