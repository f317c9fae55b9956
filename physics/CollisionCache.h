// Collision triangle caches: bodies never collide with the level directly. Each body
// keeps the level triangles near it in a private cache, refreshed only when it has
// moved far from where the cache was built; the collision responses then test the
// cached triangles alone (at most 1999, however big the level).
//
// A refresh gathers source objects (the static objects of the rooms near a sphere,
// then nearby doors from the dynamic list) and builds the triangle list from them: the
// boxes of an object's first occluder node, else the triangles of its first mesh node,
// both read through the scene's geometry seam (scene/ObjectGeometry.h), so physics
// never sees render/ or objects/.
//
// Sources are kept as node handles, never pointers: a source deleted after the refresh
// resolves to null at the next build and gives nothing.
//
// What this leaves to the bodies: when to refresh (each body's rule), and the builders
// of ragdolls and gib balls, which follow the same rules with their own extras.
#pragma once

#include <cstdint>

#include "core/Vector.h"

namespace scene {
class GAME_OBJECT;
class Scene;
}  // namespace scene

namespace physics {

// Triangle capacity of a cache; the builders keep at most kMaxCachedTriangles.
constexpr int PHYS_CACHE_SIZE = 2000;
constexpr int kMaxCachedTriangles = PHYS_CACHE_SIZE - 1;
constexpr int kMaxCacheSources = 512;

// Object codes the caches read.
constexpr int kClassLadder = 7;
constexpr int kClassDoor = 8;
constexpr int kClassAutomaticDoor = 9;

// How far a body may move from its cache centre before its cache is rebuilt (the
// test is strictly farther). The player measures from its eye point, the others from
// their centre or position.
constexpr float kPlayerCacheReach = 100.0f;
constexpr float kRigidBodyCacheReach = 150.0f;
constexpr float kRagdollCacheReach = 300.0f;
constexpr float kGibCacheReach = 100.0f;

// Whether point lies more than reach from cacheCentre: the body's cache is stale.
bool IsCacheFar(const core::vec3_t& point, const core::vec3_t& cacheCentre, float reach);

// About 140 KB: bodies that embed one live on the heap.
struct CollisionCache {
  // Every array zero, no sources, no triangles.
  CollisionCache();
  // Every normal, horizontal normal and corner back to (0, 0, 0); counts left alone.
  void Clear();

  uint32_t sources[kMaxCacheSources];  // node handles of the objects gathered last
  int sourceCount;
  core::vec3_t normals[PHYS_CACHE_SIZE];  // unit, pointing into the solid
  // The normal without its z, normalised; (0, 0, 0) for horizontal triangles. The
  // player's builder only.
  core::vec3_t horizontalNormals[PHYS_CACHE_SIZE];
  core::vec3_t triangles[PHYS_CACHE_SIZE][3];  // corners a, b, c in world space
  int sourceIndex[PHYS_CACHE_SIZE];  // into sources; the rigid body's builder only
  int triangleId[PHYS_CACHE_SIZE];   // 0 from the rigid body's builder
  int triangleCount;                 // -1 in a rigid body never refreshed
};

// The builder's extras by body. The player's builder fills the horizontal normals and
// the ladder flags and logs "WARNING" when full; the rigid body's fills source index and
// triangle id 0, skips degenerate occluder triangles before normalising, and names the
// source that overflowed it. The ragdoll's and the gib ball's skip every degenerate
// triangle and build nothing from more than kMaxBodyCacheSources sources (the old
// triangles stay); the ragdoll's names the source and its radius when full, the gib
// ball's stays silent and records source index and triangle id (the triangle's number
// in its mesh, or its face 0 .. 11 in its occluder box).
enum class CacheBuilder { Player, RigidBody, Ragdoll, Gib };
constexpr int kMaxBodyCacheSources = 255;

// The sources of a refresh: the static objects of the rooms within roomRadius of centre,
// then the dynamic objects of superclass 1 and each given class whose bone-0 sphere
// reaches doorRadius around centre; at most kMaxCacheSources in all. Written into
// cache.sources as handles. A null scene gathers nothing. Costs one room walk and one
// pass over the dynamic list.
void GatherSources(const scene::Scene* scene, CollisionCache& cache, const core::vec3_t& centre, float roomRadius,
                   float doorRadius, const int* doorClasses, int doorClassCount);

// Fills the triangle list from the cache's sources, keeping the triangles that touch
// the sphere (centre, radius). ladderFlags (PHYS_CACHE_SIZE bytes) is the player's and
// may be null for other bodies. ownRadius is the ragdoll's, for its overflow line.
// Allocates nothing; cost follows the sources' triangles.
void BuildCollisionCache(CollisionCache& cache, CacheBuilder builder, const core::vec3_t& centre, float radius,
                         uint8_t* ladderFlags, float ownRadius = 0.0f);

// The twelve triangles of a box, as corner indices: each face wound so that
// (c - a) x (b - a) points into the box. Corner k is (+-x, +-y, +-z) as in BoxCorner.
extern const int kBoxTriangles[12][3];
// Corner k of a box of half extents h: 0 (-x,-y,-z), 1 (-x,y,-z), 2 (x,y,-z),
// 3 (x,-y,-z), 4 (-x,-y,z), 5 (-x,y,z), 6 (x,y,z), 7 (x,-y,z).
core::vec3_t BoxCorner(const core::vec3_t& halfSize, int k);

}  // namespace physics
