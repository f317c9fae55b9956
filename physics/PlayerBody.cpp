// The player's body: vertical motion and the collision with its cached triangles.
//
// The collision is a set of segment tests against each nearby triangle, not a swept
// volume: four vertical columns from the head down to the feet find floors (the body is
// lifted out by the depth it sank) and ceilings; an octagon of segments around the eye,
// or else around the head, finds walls and takes back the part of this step's motion
// that went into them, so the body slides along. A ring 1.3 times as wide finds ladders
// before the body touches them. Fast motion (a fall, or more than 50 a step) is tested
// once more along the path itself, so the body cannot pass through a thin floor. At the
// end the body may not have moved farther than it tried, nor backwards.
//
// Segment tests take the corners as (a, c, b): the cached normal points into the solid,
// the reverse of the triangle's own winding.
#include "physics/PlayerBody.h"

#include <cmath>

#include "core/Geometry.h"
#include "scene/Bone.h"

namespace physics {

namespace {

// 1/1.7: the diagonal ring points sit at about 0.83 of the radius, an octagon inside it.
constexpr float kRingDiagonal = 0.58823526f;
constexpr float kLadderRingScale = 1.3f;
constexpr float kEyeSphereRadius = 200.0f;  // triangles farther from the eye are passed over
constexpr float kFloorNormalZ = -0.5f;      // normals pointing down this much are floors
constexpr float kFastSpeed = 50.0f;
constexpr int kRingPoints = 8;
constexpr int kColumns = 4;

core::vec3_t Above(const core::vec3_t& p, float height) { return core::vec3_t(p.x, p.y, p.z + height); }

float Distance(const core::vec3_t& a, const core::vec3_t& b) {
  core::vec3_t d;
  a.Sub(d, b);
  return d.Len();
}

// (p - a) . n <= 0: p lies on the open side of the triangle's plane, or on it.
bool IsOnOpenSide(const core::vec3_t& p, const core::vec3_t& a, const core::vec3_t& n) {
  core::vec3_t fromA;
  p.Sub(fromA, a);
  return Dot(fromA, n) <= 0.0f;
}

// The landing speed a floor contact reports for a step of dz.
int LandingSpeed(const core::vec3_t& n, float dz) {
  return n.z < kFloorNormalZ && dz < -kFallSpeed ? static_cast<int>(dz) : 0;
}

}  // namespace

struct PlayerBody::Ring {
  // The eight offsets of a body of radius r (q = r / 3 in whole numbers), scaled.
  Ring(int bodyRadius, float scale) {
    const float q = static_cast<float>(bodyRadius / 3);
    const float gq = kRingDiagonal * q;
    const core::vec3_t base[kRingPoints] = {{-q, 0, 0}, {-gq, -gq, 0}, {0, -q, 0}, {gq, -gq, 0},
                                            {q, 0, 0},  {gq, gq, 0},   {0, q, 0},  {-gq, gq, 0}};
    for (int i = 0; i < kRingPoints; ++i) base[i].Scaled(offsets[i], scale);
  }
  core::vec3_t offsets[kRingPoints];
};

struct PlayerBody::BodyShape {
  explicit BodyShape(int bodyRadius) : ring(bodyRadius, 1.0f), ladderRing(bodyRadius, kLadderRingScale) {
    const float half = static_cast<float>(bodyRadius / 3) / 2.0f;
    columns[0] = core::vec3_t(-half, 0, 0);
    columns[1] = core::vec3_t(0, -half, 0);
    columns[2] = core::vec3_t(half, 0, 0);
    columns[3] = core::vec3_t(0, half, 0);
  }
  Ring ring;
  Ring ladderRing;
  core::vec3_t columns[kColumns];
};

struct PlayerBody::CachedTriangle {
  CachedTriangle(const CollisionCache& cache, int t)
      : a(cache.triangles[t][0]), b(cache.triangles[t][2]), c(cache.triangles[t][1]), n(cache.normals[t]) {}

  bool Crosses(const core::vec3_t& p0, const core::vec3_t& p1, core::vec3_t& x) const {
    return IntersectSegmentTriangle(a, b, c, n, p0, p1, x);
  }
  // Whether segment i of the ring around centre crosses.
  bool RingCrosses(const Ring& ring, const core::vec3_t& centre, int i) const {
    core::vec3_t from;
    centre.Add(from, ring.offsets[i]);
    core::vec3_t to;
    centre.Add(to, ring.offsets[(i + 1) % kRingPoints]);
    core::vec3_t x;
    return Crosses(from, to, x);
  }

  const core::vec3_t& a;
  const core::vec3_t& b;  // the cache's third corner
  const core::vec3_t& c;  // the cache's second corner
  const core::vec3_t& n;
};

void PlayerBody::Init(scene::Bone* bones, float bodyRadius) {
  walkAcceleration = drawnPosition = startPosition = eyePoint = cacheCentre = core::vec3_t();
  cache.Clear();
  const core::Matrix4x4& world = bones[0].world;
  point.Init(core::vec3_t(world.m[12], world.m[13], world.m[14]), 1.0f);
  point.bone = bones;
  radius = static_cast<int>(bodyRadius);
  isJumpRequested = 0;
  landingSpeed = 0;
  isOnLadder = 0;
}

float PlayerBody::HeightDivisor(bool isLadderCounted) const {
  return isCrouching && !(isLadderCounted && isOnLadder) ? 2.0f : 1.0f;
}

void PlayerBody::VerticalMotion(bool isNoClip) {
  core::vec3_t& acceleration = point.acceleration;
  if (!isNoClip) {
    if (!isOnLadder) {
      if (isJumpRequested) {
        acceleration.z = kJumpAcceleration;
        point.previous.z = point.position.z;  // a jump drops the vertical velocity
      } else {
        acceleration.z -= kGravity;
      }
    } else {
      if (isJumpRequested) acceleration.z = kLadderClimbAcceleration;
      if (isCrouching) acceleration.z = kLadderDescentAcceleration;
      point.previous.z = point.position.z;  // no vertical velocity carries over on a ladder
    }
  }
  acceleration.x += walkAcceleration.x;
  acceleration.y += walkAcceleration.y;
  VerletStep(point);
  acceleration = core::vec3_t();
  eyePoint = Above(point.position, kEyeHeight);
  isOnGround = 0;
  isOnLadder = 0;
}

void PlayerBody::Interpolate(float factor) {
  const core::vec3_t& p = point.position;
  const core::vec3_t& q = point.previous;
  const float keep = 1.0f - factor;
  drawnPosition = core::vec3_t(q.x * keep + p.x * factor, q.y * keep + p.y * factor, q.z * keep + p.z * factor);
}

bool PlayerBody::CollideTriangles(int& contacts, const core::vec3_t& u, float speed) {
  const core::vec3_t& p = point.position;
  const BodyShape shape(radius);
  for (int t = 0; t < cache.triangleCount; ++t) {
    const CachedTriangle tri(cache, t);
    const float k = HeightDivisor(true);
    const core::vec3_t head = Above(p, kHeadHeight / k);
    eyePoint = Above(p, kEyeHeight / k);
    if (!IsOnOpenSide(eyePoint, tri.a, tri.n) && !IsOnOpenSide(head, tri.a, tri.n)) continue;
    if (!SphereTouchesTriangle(tri.a, tri.b, tri.c, tri.n, eyePoint, kEyeSphereRadius)) continue;
    if (ladderFlags[t]) TouchLadder(tri, shape.ladderRing);
    if (!CollideColumns(tri, shape, head, contacts)) return false;
    // Walls: the part of this step's motion along the wall's horizontal normal goes.
    const core::vec3_t& h = cache.horizontalNormals[t];
    core::vec3_t wallPush;
    h.Scaled(wallPush, std::fabs(Dot(u, h)) * speed);
    SlideAlongWall(tri, shape.ring, head, wallPush, contacts);
  }
  return true;
}

void PlayerBody::TouchLadder(const CachedTriangle& tri, const Ring& ladderRing) {
  for (const core::vec3_t& centre : {eyePoint, point.position}) {
    for (int i = 0; i < kRingPoints; ++i) {
      if (!tri.RingCrosses(ladderRing, centre, i)) continue;
      isOnLadder = 1;
      isOnGround = 1;
    }
  }
}

bool PlayerBody::CollideColumns(const CachedTriangle& tri, const BodyShape& shape, const core::vec3_t& head,
                                int& contacts) {
  core::vec3_t& p = point.position;
  const bool isFloor = tri.n.z < kFloorNormalZ;
  for (const core::vec3_t& o : shape.columns) {
    core::vec3_t top;
    head.Add(top, o);
    core::vec3_t foot;
    p.Add(foot, o);
    core::vec3_t x;
    if (!tri.Crosses(top, foot, x)) continue;
    const float fromTop = Distance(top, x);
    const float fromFoot = Distance(foot, x);
    // The body cannot stand up under a low ceiling: it crouches and starts again.
    if (fromTop < fromFoot && !isCrouching && wasCrouching) {
      isCrouching = 1;
      return false;
    }
    landingSpeed = LandingSpeed(tri.n, p.z - point.previous.z);
    const float depth = fromTop < fromFoot ? fromTop : fromFoot;
    const core::vec3_t direction = isFloor ? core::vec3_t(0, 0, -1) : tri.n;
    core::vec3_t push;
    direction.Scaled(push, depth);
    p.SubAssign(push);
    ++contacts;
    if (isFloor) {
      isOnGround = 1;
      isAirborne = 0;
    }
  }
  return true;
}

void PlayerBody::SlideAlongWall(const CachedTriangle& tri, const Ring& ring, core::vec3_t head,
                                const core::vec3_t& wallPush, int& contacts) {
  core::vec3_t& p = point.position;
  const float k = HeightDivisor(false);
  bool hasEyeContact = false;
  for (int i = 0; i < kRingPoints; ++i) {
    if (!tri.RingCrosses(ring, eyePoint, i)) continue;
    p.SubAssign(wallPush);
    eyePoint = Above(p, kEyeHeight / k);
    ++contacts;
    hasEyeContact = true;
  }
  if (hasEyeContact) return;
  for (int i = 0; i < kRingPoints; ++i) {
    if (!tri.RingCrosses(ring, head, i)) continue;
    p.SubAssign(wallPush);
    head = Above(p, kHeadHeight / k);
    ++contacts;
  }
}

void PlayerBody::CollideFastMotion(int& contacts) {
  core::vec3_t& p = point.position;
  const core::vec3_t& previous = point.previous;
  for (int t = 0; t < cache.triangleCount; ++t) {
    const CachedTriangle tri(cache, t);
    if (!IsOnOpenSide(previous, tri.a, tri.n)) continue;
    const core::vec3_t head = Above(p, kHeadHeight / HeightDivisor(false));
    core::vec3_t x;
    if (p.z < previous.z && tri.Crosses(previous, p, x)) {
      landingSpeed = LandingSpeed(tri.n, p.z - previous.z);
      core::vec3_t push;
      tri.n.Scaled(push, Distance(p, x));
      p.SubAssign(push);
      ++contacts;
    }
    if (!(p.z < previous.z)) {
      core::vec3_t motion;
      p.Sub(motion, previous);
      core::vec3_t ahead;
      head.Add(ahead, motion);
      if (tri.Crosses(ahead, head, x)) {
        core::vec3_t push;
        tri.n.Scaled(push, Distance(head, x));
        p.SubAssign(push);
        ++contacts;
      }
    }
  }
}

void PlayerBody::CollideWorld(bool isNoClip) {
  if (isNoClip) return;
  core::vec3_t& p = point.position;
  core::vec3_t& previous = point.previous;
  int contacts = 0;
  float speed = 0.0f;
  do {
    core::vec3_t u;
    p.Sub(u, previous);
    speed = u.Len();
    u.normalize();
    point.speed = speed;
    startPosition = p;
    contacts = 0;
    if (CollideTriangles(contacts, u, speed)) break;
  } while (true);  // at most twice: a restart leaves the body crouching
  if ((!isOnGround && std::fabs(p.z - previous.z) > kFallSpeed) || speed > kFastSpeed) CollideFastMotion(contacts);

  core::vec3_t moved;
  p.Sub(moved, previous);
  core::vec3_t tried;
  startPosition.Sub(tried, previous);
  if (Dot(moved, tried) < 0.0f) {
    p = previous;  // no reversal
    moved = core::vec3_t();
  }
  const float triedLength = tried.Len();
  if (moved.Len() > triedLength) {
    // No speed-up: back onto the line from previous through P at the tried distance.
    moved.normalize();
    moved.ScaleAssign(triedLength);
    previous.Add(p, moved);
  }
  // Pushes up a slope or a step do not become an upward velocity.
  if (contacts > 0 && p.z > previous.z && !isJumpRequested) previous.z = p.z;
  wasCrouching = isCrouching;
}

}  // namespace physics
