// The wallmarks: decals left on level and object surfaces (bullet holes, cuts, tracks,
// blood splashes) and the pools of blood that spread on floors. They are no scene
// nodes: the engine keeps one set of 18 pools, one per wallmark kind, each a ring of
// at most 400 quads lying on the triangle they were placed on. Kinds 2 (red) and 15
// (green) are blood lakes, whose quads grow frame by frame towards a fixed size.
//
// main builds the one set, the render device's start and every scene clear Init it,
// the device's shutdown Releases it, the renderer grows the lakes and draws the pools
// once per frame, and the scene file keeps the whole state in its "wallmarks" element
// (Serialize) so that a saved game shows the same marks.
//
// All storage is made once at construction; placing and growing allocate nothing.
// What this leaves to others: the drawing (the current render target's), the choice
// of kind (physics, game logic, scripts, hit effects).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/Vector.h"
#include "render/EffectRecords.h"

namespace render {
class ZLod3;
}
namespace scene {
class SerialStream;
}

namespace objects {

constexpr int kWallMarkKinds = render::kWallMarkPoolCount;       // 18
constexpr int kWallMarkQuads = render::kWallMarkPoolQuads;       // 400 per pool
constexpr int kWallMarkVertices = render::kWallMarkPoolVertices;  // 1600
constexpr int kWallMarkKindRedLake = 2;
constexpr int kWallMarkKindGreenLake = 15;
constexpr float kBloodLakeFullSize = 150.0f;
constexpr int kWallMarkStateBytes = 963344;                // the serialised state

using render::WallMarkPool;    // vertexBuffer, liveQuads, writeIndex, texture, blendKind, vertices
using render::WallMarkVertex;  // position, normal, texCoord

// The growth state of the lake whose quad has the same index in its pool.
struct BloodLake {
  float angleRad;
  float size;   // 20 when placed, grows towards 150
  float speed;  // growth rate per ms
  float scale;  // the placement's size factor; corners lie size x scale from the centre
  core::vec3_t centre;
  core::vec3_t axisD;  // in the triangle's plane
  core::vec3_t axisB;  // normal x axisD
};
static_assert(sizeof(BloodLake) == 52);

// True when the mesh has triangle (its three index entries lead to vertices).
bool MeshHasTriangle(const render::ZLod3& mesh, int triangle);

class WallMarks {
 public:
  WallMarks();  // every vertex and lake record zero, no textures, no buffers
  ~WallMarks();
  WallMarks(const WallMarks&) = delete;
  WallMarks& operator=(const WallMarks&) = delete;

  // Empties every pool, makes the buffers and loads the kinds' textures that are not
  // there yet (each once per run, through the object context); lake records stay.
  void Init();
  // Releases the textures and deletes the buffers.
  void Release();

  // One quad of kind at point on the mesh's triangle; size -1 takes the kind's default,
  // speed -1 takes 0.001 (lakes only). A kind outside 0 .. 17, or a triangle the mesh
  // does not have, places nothing; a lake on a slope (normal z below 0.7) is refused
  // with a log line.
  void PlaceWallMark(int kind, const core::vec3_t& point, const render::ZLod3& mesh, int triangle, float size,
                     float speed);
  // The same with the triangle's three corners given.
  void PlaceWallMark(int kind, const core::vec3_t& point, const core::vec3_t corners[3], float size, float speed);

  // Grows the live lakes by frameMs; once per frame before the pools are drawn.
  void GrowBloodLakes(uint32_t frameMs);

  // The state through the stream in the program's serial direction: nothing is written
  // when no pool has a live quad. A state read that is not kWallMarkStateBytes long,
  // or whose pools have a live count outside 0 .. 400 or a write index off the 4-grid
  // of 0 .. 1596, is refused with a log line and the pools stay empty.
  void Serialize(scene::SerialStream& stream);

  const WallMarkPool& Pool(int kind) const { return pools[kind]; }
  WallMarkPool& Pool(int kind) { return pools[kind]; }
  // The 18 pools in kind order, as the drawing reads them.
  WallMarkPool* Pools() { return pools.get(); }
  const BloodLake& Lake(int kind, int quad) const;

  // How a pool's vertex array reaches its buffer (51200 bytes); empty: through the
  // context's device when there is one. Benchmarks and tests count here.
  std::function<void(const render::VertexBuffer& buffer, const void* data)> uploadBuffer;

 private:
  void Upload(WallMarkPool& pool);
  void ClearPools();  // no live quads, write index 0
  void WriteQuad(WallMarkPool& pool, int firstVertex, const core::vec3_t& centre, const core::vec3_t& d,
                 const core::vec3_t& b, float angleRad, float radius);
  BloodLake* LakesOf(int kind);
  void Write(scene::SerialStream& stream) const;
  void Read(scene::SerialStream& stream);

  std::unique_ptr<WallMarkPool[]> pools;  // kWallMarkKinds
  std::unique_ptr<BloodLake[]> lakes;     // 2 x kWallMarkQuads: red, then green
};

}  // namespace objects
