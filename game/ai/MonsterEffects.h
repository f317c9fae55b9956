// What the machine-like and fiery monster kinds do to things beside their own body: the
// explosion a wreck or a shell leaves, a material whose texture scrolls (tracks, a
// spinning barrel, a saw), and the particle emitters hanging on them, switched on and
// off together.
//
// What this leaves to others: the explosion's own work (game/Explosion.h), the drawing
// of the shift (render/), the emitters' particles (objects/ParticleEmitter.h); which
// kind scrolls what and when (the kinds).
#pragma once

#include <cstdint>

#include "core/Vector.h"

namespace scene {
class GAME_OBJECT;
class LINK;
}  // namespace scene

namespace game {
class ExplosionController;
}

namespace game::ai {

// A clone of the pool object "explosion" in the dynamic list with bone 0 at `at`, its
// bone 0 radius `radius` (the blast's reach) and its controller's power `power`; it
// goes off at its EM_CREATE. Null when the pool has none (nothing is placed); a clone
// without an explosion controller is placed but keeps its power (logged once).
scene::GAME_OBJECT* SpawnExplosion(const core::vec3_t& at, float radius, float power);

// Every particle emitter node among the descendants of root (root itself when it is
// one) gets the emission rate particlesPerSecond: 0 stops new particles, 100 lets them
// come. Nodes that only follow root in its chain without hanging on it are left alone.
// O(nodes x depth); per event, not per frame.
void SetEmitterRate(scene::LINK& root, float particlesPerSecond);

// A material of an object's mesh whose texture scrolls along v. It is found once, at
// the kind's creation, and kept as the mesh node's handle with the sub-mesh index, so a
// mesh deleted meanwhile scrolls nothing; its shift is kept here and written to the
// material at each step.
class UvScroll {
 public:
  // The first mesh node of owner's chain whose sub-mesh subMesh has a material; each
  // mesh node before it without one logs missingLine. False: none found (unbound).
  bool BindFirst(const scene::GAME_OBJECT& owner, int subMesh, const char* missingLine);
  // Every mesh node of owner's chain in turn, the last one deciding: one with the
  // material binds it, one without logs missingLine and unbinds. False: unbound at the
  // end.
  bool BindLast(const scene::GAME_OBJECT& owner, int subMesh, const char* missingLine);
  // The shift's v moves back by frameMs x speedPerMs and is written to the material;
  // nothing while unbound or once the mesh is gone.
  void Advance(uint32_t frameMs, float speedPerMs);
  // Writes the kept shift to the material again (a kind that holds it still).
  void Apply() const;
  bool IsBound() const { return mesh != 0; }
  const core::vec3_t& Shift() const { return shift; }

 private:
  // Binds the material of node's sub-mesh and reads its shift; false when it has none.
  bool BindNode(const scene::LINK& node, int subMesh);
  // The material's shift field, null while unbound or once the mesh is gone.
  core::vec3_t* ShiftField() const;

  uint32_t mesh = 0;  // node handle of the mesh node, 0 while unbound
  int subMesh = 0;
  core::vec3_t shift;
};

}  // namespace game::ai
