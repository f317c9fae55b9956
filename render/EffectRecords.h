// What the effect drawing reads of the scene objects: the particle emitter's drawing
// record with its vertex layout, and the wallmark pools. The scene objects own, fill and
// update these (particles move, marks are placed, lakes grow); the renderer only draws
// them (Effects.cpp). Lights and flares are nodes of their own (LightNodes.h).
//
// The layouts are fixed: the vertex programs read the particle vertex by these offsets,
// and the saved wallmark state is the pools' vertices as they lie here.
#pragma once

#include <cstddef>
#include <cstdint>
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

}  // namespace render
