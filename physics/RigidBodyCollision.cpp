// The three collision responses of rigid bodies: against the level triangles of the
// body's cache, against another body and against the player (see RigidBody.h). All of
// them move point positions and blend towards the previous ones; none stores velocity.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/Geometry.h"
#include "physics/PlayerBody.h"
#include "physics/RigidBody.h"

namespace physics {

namespace {

constexpr float kWorldBlend = 0.3f;
constexpr float kBodyBlend = 0.5f;
constexpr float kVerticalNormal = 0.999f;
constexpr float kStandingSlope = 0.85f;
// A body whose points weigh less than this (model mass above 4) pushes the player back
// at each contact.
constexpr float kPlayerPushInverseMass = 25.0f;
constexpr float kPlayerReach = 200.0f;

// a - b and a x s, as vec3_t's Sub and Scaled compute them, written out so that the
// inner loops below need no call per vector.

core::vec3_t Times(const core::vec3_t& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// The margins below stand far above the rounding of a crossing point (a few units in
// the last place of the largest coordinate involved) and of the inside test, so a box
// test never skips a crossing the full test would find.
constexpr float kBoundsMargin = 1.0f;
constexpr float kBoundsRelativeMargin = 0.001f;
// Twice the area under this share of the longest edge squared makes a sliver.
constexpr float kSliverShare = 0.01f;

float LargestMagnitude(const core::vec3_t& low, const core::vec3_t& high) {
  const float x = std::max(std::fabs(low.x), std::fabs(high.x));
  const float y = std::max(std::fabs(low.y), std::fabs(high.y));
  const float z = std::max(std::fabs(low.z), std::fabs(high.z));
  return std::max(x, std::max(y, z));
}

void Grow(TriangleBounds& box, float margin) {
  box.low.x -= margin;
  box.low.y -= margin;
  box.low.z -= margin;
  box.high.x += margin;
  box.high.y += margin;
  box.high.z += margin;
}

// The segment's box, grown by its share of the largest coordinate (the crossing point
// is rounded at that size).
TriangleBounds SegmentBounds(const core::vec3_t& p0, const core::vec3_t& p1) {
  TriangleBounds box{{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::min(p0.z, p1.z)},
                     {std::max(p0.x, p1.x), std::max(p0.y, p1.y), std::max(p0.z, p1.z)}};
  Grow(box, LargestMagnitude(box.low, box.high) * kBoundsRelativeMargin);
  return box;
}

float LengthSquared(const core::vec3_t& v) { return Dot(v, v); }

// A sliver (or a triangle with NaN corners) rounds its inside test badly: its box is
// the whole space, and every segment takes the full test.
TriangleBounds BoundsOfTriangle(const core::vec3_t& a, const core::vec3_t& b, const core::vec3_t& c) {
  const core::vec3_t ab = b.Minus(a);
  const core::vec3_t ac = c.Minus(a);
  core::vec3_t twiceArea;
  ab.Cross(twiceArea, ac);
  const float longest = std::max({LengthSquared(ab), LengthSquared(ac), LengthSquared(c.Minus(b))});
  if (!(twiceArea.Len() > kSliverShare * longest)) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    return {{-kInfinity, -kInfinity, -kInfinity}, {kInfinity, kInfinity, kInfinity}};
  }
  TriangleBounds box{{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z})},
                     {std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z})}};
  Grow(box, kBoundsMargin + LargestMagnitude(box.low, box.high) * kBoundsRelativeMargin);
  return box;
}

// Whether the boxes miss each other on some axis: the segment cannot cross the
// triangle. NaN compares false and is never apart.
bool AreApart(const TriangleBounds& segment, const TriangleBounds& triangle) {
  return segment.high.x < triangle.low.x || segment.low.x > triangle.high.x || segment.high.y < triangle.low.y ||
         segment.low.y > triangle.high.y || segment.high.z < triangle.low.z || segment.low.z > triangle.high.z;
}

// Whether p0 and p1 lie on one side of the plane through a along n, as the segment
// test decides first (0 counts as below): then the segment crosses nothing there. Its
// own formula in its own order, so the two agree bit for bit; inline, it spares the
// full test's call for most pairs whose boxes meet.
bool AreOnOneSide(const core::vec3_t& a, const core::vec3_t& n, const core::vec3_t& p0, const core::vec3_t& p1) {
  return (Dot(p0.Minus(a), n) > 0.0f) == (Dot(p1.Minus(a), n) > 0.0f);
}

core::vec3_t MeanPrevious(const std::vector<MassPoint>& points) {
  core::vec3_t sum;
  if (points.empty()) return sum;
  for (const MassPoint& point : points) sum.AddAssign(point.previous);
  sum.ScaleAssign(1.0f / static_cast<float>(points.size()));
  return sum;
}

}  // namespace

// Cached triangles are wound so that (c - a) x (b - a) points into the solid: the sphere
// and segment tests take their corners as (a, c, b). The body's own faces are wound the
// other way round (outward normals) and are passed as they stand.
void RigidBody::RecordWorldHit(int triangle, const core::vec3_t& normal, const core::vec3_t* point) {
  isHit = 1;
  if (point) hitPoint = *point;
  const int source = cache->sourceIndex[triangle];
  objectHit = source >= 0 && source < cache->sourceCount ? cache->sources[source] : 0;
  hitTriangle = cache->triangleId[triangle];
  hitNormal = normal;
}

void RigidBody::RecordBodyHit(const RigidBody& other) {
  isHit = 1;
  hitTriangle = -1;
  objectHit = other.owner;
  hitPoint = other.GetCentre();
}

void RigidBody::PushEdge(MassPoint& a, MassPoint& b, core::vec3_t normal, const core::vec3_t& reference,
                         const core::vec3_t& contact, float push, float blend) {
  const float length = a.position.Minus(b.position).Len();
  if (length == 0.0f) return;  // an edge of a body of zero size has no direction
  const float ratio = a.position.Minus(contact).Len() / length;
  const core::vec3_t edge = a.position.Minus(b.position);
  core::vec3_t across;
  core::vec3_t side;
  edge.Cross(across, normal);
  across.Cross(side, edge);
  if (Dot(side, reference) < 0.0f) side = Times(side, -1.0f);
  side.normalize();
  MassPoint& end = ratio <= 0.5f ? a : b;
  end.position.SubAssign(Times(side, push));
  BlendPoint(end, blend);
}

void RigidBody::RefreshLevelBounds(int count) {
  const size_t cornerCount = static_cast<size_t>(count) * 3;
  const core::vec3_t* const corners = &cache->triangles[0][0];
  if (level.corners.size() == cornerCount &&
      (cornerCount == 0 || std::memcmp(level.corners.data(), corners, cornerCount * sizeof(core::vec3_t)) == 0)) {
    return;
  }
  level.corners.assign(corners, corners + cornerCount);
  level.boxes.resize(static_cast<size_t>(count));
  for (int t = 0; t < count; ++t) {
    const core::vec3_t* tri = cache->triangles[t];
    level.boxes[static_cast<size_t>(t)] = BoundsOfTriangle(tri[0], tri[1], tri[2]);
  }
  level.near.reserve(static_cast<size_t>(count));
}

void RigidBody::SelectAllLevelTriangles(int count) {
  level.near.resize(static_cast<size_t>(count));
  for (int t = 0; t < count; ++t) level.near[static_cast<size_t>(t)] = t;
  level.isAll = true;
}

void RigidBody::SelectNearLevelTriangles(int count) {
  TriangleBounds reach{points.empty() ? core::vec3_t() : points[0].position,
                       points.empty() ? core::vec3_t() : points[0].position};
  for (const MassPoint& point : points) {
    for (const core::vec3_t* p : {&point.position, &point.previous}) {
      reach.low = {std::min(reach.low.x, p->x), std::min(reach.low.y, p->y), std::min(reach.low.z, p->z)};
      reach.high = {std::max(reach.high.x, p->x), std::max(reach.high.y, p->y), std::max(reach.high.z, p->z)};
    }
  }
  level.reach = reach;
  Grow(reach, LargestMagnitude(reach.low, reach.high) * kBoundsRelativeMargin);
  level.near.clear();
  for (int t = 0; t < count; ++t) {
    if (!AreApart(reach, level.boxes[static_cast<size_t>(t)])) level.near.push_back(t);
  }
  level.isAll = false;
}

void RigidBody::KeepWithinReach(const core::vec3_t& moved, int count) {
  const TriangleBounds& r = level.reach;
  const bool isWithin = moved.x >= r.low.x && moved.x <= r.high.x && moved.y >= r.low.y && moved.y <= r.high.y &&
                        moved.z >= r.low.z && moved.z <= r.high.z;
  if (!isWithin && !level.isAll) SelectAllLevelTriangles(count);
}

void RigidBody::CollideWorld() {
  const CollisionCache& triangles = *cache;
  const int count = std::max(triangles.triangleCount, 0);
  const core::vec3_t c = GetCentre();
  hitPoint = c;
  const float radius = BoneRadius();
  bool isTouching = false;
  // The sphere path has no boxes: its points meet every triangle.
  const bool hasBounds = !(radius < kSmallBodyRadius);

  if (!hasBounds) {
    for (int t = 0; t < count; ++t) {
      const core::vec3_t* tri = triangles.triangles[t];
      const core::vec3_t& n = triangles.normals[t];
      if (!SphereTouchesTriangle(tri[0], tri[2], tri[1], n, c, radius)) continue;
      const float depth = radius - std::fabs(Dot(c.Minus(tri[0]), n));
      for (MassPoint& point : points) {
        const float into = Dot(point.position.Minus(point.previous), n);
        point.position.SubAssign(Times(n, std::max(depth, into)));
        BlendPoint(point, kWorldBlend);
      }
      RecordWorldHit(t, Times(n, -1.0f), nullptr);
      isTouching = true;
    }
    if (isTouching) return;
    SelectAllLevelTriangles(count);
  } else {
    // Every segment below runs between positions and previous positions of the
    // points, so only the triangles whose boxes meet theirs can be crossed; a response
    // that moves a point out of that reach makes every triangle a candidate again.
    const core::vec3_t previousCentre = MeanPrevious(points);
    RefreshLevelBounds(count);
    SelectNearLevelTriangles(count);
    const TriangleBounds travel = SegmentBounds(c, previousCentre);
    for (const int t : level.near) {
      const core::vec3_t* tri = triangles.triangles[t];
      core::vec3_t crossing;
      if (AreApart(travel, level.boxes[static_cast<size_t>(t)]) ||
          !IntersectSegmentTriangle(tri[0], tri[2], tri[1], triangles.normals[t], c, previousCentre, crossing)) {
        continue;
      }
      // The whole body went through a thin wall in one step: back to where it was.
      for (MassPoint& point : points) point.position = point.previous;
      const core::vec3_t keptNormal = hitNormal;
      RecordWorldHit(t, keptNormal, nullptr);
      return;
    }
    for (const VerletConstraint& constraint : constraints) {
      if (!constraint.isEdge) continue;
      MassPoint& a = points[static_cast<size_t>(constraint.i)];
      MassPoint& b = points[static_cast<size_t>(constraint.j)];
      const float speed = (a.speed + b.speed) * 0.5f;
      int crossings = 0;
      int last = 0;
      core::vec3_t crossingSum;
      core::vec3_t normalSum;
      const TriangleBounds span = SegmentBounds(a.position, b.position);
      for (const int t : level.near) {
        const core::vec3_t* tri = triangles.triangles[t];
        const core::vec3_t& n = triangles.normals[t];
        core::vec3_t crossing;
        if (AreApart(span, level.boxes[static_cast<size_t>(t)]) || Dot(c.Minus(tri[0]), n) > 0.0f ||
            AreOnOneSide(tri[0], n, a.position, b.position) ||
            !IntersectSegmentTriangle(tri[0], tri[2], tri[1], n, a.position, b.position, crossing)) {
          continue;
        }
        ++crossings;
        last = t;
        crossingSum.AddAssign(crossing);
        normalSum.AddAssign(n);
        RecordWorldHit(t, Times(n, -1.0f), &crossing);
      }
      if (crossings == 0) continue;
      isTouching = true;
      normalSum.normalize();
      isHit = 1;
      const bool isLevel = normalSum.z <= -kVerticalNormal || normalSum.z >= kVerticalNormal;
      if (crossings == 1 || isLevel) {
        const core::vec3_t& corner = triangles.triangles[last][0];
        MassPoint& end = Dot(a.position.Minus(corner), normalSum) > 0.0f ? a : b;
        if (isLevel) {
          BlendPointXY(end, kWorldBlend);
          end.position.z = corner.z;
        } else {
          const float distance = Dot(end.position.Minus(corner), normalSum);
          end.position.SubAssign(Times(normalSum, distance));
          BlendPointXY(end, kWorldBlend);
        }
      } else {
        const core::vec3_t contact = Times(crossingSum, 1.0f / static_cast<float>(crossings));
        PushEdge(a, b, normalSum, contact.Minus(c), contact, speed, kWorldBlend);
      }
      KeepWithinReach(a.position, count);
      KeepWithinReach(b.position, count);
    }
    if (isTouching) return;
  }

  for (MassPoint& point : points) {
    TriangleBounds step = SegmentBounds(point.position, point.previous);
    // By position: a hit that selects every triangle goes on behind the one it met.
    for (size_t k = 0; k < level.near.size(); ++k) {
      const int t = level.near[k];
      if (hasBounds && AreApart(step, level.boxes[static_cast<size_t>(t)])) continue;
      const core::vec3_t* tri = triangles.triangles[t];
      const core::vec3_t& n = triangles.normals[t];
      core::vec3_t crossing;
      if (AreOnOneSide(tri[0], n, point.position, point.previous) ||
          !IntersectSegmentTriangle(tri[0], tri[2], tri[1], n, point.position, point.previous, crossing)) continue;
      const float into = Dot(point.position.Minus(point.previous), n);
      point.position.SubAssign(Times(n, into));
      BlendPoint(point, kWorldBlend);
      RecordWorldHit(t, Times(n, -1.0f), &crossing);
      step = SegmentBounds(point.position, point.previous);
      if (hasBounds && !level.isAll) {
        KeepWithinReach(point.position, count);
        if (level.isAll) k = static_cast<size_t>(t);
      }
    }
  }
}

void RigidBody::RefreshHull() const {
  assert(points.size() <= hull.positions.size() && faces.size() <= hull.normals.size());
  bool isSame = hull.isMade && hull.pointCount == points.size() && hull.faceCount == faces.size();
  for (size_t n = 0; isSame && n < points.size(); ++n) {
    isSame = std::memcmp(&hull.positions[n], &points[n].position, sizeof(core::vec3_t)) == 0;
  }
  if (isSame) return;
  for (size_t n = 0; n < points.size(); ++n) hull.positions[n] = points[n].position;
  for (size_t f = 0; f < faces.size(); ++f) hull.normals[f] = FaceNormal(static_cast<int>(f));
  hull.pointCount = points.size();
  hull.faceCount = faces.size();
  hull.isMade = true;
  hull.hasBounds = false;
}

void RigidBody::RefreshHullBounds() const {
  if (hull.hasBounds) return;
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  hull.bounds = {{kInfinity, kInfinity, kInfinity}, {-kInfinity, -kInfinity, -kInfinity}};
  for (size_t f = 0; f < faces.size(); ++f) {
    const TriangleBounds box = BoundsOfTriangle(points[static_cast<size_t>(faces[f].i)].position,
                                                points[static_cast<size_t>(faces[f].j)].position,
                                                points[static_cast<size_t>(faces[f].k)].position);
    hull.faceBounds[f] = box;
    hull.bounds.low = {std::min(hull.bounds.low.x, box.low.x), std::min(hull.bounds.low.y, box.low.y),
                       std::min(hull.bounds.low.z, box.low.z)};
    hull.bounds.high = {std::max(hull.bounds.high.x, box.high.x), std::max(hull.bounds.high.y, box.high.y),
                        std::max(hull.bounds.high.z, box.high.z)};
  }
  hull.hasBounds = true;
}

bool RigidBody::IsInsideHull(const core::vec3_t& point) const {
  for (size_t f = 0; f < faces.size(); ++f) {
    if (Dot(hull.normals[f], point.Minus(points[static_cast<size_t>(faces[f].i)].position)) > 0.0f) return false;
  }
  return true;
}

bool RigidBody::Contains(const core::vec3_t& point) const {
  RefreshHull();
  return IsInsideHull(point);
}

float RigidBody::RayToFace(int face, const core::vec3_t& origin, const core::vec3_t& direction) const {
  const core::vec3_t& normal = hull.normals[static_cast<size_t>(face)];
  core::vec3_t offset;
  origin.Sub(offset, points[static_cast<size_t>(faces[static_cast<size_t>(face)].i)].position);
  return -Dot(normal, offset) / Dot(normal, direction);
}

bool RigidBody::PushPoint(MassPoint& point, const core::vec3_t& otherCentre, float push, float blend,
                          bool respond) {
  RefreshHull();
  return PushPointFromHull(point, otherCentre, push, blend, respond);
}

bool RigidBody::PushPointFromHull(MassPoint& point, const core::vec3_t& otherCentre, float push, float blend,
                                  bool respond) {
  if (!IsInsideHull(point.position)) return false;
  if (!respond) return true;
  const core::vec3_t ray = point.position.Minus(otherCentre);
  int best = 0;
  float bestT = 0.0f;
  bool isFound = false;
  for (int f = 0; f < static_cast<int>(faces.size()); f += 2) {
    const float facing = Dot(ray, hull.normals[static_cast<size_t>(f)]);
    // A ray along the face's plane never meets it (and would divide by zero).
    if (facing > 0.0f || facing == 0.0f) continue;
    const float t = RayToFace(f, point.position, ray);
    if (t < 0.0f && (!isFound || t > bestT)) {
      best = f;
      bestT = t;
      isFound = true;
    }
  }
  const core::vec3_t inward = Times(hull.normals[static_cast<size_t>(best)], -push);
  const BodyFace& face = faces[static_cast<size_t>(best)];
  for (int index : {face.i, face.j, face.k}) {
    MassPoint& facePoint = points[static_cast<size_t>(index)];
    facePoint.position.AddAssign(inward);
    BlendPoint(facePoint, blend);
  }
  point.position.SubAssign(inward);
  BlendPoint(point, blend);
  return true;
}

bool RigidBody::CollideBody(RigidBody& other, bool nested) {
  if (other.centre.Minus(centre).Len() > BoneRadius() + other.BoneRadius()) return false;
  if (!nested) {
    // The nested call comes straight after, with no point moved: it finds both as they are.
    averageMotion = AverageMotion();
    other.averageMotion = other.AverageMotion();
  }
  const float push = (averageMotion + other.averageMotion) * 0.5f;
  const bool wasNestedContact = !nested && other.CollideBody(*this, true);

  // The nested call moved this body's points too: the normals are taken from here on.
  RefreshHull();
  RefreshHullBounds();
  int contactFace = -1;
  const core::vec3_t apart = other.centre.Minus(centre);
  core::vec3_t probeEnd;
  for (int f = 0; f < static_cast<int>(faces.size()); ++f) {
    const core::vec3_t& n = hull.normals[static_cast<size_t>(f)];
    if (Dot(apart, n) < 0.001f) continue;
    const BodyFace& face = faces[static_cast<size_t>(f)];
    other.centre.Sub(probeEnd, Times(n, 1000.0f));
    const core::vec3_t& corner = points[static_cast<size_t>(face.i)].position;
    core::vec3_t crossing;
    if (!AreApart(SegmentBounds(other.centre, probeEnd), hull.faceBounds[static_cast<size_t>(f)]) &&
        !AreOnOneSide(corner, n, other.centre, probeEnd) &&
        IntersectSegmentTriangle(corner, points[static_cast<size_t>(face.j)].position,
                                 points[static_cast<size_t>(face.k)].position, n, other.centre, probeEnd, crossing)) {
      contactFace = f;
    }
  }

  bool isContact = false;
  if (contactFace >= 0) {
    const MassPoint& first = points[static_cast<size_t>(faces[static_cast<size_t>(contactFace)].i)];
    const core::vec3_t inward = Times(hull.normals[static_cast<size_t>(contactFace)], -1.0f);
    for (MassPoint& point : other.points) {
      const float weights = point.inverseMass + first.inverseMass;
      if (weights <= 0.0f) continue;
      const float depth = 2.0f * Dot(point.position.Minus(first.position), inward) / weights;
      if (depth <= 0.0f) continue;
      point.position.SubAssign(Times(inward, depth * point.inverseMass));
      BlendPoint(point, kBodyBlend);
      isContact = true;
    }
  } else {
    for (MassPoint& point : other.points) {
      if (PushPointFromHull(point, other.centre, push, kBodyBlend, true)) {
        isContact = true;
        RefreshHull();  // the face it left by has moved
      }
    }
    if (!isContact) {
      // No point was pushed: the hull and its boxes stand as refreshed above, and only
      // the other body's edges move from here on.
      for (const VerletConstraint& constraint : other.constraints) {
        if (!constraint.isEdge) continue;
        MassPoint& a = other.points[static_cast<size_t>(constraint.i)];
        MassPoint& b = other.points[static_cast<size_t>(constraint.j)];
        int crossings = 0;
        core::vec3_t crossingSum;
        core::vec3_t normalSum;
        const TriangleBounds span = SegmentBounds(a.position, b.position);
        if (AreApart(span, hull.bounds)) continue;  // no crossing
        for (int f = 0; f < static_cast<int>(faces.size()); ++f) {
          const BodyFace& face = faces[static_cast<size_t>(f)];
          const core::vec3_t& n = hull.normals[static_cast<size_t>(f)];
          core::vec3_t crossing;
          const core::vec3_t& corner = points[static_cast<size_t>(face.i)].position;
          if (AreApart(span, hull.faceBounds[static_cast<size_t>(f)]) || AreOnOneSide(corner, n, a.position, b.position) ||
              !IntersectSegmentTriangle(corner, points[static_cast<size_t>(face.j)].position,
                                        points[static_cast<size_t>(face.k)].position, n, a.position, b.position,
                                        crossing)) {
            continue;
          }
          ++crossings;
          crossingSum.AddAssign(crossing);
          // Crossings through opposite faces must not cancel each other.
          const core::vec3_t summed = normalSum.Minus(n);
          if (summed.Len() > 0.5f) normalSum = summed;
        }
        if (crossings < 2) continue;
        const core::vec3_t contact = Times(crossingSum, 1.0f / static_cast<float>(crossings));
        PushEdge(a, b, normalSum, centre.Minus(contact), contact, push, kBodyBlend);
        isContact = true;
      }
    }
  }
  if (!isContact) return wasNestedContact;
  if (isAsleep && other.AverageMotion() > 1.0f) isAsleep = 0;
  if (other.isAsleep && AverageMotion() > 1.0f) other.isAsleep = 0;
  other.RecordBodyHit(*this);
  RecordBodyHit(other);
  return true;
}

void RigidBody::CollidePlayer(PlayerBody& player, uint32_t hero, bool isNoClip) {
  MassPoint& body = player.point;
  const float r = static_cast<float>(player.radius);
  const float radius = BoneRadius();
  if (centre.Minus(body.position).Len() > radius + kPlayerReach) return;
  core::vec3_t push;
  const auto touch = [&]() {
    isAsleep = 0;
    isHit = 1;
    hitTriangle = -1;
    hitPoint = centre;
  };
  // The part of from - head that pushes: all of it, or only its z when the player
  // stands on from. Zero length (from at the head itself): no direction, no contact.
  const auto reach = [&](const core::vec3_t& from, const core::vec3_t& head, core::vec3_t& d) {
    d = from.Minus(head);
    const float length = d.Len();
    if (length == 0.0f) return false;
    if ((head.z - from.z) / length > kStandingSlope) {
      d.x = 0.0f;
      d.y = 0.0f;
      player.isOnGround = 1;
    }
    return true;
  };
  const core::vec3_t head(body.position.x, body.position.y, body.position.z + r);
  for (MassPoint& point : points) {
    if (point.position.Minus(head).Len() >= 2.0f * r) continue;
    core::vec3_t d;
    if (!reach(point.position, head, d)) continue;
    const float length = d.Len();
    if (length >= r || length == 0.0f) continue;
    core::vec3_t direction = d;
    direction.normalize();
    push = Times(direction, (r - length) / (point.inverseMass + 1.0f));
    point.position.AddAssign(Times(push, point.inverseMass));
    if (push.z > 0.0f) push.z = 0.0f;
    if (point.inverseMass < kPlayerPushInverseMass) body.position.SubAssign(push);
    touch();
    objectHit = hero;
    player.CollideWorld(isNoClip);
  }
  core::vec3_t d;
  if (!points.empty() && centre.Minus(head).Len() < 2.0f * r + radius * 2.0f / 3.0f && reach(centre, head, d)) {
    const float length = d.Len();
    if (length < r && length > 0.0f) {
      const float firstWeight = points[0].inverseMass;
      core::vec3_t direction = d;
      direction.normalize();
      push = Times(direction, (r - length) / (firstWeight + 1.0f));
      for (MassPoint& point : points) point.position.AddAssign(Times(push, point.inverseMass));
      if (push.z > 0.0f) push.z = 0.0f;
      if (firstWeight < kPlayerPushInverseMass) body.position.SubAssign(push);
      touch();
      player.CollideWorld(isNoClip);
    }
  }
  body.position.SubAssign(push);
  if (push.z < 0.0f) body.previous.z = body.position.z;
}

}  // namespace physics
