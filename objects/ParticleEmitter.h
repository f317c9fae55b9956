// The particle emitter (LINK type 2, element "particle_emitter"): a fixed pool of
// textured, coloured, rotating quads (smoke, sparks, blood spray, fire, steam) that
// hangs under a GAME_OBJECT and follows one of its bones. The tree update calls Update
// once per game-time value; the render pass calls Render twice a frame, once to queue
// the node for the transparent pass and once, in that pass, to build and draw its
// vertices. All times are game milliseconds; velocities, colour and size changes and
// rotation speeds are per millisecond, and gravity is added to the velocity per ms.
//
// What this leaves to others: the drawing itself (the current render target's
// DrawParticles, with the "_particles_additive" and "_particles_blend" setups, which
// expand a vertex by its corner offset times its size), and the script bindings of
// Reset and SetNeedPart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/EffectRecords.h"
#include "scene/Link.h"

namespace scene {
class NodeServices;
}

namespace objects {

using scene::kLinkTypeParticleEmitter;
constexpr int kMaxParticles = 16384;  // 4 vertices each: the last index, 65535, fits 16 bits

// Emitter type flags.
constexpr int kEmitterAdditive = render::kEmitterAdditive;  // additive setup, unsorted, positions
                                                           // turned by the draw matrix
constexpr int kEmitterLocal = 2;      // particles live in the owner bone's frame
constexpr int kEmitterStretched = 4;  // corner offsets follow the motion on screen

// One record for the initial state, the variations and every live particle. The first
// 32 bytes (position, colour, size) are what a vertex copies.
struct ParticleState {
  float x, y, z;
  float r, g, b, a;
  float size;  // half-size of the quad; 0 is a dead particle
  float dr, dg, db, da;
  float dx, dy, dz;
  float dsize;
  uint32_t deathTime;  // ms; expired once below the current time
  float rotation;       // radians
  float rotationSpeed;  // radians per ms
  float distance;       // to the eye, the sort key of the latest Render
};
static_assert(sizeof(ParticleState) == 80, "twenty 32-bit fields");

using render::ParticleVertex;  // corner: size, then the corner offset x and y

class PART_EMITTER : public scene::LINK {
 public:
  explicit PART_EMITTER(scene::LINK* parentNode = nullptr);
  ~PART_EMITTER() override;  // releases the texture and the vertex buffer
  PART_EMITTER(const PART_EMITTER&) = delete;
  PART_EMITTER& operator=(const PART_EMITTER&) = delete;

  int GetType() const override { return kLinkTypeParticleEmitter; }
  std::string SaveXML() const override;
  // Settings and one more reference on the texture; a new, empty pool of the same size.
  scene::LINK* Clone() const override;
  void Update(uint32_t timeMs) override;
  // Outside the transparent pass: queues the node. In it: builds the vertices, uploads
  // them and has the current target draw them.
  void Render(uint32_t timeMs) override;

  // Reads the attributes and the "initial_state" and "variations" children; a missing
  // attribute keeps its value. Never fails.
  bool LoadXml(const platform::XmlNode& element);

  // Script methods.
  void Reset();  // times back to 0, every particle respawned
  void SetNeedPart(int needPart) { budget = static_cast<float>(needPart); }

  // A new, zeroed pool of n particles for 0 <= n <= kMaxParticles and n != count; any
  // other n leaves the pool as it is (a negative or too large one is logged). The only
  // place the emitter allocates.
  void Resize(int n);
  void Respawn(int i);
  void Move(int i, float t);
  // The CPU side of the transparent-pass Render: the draw matrix, vertex 0 of every
  // block, the far-to-near index quads (blended) and the copies to vertices 1 to 3.
  // Returns the draw count.
  int BuildVertices(const core::Matrix4x4& view);

  int Count() const { return count; }
  const ParticleState* Particles() const { return particles.data(); }
  ParticleState* Particles() { return particles.data(); }
  const ParticleVertex* Vertices() const { return vertices.data(); }
  const uint16_t* IndexQuads() const { return record.sortedIndices.data(); }
  // What the drawing reads: texture, draw matrix, buffer, draw count, sorted quads.
  const render::ParticleEmitterRecord& Record() const { return record; }

  uint32_t lastUpdateMs = 0;  // 0: never updated
  uint32_t currentMs = 0;     // time of the latest Update; new particles' death times count from it
  std::string textureName;    // as read, written back when the manager does not know the texture
  float budget = 0.0f;        // carried fraction of a particle; below -100 stops emission
  float particlesPerSecond = 100.0f;
  ParticleState initialState{};
  core::vec3_t gravity;       // added to every velocity per ms
  int32_t emitterType = 0;    // kEmitter* flags
  int32_t lifetimeMs = 0;
  ParticleState variations{};  // half-widths of the random spread
  float sizeScale = 0.0f;  // scale of the owner bone, measured in every Update

 private:
  void SetCorners(int i, float angleRad);
  void SortFarthestFirst(int n);

  // The drawing record: texture (GL name from the texture manager), the draw matrix of
  // the latest Render (view, or view x bone in local mode), the dynamic vertex buffer of
  // count x 192 bytes, the draw count and 4 indices per particle, far to near when
  // blended.
  render::ParticleEmitterRecord record;
  std::vector<ParticleState> particles;
  std::vector<ParticleVertex> vertices;  // 4 per particle
  // The far-to-near sort of the living particles of a blended Render: keys, and the
  // scratch array of the radix sort.
  std::vector<uint64_t> sortKeys;
  std::vector<uint64_t> sortScratch;
  int32_t count = 0;                     // 0 .. kMaxParticles
};

// Registers "particle_emitter" with the scene's node kinds. Once at start.
void RegisterParticleEmitterKind(scene::NodeServices& services);

}  // namespace objects
