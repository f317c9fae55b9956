// Rigid bodies: the physical form of movable objects (crates, barrels, props). A body is
// a small cage of mass points held by sticks, shaped after the half size of its owner's
// bone 0: a box of 8 points, or a cross of two boxes turned a quarter about the vertical
// (16 points) when the shape code's first or second character is '#'. The physics world
// integrates, collides and puts to sleep the bodies of its table; the rigid-body link
// (physics/PhysicsAnimation.h) owns each body, places it at the bone and poses the bone
// from it.
//
// Collisions work on point positions alone: points are moved out of the obstacle and
// blended towards their previous positions (friction and damping); no impulses. Each
// contact fills the hit record, which the link turns into collision messages. Objects
// in the hit record are node handles: a hit object deleted later resolves to nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vector.h"
#include "physics/CollisionCache.h"
#include "physics/MassPoint.h"

namespace scene {
struct Bone;
}

namespace physics {

class PhysicsWorld;
class PlayerBody;

// Gravity of a rigid body's points (per step squared): 1.0206 per step per step.
constexpr float kBodyGravity = -14.0f;
// Below this bone radius a body meets the level as a sphere.
constexpr float kSmallBodyRadius = 10.0f;
// A body falls asleep after this many quiet steps in a row (the next quiet one).
constexpr int kRestSteps = 20;
constexpr float kQuietMotion = 0.1f;

// Points and faces of a cross body; a box has 8 and 12.
constexpr int kMaxBodyPoints = 16;
constexpr int kMaxBodyFaces = 24;

// A triangle of the hull, wound so that its normal points out of the body. Faces 2n and
// 2n + 1 are the two halves of one side.
struct BodyFace {
  int i;
  int j;
  int k;
};

// An axis-aligned box around a triangle or a segment, grown for the rounding of the
// crossing test (physics/RigidBodyCollision.cpp): where two boxes miss each other, the
// segment cannot cross the triangle.
struct TriangleBounds {
  core::vec3_t low;
  core::vec3_t high;
};

class RigidBody {
 public:
  // The shape code name (at most 63 characters kept) and the owner's bones, whose bone 0
  // gives the half size (null or a zero half size: every point at the origin). The body
  // is built around the origin; asleep, not simulating, not enabled, never refreshed.
  RigidBody(const char* shapeName, const scene::Bone* bones);
  ~RigidBody();
  RigidBody(const RigidBody&) = delete;
  RigidBody& operator=(const RigidBody&) = delete;

  // One step; false for a sleeping body. A clone first takes its master's inverse
  // masses (as many points as both have).
  bool Integrate();
  void SatisfyConstraints();
  // After the step's passes: the 21st quiet step in a row stops the body and puts it to
  // sleep; a step with motion restarts the count.
  void RestTest();
  core::vec3_t GetCentre() const;
  float AverageMotion() const;  // mean of |position - previous| over the points

  // The points of the local shape carried by the bone (world matrix, box centre), at rest.
  void PlaceAtBone(scene::Bone* target);
  // A box built anew from the bone's present half size, placed, with the points'
  // former positions as previous ones: the animated bone's velocity is kept.
  void FollowBone(scene::Bone* target);
  // The bone's position and rotation from the points, blended by factor; only when
  // force is set or the body is awake.
  void PoseBone(bool force, float factor);
  // Wakes every sleeping body of the world whose bone sphere overlaps this one's, and
  // on from each of them.
  void WakeTouching(const PhysicsWorld& world);
  // A body of the same shape code built from bones (the cloned owner's), with this
  // body's inverse masses, this body as its master. Unregistered and unplaced.
  std::unique_ptr<RigidBody> Clone(const scene::Bone* bones) const;

  // The face's unit normal from the present points (zero for a face of zero area).
  core::vec3_t FaceNormal(int face) const;
  // Whether point lies behind every face plane.
  bool Contains(const core::vec3_t& point) const;

  // Collisions (physics/RigidBodyCollision.cpp).
  // Against the cached level triangles; awake bodies only.
  void CollideWorld();
  // This body and other against each other (both directions with nested false; nested
  // true is that second direction, and takes both bodies' averageMotion as set). True
  // when a contact moved points; without one nothing changed but the bodies' average
  // motion, and the same call again would change nothing either.
  bool CollideBody(RigidBody& other, bool nested);
  // A point of another body against this hull; true when it was inside.
  bool PushPoint(MassPoint& point, const core::vec3_t& otherCentre, float push, float blend, bool respond);
  static void PushEdge(MassPoint& a, MassPoint& b, core::vec3_t normal, const core::vec3_t& reference,
                       const core::vec3_t& contact, float push, float blend);
  // Against the player's sphere; hero is the handle named in the hit record.
  void CollidePlayer(PlayerBody& player, uint32_t hero, bool isNoClip);

  float BoneRadius() const;
  bool IsCross() const { return points.size() == 16; }

  std::vector<MassPoint> points;
  std::vector<VerletConstraint> constraints;
  std::vector<BodyFace> faces;
  core::vec3_t centre;
  core::vec3_t cacheCentre;
  float averageMotion = 0.0f;
  int iterations = 1;
  uint8_t isAsleep = 0;
  uint8_t isSimulating = 0;
  uint8_t isEnabled = 0;
  uint8_t collidesWithPlayer = 1;  // 0 for shape codes starting with '_'
  uint8_t isHit = 0;               // set by every contact; nothing clears it
  int restCounter = 0;
  char name[64] = {};
  core::vec3_t hitNormal;  // out of the level geometry
  core::vec3_t hitPoint;
  int hitTriangle = 0;      // -1 for bodies and the player
  uint32_t objectHit = 0;   // node handle; 0 never set
  uint32_t owner = 0;       // node handle of the link's owner, set at every update
  // A clone's master, whose inverse masses it takes at every step; cleared when the
  // master goes (PhysicsWorld::RemoveBody).
  RigidBody* master = nullptr;
  scene::Bone* bone = nullptr;  // the owner's bone 0 once placed; unplaced bodies are ignored
  std::unique_ptr<CollisionCache> cache;

 private:
  void BuildBox(const core::vec3_t& halfSize);
  void BuildCross(const core::vec3_t& halfSize);
  void RecordWorldHit(int triangle, const core::vec3_t& normal, const core::vec3_t* point);
  void RecordBodyHit(const RigidBody& other);

  // The hull's face normals and boxes are kept with the positions they were made from
  // and made again only when a point has moved since, bit for bit (the results stay
  // those of normals computed afresh at every use). A body compares up to 16 points
  // and 32 edges of its neighbour with its faces, three times per pass, and
  // recomputing a normal per test was most of a step's time.
  void RefreshHull() const;
  // The boxes of the faces and of the whole hull, after RefreshHull.
  void RefreshHullBounds() const;
  bool IsInsideHull(const core::vec3_t& point) const;  // Contains, after RefreshHull
  // PushPoint after RefreshHull; a push leaves the hull to refresh again.
  bool PushPointFromHull(MassPoint& point, const core::vec3_t& otherCentre, float push, float blend, bool respond);
  float RayToFace(int face, const core::vec3_t& origin, const core::vec3_t& direction) const;

  struct HullCache {
    std::array<core::vec3_t, kMaxBodyPoints> positions;  // the points' positions when made
    size_t pointCount = 0;
    size_t faceCount = 0;
    bool isMade = false;
    bool hasBounds = false;
    std::array<core::vec3_t, kMaxBodyFaces> normals;  // FaceNormal of each face
    std::array<TriangleBounds, kMaxBodyFaces> faceBounds;
    TriangleBounds bounds;  // all the face boxes together
  };
  mutable HullCache hull;
  // The level triangles' boxes are kept with the corners they were made from (comparing
  // the corners finds a refresh of the cache); a CollideWorld tests its 20 segments
  // against the triangles whose boxes meet the reach of the body's points alone, or
  // against all once a response has moved a point out of that reach.
  void RefreshLevelBounds(int count);
  void SelectNearLevelTriangles(int count);
  void SelectAllLevelTriangles(int count);
  void KeepWithinReach(const core::vec3_t& moved, int count);

  struct LevelBounds {
    std::vector<core::vec3_t> corners;  // of the cached triangles when boxed, three each
    std::vector<TriangleBounds> boxes;  // one per cached triangle
    std::vector<int> near;              // candidate triangles, in cache order
    TriangleBounds reach;               // every position and previous position at selection
    bool isAll = true;                  // near holds every triangle
  };
  LevelBounds level;  // the storage stays once it has grown
};

// position := position x (1 - b) + previous x b, on all axes or on x and y.
void BlendPoint(MassPoint& point, float blend);
void BlendPointXY(MassPoint& point, float blend);

}  // namespace physics
