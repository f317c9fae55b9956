// Two small operations that turn a hit into something visible. SpawnHitEffect clones a
// prepared effect object of the scene's pool (one that carries particle emitters and
// the like), puts it at the hit, turns it to face outwards and, on a mesh hit, leaves a
// wallmark there; the controller base of game logic forwards its own to it.
// PutMarkAtDirection casts a ray and leaves a wallmark where it meets level geometry.
// Both reach the scene and the wallmarks through the object context.
//
// What this leaves to others: the script bindings, the choice of effect and kind.
#pragma once

#include "core/Vector.h"
#include "physics/PhysicsAnimation.h"

namespace scene {
class GAME_OBJECT;
}

namespace objects {

// The effect named name for a hit on owner at the world point. triangle -1 is a hit on
// owner's bone bone: the clone is attached to owner on that bone (the bone rule: a bone
// owner lacks is bone 0), placed at the point in that bone's frame and turned along the
// bone, and no mark is left. Otherwise the clone goes to the dynamic list at the world
// point, turned along the triangle's normal of owner's mesh, and a mark of kind (unless
// -1) goes on that triangle, both taken where the mesh is shown (through the owner's
// bone when the node keeps no posed copy of its vertices). Null when the pool has no such object, or for a mesh hit
// when owner has no mesh or the mesh no such triangle (the clone then stays, unturned).
scene::GAME_OBJECT* SpawnHitEffect(scene::GAME_OBJECT& owner, const core::vec3_t& point, const char* name, int bone,
                                   int triangle, int kind);

// Casts the scene's ray (level geometry only) from start along direction up to dist and
// places a mark of kind where it hits a mesh, with size and speed as PlaceWallMark takes
// them. Nothing when it misses, hits a monster, hits at dist or beyond, or kind is -1.
void PutMarkAtDirection(const core::vec3_t& start, const core::vec3_t& direction, int kind, float dist, float size,
                        float speed);

// The marks gib deaths leave, for the physics links: PutMarkAtDirection.
class DirectedMarks : public physics::MarkSeam {
 public:
  void PutMarkAtDirection(const core::vec3_t& from, const core::vec3_t& direction, int wallmarkId, float dist,
                          float size, float speed) override {
    objects::PutMarkAtDirection(from, direction, wallmarkId, dist, size, speed);
  }
};

}  // namespace objects
