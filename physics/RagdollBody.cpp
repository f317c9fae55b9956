// The ragdoll body (see RagdollBody.h).
//
// Cached triangles are handed to the core tests as (a, c, b): their normals point into
// the solid, the reverse of the right-handed winding (physics/CollisionCache.cpp).
#include "physics/RagdollBody.h"

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "core/Log.h"
#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "physics/PhysicsAnimation.h"
#include "physics/PlayerBody.h"
#include "physics/RigidBody.h"
#include "scene/Bone.h"
#include "scene/GameObject.h"

namespace physics {

namespace {

constexpr float kSupportMaxLength = 9999.0f;
// A floor is a triangle whose normal points this straight down into the solid.
constexpr float kFloorNormalZ = -0.999f;
// The floor lift takes a tenth of the depth per call, so a ragdoll caught across a
// floor climbs out over a few passes instead of jumping.
constexpr float kFloorLift = 0.1f;
// A point pushed out of a triangle keeps a quarter of its horizontal motion: friction.
constexpr float kWallFriction = 0.75f;
// The root's probes reach a quarter of its bone radius, and a wall counts within two
// probe lengths of the root.
constexpr float kProbeScale = 0.25f;
constexpr float kMinDirection = 0.00001f;
// A rigid body this big also meets the root as one sphere about its centre.
constexpr float kBigBodyRadius = 30.0f;

core::vec3_t Interpolated(const MassPoint& point, float t) {
  core::vec3_t now;
  point.position.Scaled(now, t);
  core::vec3_t before;
  point.previous.Scaled(before, 1.0f - t);
  core::vec3_t out;
  now.Add(out, before);
  return out;
}

// The box around points grown by margin on every side.
struct Box {
  core::vec3_t low;
  core::vec3_t high;
};
Box BoxAround(std::initializer_list<const core::vec3_t*> corners, float margin) {
  Box box{**corners.begin(), **corners.begin()};
  for (const core::vec3_t* c : corners) {
    box.low = core::vec3_t(std::min(box.low.x, c->x), std::min(box.low.y, c->y), std::min(box.low.z, c->z));
    box.high = core::vec3_t(std::max(box.high.x, c->x), std::max(box.high.y, c->y), std::max(box.high.z, c->z));
  }
  box.low = core::vec3_t(box.low.x - margin, box.low.y - margin, box.low.z - margin);
  box.high = core::vec3_t(box.high.x + margin, box.high.y + margin, box.high.z + margin);
  return box;
}
bool IsApart(const Box& box, const core::vec3_t* corner) {
  for (int axis = 0; axis < 3; ++axis) {
    const float a = (&corner[0].x)[axis], b = (&corner[1].x)[axis], c = (&corner[2].x)[axis];
    if (std::max(a, std::max(b, c)) < (&box.low.x)[axis] || std::min(a, std::min(b, c)) > (&box.high.x)[axis]) {
      return true;
    }
  }
  return false;
}

core::vec3_t Translation(const core::Matrix4x4& m) { return core::vec3_t(m.m[12], m.m[13], m.m[14]); }

// (d.x, d.y, 0) normalised, and its length before.
core::vec3_t Horizontal(const core::vec3_t& d, float& length) {
  core::vec3_t v(d.x, d.y, 0.0f);
  length = v.Len();
  v.normalize();
  return v;
}

}  // namespace

RagdollBody::RagdollBody(int pointCapacity, int constraintCapacity)
    : points(static_cast<size_t>(std::max(pointCapacity, 0))),
      constraints(static_cast<size_t>(std::max(constraintCapacity, 0))),
      cache(std::make_unique<CollisionCache>()) {
  // A cache never built counts -1 and is built at the ragdoll's first step, wherever it
  // stands: with count 0 and its centre at the origin, a ragdoll that came to life within
  // 300 of the origin after the forced first step of a load never saw the level.
  cache->triangleCount = -1;
}

RagdollBody::~RagdollBody() = default;

std::unique_ptr<RagdollBody> RagdollBody::Clone() const {
  auto copy = std::make_unique<RagdollBody>(pointCount + 10, constraintCount + 10);
  std::copy_n(points.begin(), pointCount, copy->points.begin());
  std::copy_n(constraints.begin(), constraintCount, copy->constraints.begin());
  for (int k = 0; k < pointCount; ++k) copy->points[static_cast<size_t>(k)].bone = nullptr;
  copy->pointCount = pointCount;
  copy->constraintCount = constraintCount;
  copy->followsEveryFrame = followsEveryFrame;
  return copy;
}

int RagdollBody::FindPoint(int boneIndex) const {
  for (int k = 0; k < pointCount; ++k) {
    if (points[static_cast<size_t>(k)].boneIndex == boneIndex) return k;
  }
  return -1;
}

scene::Bone* RagdollBody::PointBone(int k) const {
  if (!owner || !IsPoint(k)) return nullptr;
  return owner->FindBone(points[static_cast<size_t>(k)].boneIndex);
}

int RagdollBody::PointOf(const scene::Bone& bone) {
  const int found = FindPoint(bone.id);
  if (found >= 0) return found;
  if (pointCount >= PointCapacity()) return -1;
  MassPoint& point = points[static_cast<size_t>(pointCount)];
  point.Init(Translation(bone.world), 1.0f);
  point.bone = const_cast<scene::Bone*>(&bone);
  point.boneIndex = bone.id;
  return pointCount++;
}

int RagdollBody::AddBoneConstraint(const scene::Bone& a, const scene::Bone& b, float capsuleRadius) {
  if (constraintCount >= ConstraintCapacity()) return -1;
  const bool hasRoom = pointCount + (FindPoint(a.id) < 0) + (FindPoint(b.id) < 0 && a.id != b.id) <= PointCapacity();
  if (!hasRoom) return -1;
  const int i = PointOf(a);
  const int j = PointOf(b);
  VerletConstraint& c = constraints[static_cast<size_t>(constraintCount)];
  c = VerletConstraint(i, j, points.data(), 0);
  c.radius = capsuleRadius;
  return constraintCount++;
}

int RagdollBody::AddSupportConstraints(int boneIndex, float distance) {
  if (!owner || !owner->IsBoneIndex(boneIndex)) return -1;
  const scene::Bone& target = owner->bones[static_cast<size_t>(boneIndex)];
  int last = -1;
  for (int v = 0; v < owner->BoneCount(); ++v) {
    bool isParent = false;
    for (const scene::Bone& other : owner->bones) isParent = isParent || other.parentIndex == v;
    if (isParent) continue;
    const int c = AddBoneConstraint(owner->bones[static_cast<size_t>(v)], target, distance);
    if (c < 0) return -1;
    VerletConstraint& range = constraints[static_cast<size_t>(c)];
    range.minLength = distance;
    range.maxLength = kSupportMaxLength;
    range.type = kConstraintRange;
    last = c;
  }
  return last;
}

void RagdollBody::BindToBones(scene::POSITION_NODE* newOwner) {
  owner = newOwner;
  if (!owner) return;
  for (int k = 0; k < pointCount; ++k) {
    MassPoint& point = points[static_cast<size_t>(k)];
    scene::Bone* bone = owner->FindBone(point.boneIndex);
    point.bone = bone;
    if (!bone) continue;
    owner->UpdateBoneMatrix(point.boneIndex);
    const core::vec3_t old = point.position;
    point.position = Translation(bone->world);
    core::vec3_t sum;
    old.Add(sum, point.position);
    sum.Scaled(point.previous, 0.5f);
    core::vec3_t motion;
    point.position.Sub(motion, point.previous);
    point.speed = motion.Len();
  }
}

void RagdollBody::RefreshRoot() {
  const scene::Bone* root = PointBone(0);
  if (!root) return;
  if (radius == 0.0f) radius = root->radius;
  centre = root->position;
}

bool RagdollBody::Step() {
  RefreshRoot();
  if (isAsleep || !isSimulating || !owner) return false;
  for (int k = 0; k < pointCount; ++k) {
    MassPoint& point = points[static_cast<size_t>(k)];
    point.acceleration.z = kRagdollGravity;
    VerletStep(point);
  }
  return true;
}

void RagdollBody::SatisfyOnce() {
  for (int c = 0; c < constraintCount; ++c) SatisfyConstraint(constraints[static_cast<size_t>(c)], points.data());
}

void RagdollBody::SatisfyConstraints() {
  RefreshRoot();
  SatisfyOnce();
  SatisfyOnce();
}

void RagdollBody::SleepTest() {
  float fastest = 0.0f;
  for (int k = 0; k < pointCount; ++k) {
    const MassPoint& point = points[static_cast<size_t>(k)];
    if (!point.ragdollFlags[kFlagDummy]) fastest = std::max(fastest, point.speed);
  }
  if (fastest >= kRagdollSlowSpeed) {
    restCounter = 0;
    isAsleep = 0;
    return;
  }
  if (restCounter < kRagdollRestTests) {
    ++restCounter;
    isAsleep = 0;
    return;
  }
  for (int k = 0; k < pointCount; ++k) points[static_cast<size_t>(k)].previous = points[static_cast<size_t>(k)].position;
  isAsleep = 1;
}

void RagdollBody::CollideWorld() {
  if (pointCount == 0) return;
  const int triangleCount = std::min(cache->triangleCount, kMaxCachedTriangles);
  int lowest = 0;
  int highest = 0;
  for (int k = 1; k < pointCount; ++k) {
    const float z = points[static_cast<size_t>(k)].position.z;
    if (z < points[static_cast<size_t>(lowest)].position.z) lowest = k;
    if (z > points[static_cast<size_t>(highest)].position.z) highest = k;
  }
  const core::vec3_t low = points[static_cast<size_t>(lowest)].position;
  const core::vec3_t high = points[static_cast<size_t>(highest)].position;
  for (int t = 0; t < triangleCount; ++t) {
    const core::vec3_t& n = cache->normals[t];
    if (n.z > kFloorNormalZ) continue;
    const core::vec3_t* corner = cache->triangles[t];
    core::vec3_t crossing;
    if (!IntersectSegmentTriangle(corner[0], corner[2], corner[1], n, low, high, crossing)) continue;
    const float lift = (crossing.z - low.z) * kFloorLift;
    for (int k = 0; k < pointCount; ++k) {
      points[static_cast<size_t>(k)].position.z += lift;
      points[static_cast<size_t>(k)].previous.z += lift;
    }
    break;
  }
  for (int c = 0; c < constraintCount; ++c) {
    const VerletConstraint& segment = constraints[static_cast<size_t>(c)];
    if (segment.type != kConstraintStick) continue;
    MassPoint& p = points[static_cast<size_t>(segment.i)];
    MassPoint& q = points[static_cast<size_t>(segment.j)];
    const float r = segment.radius;
    // Every test below needs the triangle within r of a point or crossed by one of the
    // segments: a triangle outside the box of the four ends, grown by r, is passed over
    // unchanged (the extra unit keeps rounding on the safe side). The box follows the
    // points when a touch moves them.
    const float margin = std::max(r, 0.0f) + 1.0f;
    Box reach = BoxAround({&p.position, &q.position, &p.previous, &q.previous}, margin);
    for (int t = 0; t < triangleCount; ++t) {
      const core::vec3_t& n = cache->normals[t];
      const core::vec3_t* corner = cache->triangles[t];
      if (IsApart(reach, corner)) continue;
      const core::vec3_t &a = corner[0], &b = corner[1], &cc = corner[2];
      core::vec3_t crossing;
      const bool isTouched = SphereTouchesTriangle(a, cc, b, n, p.position, r) ||
                             SphereTouchesTriangle(a, cc, b, n, q.position, r) ||
                             IntersectSegmentTriangle(a, cc, b, n, p.position, q.position, crossing) ||
                             IntersectSegmentTriangle(a, cc, b, n, p.position, p.previous, crossing) ||
                             IntersectSegmentTriangle(a, cc, b, n, q.position, q.previous, crossing);
      if (!isTouched) continue;
      for (MassPoint* point : {&p, &q}) {
        core::vec3_t fromCorner;
        point->position.Sub(fromCorner, a);
        const float depth = Dot(fromCorner, n) + r;
        core::vec3_t out;
        n.Scaled(out, depth);
        point->position.SubAssign(out);
        point->position.x += (point->previous.x - point->position.x) * kWallFriction;
        point->position.y += (point->previous.y - point->position.y) * kWallFriction;
      }
      reach = BoxAround({&p.position, &q.position, &p.previous, &q.previous}, margin);
    }
  }
}

bool RagdollBody::KeepRootOutOfWalls() {
  if (pointCount == 0 || points[0].isFixed) return false;
  scene::Bone* root = PointBone(0);
  if (!root) return false;
  core::vec3_t mean;
  for (int k = 0; k < pointCount; ++k) mean.AddAssign(points[static_cast<size_t>(k)].position);
  mean.Div(centre, static_cast<float>(pointCount));
  const float s = root->radius * kProbeScale;
  const core::vec3_t probes[4] = {{centre.x - s, centre.y, centre.z},
                                  {centre.x, centre.y - s, centre.z},
                                  {centre.x + s, centre.y, centre.z},
                                  {centre.x, centre.y + s, centre.z}};
  const int triangleCount = std::min(cache->triangleCount, kMaxCachedTriangles);
  for (int t = 0; t < triangleCount; ++t) {
    const core::vec3_t& n = cache->normals[t];
    const core::vec3_t* corner = cache->triangles[t];
    if (!PointOnPlane(corner[0], n, root->position, 2.0f * s)) continue;
    for (int k = 0; k < 4; ++k) {
      core::vec3_t between;
      probes[k].Add(between, probes[(k + 1) % 4]);
      between.ScaleAssign(0.5f);
      for (const core::vec3_t& end : {probes[k], between}) {
        core::vec3_t crossing;
        if (!IntersectSegmentTriangle(corner[0], corner[2], corner[1], n, centre, end, crossing)) continue;
        float unused = 0.0f;
        const core::vec3_t v = Horizontal(n, unused);
        core::vec3_t depth;
        end.Sub(depth, crossing);
        core::vec3_t push;
        v.Scaled(push, depth.Len());
        points[0].position.SubAssign(push);
        root->position = points[0].position;
        return true;
      }
    }
  }
  return false;
}

void RagdollBody::PushPlayer(PlayerBody& player, bool isNoClip) {
  if (isSimulating || pointCount == 0) return;
  scene::Bone* root = PointBone(0);
  if (!root) return;
  const int r = player.radius;
  core::vec3_t feet = player.point.position;
  feet.z += static_cast<float>(r);
  core::vec3_t d;
  root->position.Sub(d, feet);
  // 2r is a whole number before the bone's radius joins it.
  if (d.Len() >= static_cast<float>(2 * r) + root->radius) return;
  float h = 0.0f;
  const core::vec3_t v = Horizontal(d, h);
  if (h < (root->radius * 0.5f + static_cast<float>(r)) * 0.5f) {
    if (!points[0].isFixed) {
      core::vec3_t rootMove;
      v.Scaled(rootMove, points[0].speed);
      root->position.AddAssign(rootMove);
      points[0].position.AddAssign(rootMove);
    }
    core::vec3_t playerMove;
    v.Scaled(playerMove, player.point.speed);
    player.point.position.SubAssign(playerMove);
  }
  player.CollideWorld(isNoClip);
}

void RagdollBody::PushBody(RigidBody& body) {
  if (isSimulating || pointCount == 0) return;
  scene::Bone* root = PointBone(0);
  if (!root) return;
  MassPoint& rootPoint = points[0];
  const float bodyRadius = body.BoneRadius();
  core::vec3_t apart;
  body.centre.Sub(apart, rootPoint.position);
  if (apart.Len() > root->radius + bodyRadius) return;
  const float w0 = rootPoint.inverseMass;
  bool hasContact = false;
  auto record = [&] {
    body.isAsleep = 0;
    body.restCounter = 0;
    body.isHit = 1;
    body.hitTriangle = -1;
    body.objectHit = owner ? owner->Handle() : 0;
    hasContact = true;
  };
  // The root, unless fixed, moves by v x f x w0 together with its bone.
  auto moveRoot = [&](const core::vec3_t& v, float f) {
    if (rootPoint.isFixed) return;
    core::vec3_t move;
    v.Scaled(move, f * w0);
    root->position.AddAssign(move);
    rootPoint.position.AddAssign(move);
  };
  for (MassPoint& p : body.points) {
    core::vec3_t d;
    root->position.Sub(d, p.position);
    float unused = 0.0f;
    const core::vec3_t v = Horizontal(d, unused);
    const float distance = d.Len();
    if (distance > radius) continue;
    const float f = (radius - distance) / (w0 + p.inverseMass);
    core::vec3_t move;
    v.Scaled(move, f * p.inverseMass);
    p.position.SubAssign(move);
    moveRoot(v, f);
    record();
  }
  // A big body also meets the root as one sphere about its centre, so a root between
  // its points is still pushed out; every point gives way by its own weight.
  if (bodyRadius > kBigBodyRadius && !body.points.empty()) {
    core::vec3_t d;
    root->position.Sub(d, body.centre);
    float unused = 0.0f;
    const core::vec3_t v = Horizontal(d, unused);
    const float reach = radius + bodyRadius;
    const float distance = d.Len();
    if (distance <= reach) {
      const float f = (reach - distance) / (body.points[0].inverseMass + w0);
      for (MassPoint& p : body.points) {
        core::vec3_t move;
        v.Scaled(move, f * p.inverseMass);
        p.position.SubAssign(move);
      }
      moveRoot(v, f);
      record();
    }
  }
  if (!hasContact) return;
  body.SatisfyConstraints();
  body.CollideWorld();
  KeepRootOutOfWalls();
}

void RagdollBody::PoseBone(int boneIndex, scene::POSITION_NODE& node, float t) {
  scene::Bone* bone = node.FindBone(boneIndex);
  if (!bone) return;
  const int self = FindPoint(boneIndex);
  const core::vec3_t p = self >= 0 ? Interpolated(points[static_cast<size_t>(self)], t) : core::vec3_t();
  core::vec3_t x;
  bool hasSegment = false;
  for (int c = 0; c < constraintCount; ++c) {
    const VerletConstraint& segment = constraints[static_cast<size_t>(c)];
    if (segment.type != kConstraintStick || points[static_cast<size_t>(segment.i)].boneIndex != boneIndex) continue;
    hasSegment = true;
    core::vec3_t direction;
    Interpolated(points[static_cast<size_t>(segment.j)], t).Sub(direction, Interpolated(points[static_cast<size_t>(segment.i)], t));
    if (direction.Len() < kMinDirection) continue;
    direction.normalize();
    x.AddAssign(direction);
  }
  if (!hasSegment) return;
  x.normalize();
  const core::vec3_t y0(bone->world.m[4], bone->world.m[5], bone->world.m[6]);
  const core::vec3_t z0(bone->world.m[8], bone->world.m[9], bone->world.m[10]);
  auto axis = [&](const ConstraintAxis& group) {
    core::vec3_t a;
    if (IsPoint(group.a) && IsPoint(group.b)) {
      Interpolated(points[static_cast<size_t>(group.a)], t).Sub(a, Interpolated(points[static_cast<size_t>(group.b)], t));
    }
    return a;
  };
  const ConstraintAxis* groups = boneIndex < constraintCount ? constraints[static_cast<size_t>(boneIndex)].axes : nullptr;
  if (groups && groups[2].isUsed) x = axis(groups[2]);
  core::vec3_t y;
  z0.Cross(y, x);
  core::vec3_t z;
  x.Cross(z, y0);
  if (groups && groups[0].isUsed) {
    x.Cross(z, axis(groups[0]));
    z.Cross(y, x);
  }
  if (groups && groups[1].isUsed) {
    axis(groups[1]).Cross(y, x);
    x.Cross(z, y);
  }
  x.normalize();
  y.normalize();
  z.normalize();
  core::Matrix4x4 w;
  w.Identity();
  const core::vec3_t columns[4] = {x, y, z, p};
  for (int col = 0; col < 4; ++col) {
    w.m[4 * col] = columns[col].x;
    w.m[4 * col + 1] = columns[col].y;
    w.m[4 * col + 2] = columns[col].z;
  }
  core::Matrix4x4 local = w;
  if (node.IsBoneIndex(bone->parentIndex) && bone->parentIndex != boneIndex) {
    node.UpdateBoneMatrix(bone->parentIndex);
    core::Matrix4x4 inverse;
    node.bones[static_cast<size_t>(bone->parentIndex)].world.InverseRigid(inverse);
    inverse.Multiply(w, local);
  }
  const uint8_t* flags = self >= 0 ? points[static_cast<size_t>(self)].ragdollFlags : nullptr;
  if (flags && flags[kFlagDummy]) return;
  bone->position = Translation(local);
  if (flags && flags[kFlagKeepRotation]) return;
  // The axes above are each normal to X but not always to each other, so the matrix
  // may shear and its quaternion come out longer or shorter than 1: a bone turned by
  // such a quaternion is scaled, and its children (placed through the inverse of a
  // rigid matrix) land away from their points. The nearest rotation is kept.
  bone->rotation.FromMatrix(local);
  bone->rotation.Normalize();
}

void RagdollBody::PoseBones(scene::POSITION_NODE* node, float t) {
  if (!node || !isSimulating) return;
  owner = node;
  for (int k = 0; k < pointCount; ++k) {
    MassPoint& point = points[static_cast<size_t>(k)];
    point.bone = node->FindBone(point.boneIndex);
  }
  for (int b = 0; b < node->BoneCount(); ++b) PoseBone(b, *node, t);
}

void RagdollBody::BuildCollisionCache() {
  physics::BuildCollisionCache(*cache, CacheBuilder::Ragdoll, centre, radius + kRagdollCacheSphere, nullptr, radius);
}

}  // namespace physics
