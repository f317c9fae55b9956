// Gathering the sources of a cache and building its triangle list.
//
// Every candidate triangle is written into the next free slot and kept only when it
// touches the body's sphere, so a rejected one costs no copy. n = (c - a) x (b - a) is
// the reverse of the right-handed normal: for the box triangles below and for meshes
// wound counter-clockwise seen from outside it points into the solid, and the sphere
// and segment tests are handed the corners as (a, c, b) to match it.
#include "physics/CollisionCache.h"

#include <cstring>

#include "core/Geometry.h"
#include "core/Log.h"
#include "core/Matrix.h"
#include "scene/AreaManager.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/ObjectGeometry.h"
#include "scene/Scene.h"

namespace physics {

namespace {

// Shorter normals belong to triangles of no area.
constexpr float kMinNormalLength = 0.001f;

// The triangle writer of one build: the cache, its extras and the sphere that decides.
class TriangleSink {
 public:
  TriangleSink(CollisionCache& cacheToFill, CacheBuilder kind, const core::vec3_t& sphereCentre, float sphereRadius,
               uint8_t* ladder, float bodyRadius)
      : cache(cacheToFill),
        builder(kind),
        centre(sphereCentre),
        radius(sphereRadius),
        ladderFlags(ladder),
        ownRadius(bodyRadius) {}

  // One candidate (a, b, c) of source sourceIndex, number triangleId in its mesh or box;
  // isBox marks occluder triangles.
  void Add(const core::vec3_t& a, const core::vec3_t& b, const core::vec3_t& c, int sourceIndex, int triangleId,
           bool isLadder, bool isBox, const scene::GAME_OBJECT& source) {
    const int slot = cache.triangleCount;
    core::vec3_t ca;
    c.Sub(ca, a);
    core::vec3_t ba;
    b.Sub(ba, a);
    core::vec3_t n;
    ca.Cross(n, ba);
    const bool isRigid = builder == CacheBuilder::RigidBody;
    const bool isPlayer = builder == CacheBuilder::Player;
    const bool dropsEveryFlat = builder == CacheBuilder::Ragdoll || builder == CacheBuilder::Gib;
    if (((isRigid && isBox) || dropsEveryFlat) && n.Len() < kMinNormalLength) return;
    n.normalize();
    if (n.Len() < kMinNormalLength) return;
    cache.triangles[slot][0] = a;
    cache.triangles[slot][1] = b;
    cache.triangles[slot][2] = c;
    cache.normals[slot] = n;
    if (isRigid || builder == CacheBuilder::Gib) {
      cache.sourceIndex[slot] = sourceIndex;
      cache.triangleId[slot] = isRigid ? 0 : triangleId;
    } else if (isPlayer) {
      core::vec3_t horizontal(n.x, n.y, 0.0f);
      horizontal.normalize();
      cache.horizontalNormals[slot] = horizontal;
      if (ladderFlags) ladderFlags[slot] = isLadder ? 1 : 0;
    }
    if (!SphereTouchesTriangle(a, c, b, n, centre, radius)) return;
    if (++cache.triangleCount > kMaxCachedTriangles) {
      // Full: later triangles keep overwriting the last slot, which is never read.
      cache.triangleCount = kMaxCachedTriangles;
      if (isRigid) {
        WriteLogParams("Too complex geometry for collision in %s", source.name);
      } else if (builder == CacheBuilder::Ragdoll) {
        WriteLogParams("Too complex geometry for collision in %s (my radius is %.1f)", source.name, ownRadius);
      } else if (isPlayer) {
        WriteLog("WARNING");
      }
    }
  }

 private:
  CollisionCache& cache;
  CacheBuilder builder;
  core::vec3_t centre;
  float radius;
  uint8_t* ladderFlags;
  float ownRadius;
};

// Twelve triangles per box, placed by bone 0 of the object (whatever bone the box
// names, and whether or not game logic switched it off: the physics always did so).
void AddOccluderBoxes(const scene::ObjectGeometry& geometry, const scene::LINK& occluder,
                      const scene::GAME_OBJECT& object, int sourceIndex, bool isLadder, TriangleSink& sink) {
  const scene::Bone* const bone = object.FindBone(0);
  if (!bone) return;  // nothing to place the boxes by
  int boxCount = 0;
  const scene::OccluderBox* const boxes = geometry.GetOccluderBoxes(occluder, boxCount);
  for (int b = 0; boxes && b < boxCount; ++b) {
    core::Matrix4x4 placement;
    bone->world.Multiply(boxes[b].matrix, placement);
    core::vec3_t corners[8];
    for (int k = 0; k < 8; ++k) BoxCorner(boxes[b].halfSize, k).Transform(placement, corners[k]);
    for (int face = 0; face < 12; ++face) {
      const int* const t = kBoxTriangles[face];
      sink.Add(corners[t[0]], corners[t[1]], corners[t[2]], sourceIndex, face, isLadder, true, object);
    }
  }
}

// The mesh's triangles as they stand, already in world space. Index entries past the
// vertices (bad mesh data) drop their triangle.
void AddMeshTriangles(const scene::ObjectGeometry& geometry, const scene::LINK& meshNode,
                      const scene::GAME_OBJECT& object, int sourceIndex, bool isLadder, TriangleSink& sink) {
  scene::TriangleMesh mesh;
  if (!geometry.GetTriangles(meshNode, mesh) || !mesh.positions || !mesh.indices) return;
  const int triangleCount = mesh.indexCount / 3;
  for (int t = 0; t < triangleCount; ++t) {
    core::vec3_t corner[3];
    bool isValid = true;
    for (int k = 0; k < 3; ++k) {
      const int vertex = mesh.indices[3 * t + k];
      if (vertex >= mesh.vertexCount) {
        isValid = false;
        break;
      }
      const float* const p = mesh.positions + static_cast<size_t>(vertex) * static_cast<size_t>(mesh.strideFloats);
      corner[k] = core::vec3_t(p[0], p[1], p[2]);
    }
    if (isValid) sink.Add(corner[0], corner[1], corner[2], sourceIndex, t, isLadder, false, object);
  }
}

}  // namespace

const int kBoxTriangles[12][3] = {{0, 1, 2}, {2, 3, 0}, {7, 6, 5}, {5, 4, 7}, {4, 1, 0}, {1, 4, 5},
                                  {5, 2, 1}, {2, 5, 6}, {6, 3, 2}, {3, 6, 7}, {7, 0, 3}, {0, 7, 4}};

core::vec3_t BoxCorner(const core::vec3_t& h, int k) {
  static const float kSigns[8][3] = {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1},
                                     {-1, -1, 1},  {-1, 1, 1},  {1, 1, 1},  {1, -1, 1}};
  return core::vec3_t(kSigns[k][0] * h.x, kSigns[k][1] * h.y, kSigns[k][2] * h.z);
}

bool IsCacheFar(const core::vec3_t& point, const core::vec3_t& cacheCentre, float reach) {
  core::vec3_t d;
  point.Sub(d, cacheCentre);
  return d.Len() > reach;
}

CollisionCache::CollisionCache() : sources{}, sourceCount(0), sourceIndex{}, triangleId{}, triangleCount(0) {
  Clear();
}

void CollisionCache::Clear() {
  for (int t = 0; t < PHYS_CACHE_SIZE; ++t) {
    normals[t] = core::vec3_t();
    horizontalNormals[t] = core::vec3_t();
    for (core::vec3_t& corner : triangles[t]) corner = core::vec3_t();
  }
}

void GatherSources(const scene::Scene* scene, CollisionCache& cache, const core::vec3_t& centre, float roomRadius,
                   float doorRadius, const int* doorClasses, int doorClassCount) {
  cache.sourceCount = 0;
  if (!scene) return;
  scene::GAME_OBJECT* gathered[kMaxCacheSources];
  int count = scene->areas.GatherInSphere(centre, roomRadius, gathered, kMaxCacheSources);
  for (int c = 0; c < doorClassCount; ++c) {
    count = scene->CollectObjectsNear(centre.x, centre.y, centre.z, doorRadius, gathered, scene::kSuperclassGeometry,
                                      doorClasses[c], count, kMaxCacheSources);
  }
  for (int s = 0; s < count; ++s) cache.sources[s] = gathered[s]->Handle();
  cache.sourceCount = count;
}

void BuildCollisionCache(CollisionCache& cache, CacheBuilder builder, const core::vec3_t& centre, float radius,
                         uint8_t* ladderFlags, float ownRadius) {
  const bool keepsOldWhenCrowded = builder == CacheBuilder::Ragdoll || builder == CacheBuilder::Gib;
  if (keepsOldWhenCrowded && cache.sourceCount > kMaxBodyCacheSources) return;
  cache.triangleCount = 0;
  const scene::ObjectGeometry* const geometry = scene::InstalledObjectGeometry();
  if (!geometry) return;
  TriangleSink sink(cache, builder, centre, radius, ladderFlags, ownRadius);
  const scene::NodeServices& services = scene::Services();
  for (int s = 0; s < cache.sourceCount; ++s) {
    const scene::GAME_OBJECT* const object = services.GameObjectFromHandle(cache.sources[s]);
    if (!object) continue;  // deleted since the gathering
    const bool isGeometry = object->superclass == scene::kSuperclassGeometry;
    if (isGeometry && object->objectClass == scene::kClassNotCollision) continue;
    const bool isLadder = builder == CacheBuilder::Player && isGeometry && object->objectClass == kClassLadder;
    if (const scene::LINK* occluder = scene::FirstNodeOfType(object->GetChild(), scene::kLinkTypeOccluder)) {
      AddOccluderBoxes(*geometry, *occluder, *object, s, isLadder, sink);
    } else if (const scene::LINK* mesh = scene::FirstNodeOfType(object->GetChild(), scene::kLinkTypeMesh)) {
      AddMeshTriangles(*geometry, *mesh, *object, s, isLadder, sink);
    }
  }
}

}  // namespace physics
