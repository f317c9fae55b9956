// What the effect drawing reads of the scene objects: the particle emitter's drawing
// record with its vertex layout, the wallmark pools and the vegetation cells. The scene objects own, fill and
// update these (particles move, marks are placed, lakes grow); the renderer only draws
// them (Effects.cpp). Lights and flares are nodes of their own (LightNodes.h).
//
// The layouts are fixed: the vertex programs read the particle vertex by these offsets,
// and the saved wallmark state is the pools' vertices as they lie here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/Matrix.h"
#include "render/VertexBuffer.h"

namespace render {

// One corner of a particle quad; four per particle, in the order the quad is drawn.
// "corner" is vertex attribute 5: size, then the corner's offset x and y, which the
// particle programs spread from the centre in view space.
struct ParticleVertex {
  float position[3];  // additive: where stored (particle matrix applies); blend: view space
  float colour[4];
  float corner[3];
  float texCoord[2];
};
static_assert(sizeof(ParticleVertex) == 48);
static_assert(offsetof(ParticleVertex, position) == 0);
static_assert(offsetof(ParticleVertex, colour) == 12);
static_assert(offsetof(ParticleVertex, corner) == 28);
static_assert(offsetof(ParticleVertex, texCoord) == 40);

constexpr uint8_t kEmitterAdditive = 1;  // bit 0 of ParticleEmitterRecord::flags

// What DrawParticles reads of an emitter. The emitter node holds one and keeps the buffer
// and the index list in step with its particles.
struct ParticleEmitterRecord {
  uint8_t flags = 0;              // kEmitterAdditive: drawn unsorted with blend decal_add
  uint32_t texture = 0;           // GL name
  core::Matrix4x4 particleMatrix; // additive: rows 0..2 carry stored positions to view space
  VertexBuffer vertexBuffer;      // particleCount x 4 ParticleVertex; name 0: nothing drawn
  int32_t particleCount = 0;      // particles drawn, at most the buffer's size / 192
  // Blend: 4 x particleCount vertex indices, the quads far to near (the emitter sorts).
  std::vector<uint16_t> sortedIndices;
};

// Wallmark pools: one per mark kind, a ring of quads lying on the surfaces they hit.
constexpr int kWallMarkPoolCount = 18;
constexpr int kWallMarkPoolQuads = 400;
constexpr int kWallMarkPoolVertices = 4 * kWallMarkPoolQuads;
constexpr int32_t kWallMarkBlendModulate = 2;  // any other blend kind draws as decal

struct WallMarkVertex {
  float position[3] = {};
  float normal[3] = {};
  float texCoord[2] = {};
};
static_assert(sizeof(WallMarkVertex) == 32);
static_assert(offsetof(WallMarkVertex, texCoord) == 24);

struct WallMarkPool {
  VertexBuffer vertexBuffer;  // dynamic array buffer mirroring vertices (51200 bytes)
  int32_t liveQuads = 0;      // quads drawn, 0..400; the drawing holds it to that range
  int32_t writeIndex = 0;     // vertex of the next quad: 0, 4 .. 1596
  uint32_t texture = 0;       // GL name
  int32_t blendKind = kWallMarkBlendModulate;
  WallMarkVertex vertices[kWallMarkPoolVertices];  // quad k: vertices 4k .. 4k + 3
};

// Vegetation: the plant vertex the "_grow" programs read: the mesh vertex turned and
// scaled (offset), where the instance stands (attribute 1), the texture coordinate,
// (0, sway group) (attribute 2) and the place's colour.
struct PlantVertex {
  float offset[3];
  float position[3];
  float texCoord[2];
  float sway[2];
  float colour[3];
  uint8_t padding[12];
};
static_assert(sizeof(PlantVertex) == 64, "the plant buffers' stride");
static_assert(offsetof(PlantVertex, position) == 12 && offsetof(PlantVertex, texCoord) == 24);
static_assert(offsetof(PlantVertex, sway) == 32 && offsetof(PlantVertex, colour) == 40);

// A flat shadow quad's corner: offset, instance position (attribute 1), texture coordinate.
struct ShadowVertex {
  float offset[3];
  float position[3];
  float texCoord[2];
};
static_assert(sizeof(ShadowVertex) == 32, "the shadow buffers' stride");

constexpr int kVegetationCells = 9;
constexpr float kVegetationCellHalfSize = 1024.0f;  // a cell's square about its origin
constexpr float kVegetationCellHalfHeight = 128.0f; // its box about the camera's height

// What DrawVegetation reads of one cell; the buffers are the cell's own.
struct VegetationCellRecord {
  int32_t originX = 0;
  int32_t originY = 0;
  bool needsRebuild = true;  // not drawn until rebuilt
  int32_t plantVertexCount = 0;
  int32_t plantIndexCount = 0;
  int32_t shadowVertexCount = 0;
  int32_t shadowIndexCount = 0;
  const VertexBuffer* plantVertices = nullptr;
  const VertexBuffer* plantIndices = nullptr;
  const VertexBuffer* shadowVertices = nullptr;
  const VertexBuffer* shadowIndices = nullptr;
};

// The vegetation of a frame: the nine cells, the material of the leaves (its first
// texture the plants, its second the shadow blob) and the wind, stepped once a drawn
// frame, handing back the eight environment parameters of the programs.
struct VegetationRecord {
  VegetationCellRecord cells[kVegetationCells];
  int32_t materialId = 0;
  std::function<void(float (&windParameters)[8])> stepWind;
};

}  // namespace render
