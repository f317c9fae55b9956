// The three collision responses of rigid bodies: against the level triangles of the
// body's cache, against another body and against the player (see RigidBody.h). All of
// them move point positions and blend towards the previous ones; none stores velocity.
#include <algorithm>
#include <cmath>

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

core::vec3_t Minus(const core::vec3_t& a, const core::vec3_t& b) {
  core::vec3_t out;
  a.Sub(out, b);
  return out;
}

core::vec3_t Times(const core::vec3_t& a, float s) {
  core::vec3_t out;
  a.Scaled(out, s);
  return out;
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
  const float length = Minus(a.position, b.position).Len();
  if (length == 0.0f) return;  // an edge of a body of zero size has no direction
  const float ratio = Minus(a.position, contact).Len() / length;
  const core::vec3_t edge = Minus(a.position, b.position);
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

void RigidBody::CollideWorld() {
  const CollisionCache& triangles = *cache;
  const int count = std::max(triangles.triangleCount, 0);
  const core::vec3_t c = GetCentre();
  hitPoint = c;
  const float radius = BoneRadius();
  bool isTouching = false;

  if (radius < kSmallBodyRadius) {
    for (int t = 0; t < count; ++t) {
      const core::vec3_t* tri = triangles.triangles[t];
      const core::vec3_t& n = triangles.normals[t];
      if (!SphereTouchesTriangle(tri[0], tri[2], tri[1], n, c, radius)) continue;
      const float depth = radius - std::fabs(Dot(Minus(c, tri[0]), n));
      for (MassPoint& point : points) {
        const float into = Dot(Minus(point.position, point.previous), n);
        point.position.SubAssign(Times(n, std::max(depth, into)));
        BlendPoint(point, kWorldBlend);
      }
      RecordWorldHit(t, Times(n, -1.0f), nullptr);
      isTouching = true;
    }
    if (isTouching) return;
  } else {
    const core::vec3_t previousCentre = MeanPrevious(points);
    for (int t = 0; t < count; ++t) {
      const core::vec3_t* tri = triangles.triangles[t];
      core::vec3_t crossing;
      if (!IntersectSegmentTriangle(tri[0], tri[2], tri[1], triangles.normals[t], c, previousCentre, crossing)) {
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
      for (int t = 0; t < count; ++t) {
        const core::vec3_t* tri = triangles.triangles[t];
        const core::vec3_t& n = triangles.normals[t];
        core::vec3_t crossing;
        if (Dot(Minus(c, tri[0]), n) > 0.0f ||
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
        MassPoint& end = Dot(Minus(a.position, corner), normalSum) > 0.0f ? a : b;
        if (isLevel) {
          BlendPointXY(end, kWorldBlend);
          end.position.z = corner.z;
        } else {
          const float distance = Dot(Minus(end.position, corner), normalSum);
          end.position.SubAssign(Times(normalSum, distance));
          BlendPointXY(end, kWorldBlend);
        }
      } else {
        const core::vec3_t contact = Times(crossingSum, 1.0f / static_cast<float>(crossings));
        PushEdge(a, b, normalSum, Minus(contact, c), contact, speed, kWorldBlend);
      }
    }
    if (isTouching) return;
  }

  for (MassPoint& point : points) {
    for (int t = 0; t < count; ++t) {
      const core::vec3_t* tri = triangles.triangles[t];
      const core::vec3_t& n = triangles.normals[t];
      core::vec3_t crossing;
      if (!IntersectSegmentTriangle(tri[0], tri[2], tri[1], n, point.position, point.previous, crossing)) continue;
      const float into = Dot(Minus(point.position, point.previous), n);
      point.position.SubAssign(Times(n, into));
      BlendPoint(point, kWorldBlend);
      RecordWorldHit(t, Times(n, -1.0f), &crossing);
    }
  }
}

bool RigidBody::PushPoint(MassPoint& point, const core::vec3_t& otherCentre, float push, float blend,
                          bool respond) {
  if (!Contains(point.position)) return false;
  if (!respond) return true;
  const core::vec3_t ray = Minus(point.position, otherCentre);
  int best = 0;
  float bestT = 0.0f;
  bool isFound = false;
  for (int f = 0; f < static_cast<int>(faces.size()); f += 2) {
    const float facing = Dot(ray, FaceNormal(f));
    // A ray along the face's plane never meets it (and would divide by zero).
    if (facing > 0.0f || facing == 0.0f) continue;
    const float t = RayToFace(f, point.position, ray);
    if (t < 0.0f && (!isFound || t > bestT)) {
      best = f;
      bestT = t;
      isFound = true;
    }
  }
  const core::vec3_t normal = FaceNormal(best);
  const core::vec3_t inward = Times(normal, -push);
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

void RigidBody::CollideBody(RigidBody& other, bool nested) {
  if (Minus(other.centre, centre).Len() > BoneRadius() + other.BoneRadius()) return;
  averageMotion = AverageMotion();
  other.averageMotion = other.AverageMotion();
  const float push = (averageMotion + other.averageMotion) * 0.5f;
  if (!nested) other.CollideBody(*this, true);

  int contactFace = -1;
  const core::vec3_t apart = Minus(other.centre, centre);
  core::vec3_t probeEnd;
  for (int f = 0; f < static_cast<int>(faces.size()); ++f) {
    const core::vec3_t n = FaceNormal(f);
    if (Dot(apart, n) < 0.001f) continue;
    const BodyFace& face = faces[static_cast<size_t>(f)];
    other.centre.Sub(probeEnd, Times(n, 1000.0f));
    core::vec3_t crossing;
    if (IntersectSegmentTriangle(points[static_cast<size_t>(face.i)].position,
                                 points[static_cast<size_t>(face.j)].position,
                                 points[static_cast<size_t>(face.k)].position, n, other.centre, probeEnd, crossing)) {
      contactFace = f;
    }
  }

  bool isContact = false;
  if (contactFace >= 0) {
    const MassPoint& first = points[static_cast<size_t>(faces[static_cast<size_t>(contactFace)].i)];
    const core::vec3_t inward = Times(FaceNormal(contactFace), -1.0f);
    for (MassPoint& point : other.points) {
      const float weights = point.inverseMass + first.inverseMass;
      if (weights <= 0.0f) continue;
      const float depth = 2.0f * Dot(Minus(point.position, first.position), inward) / weights;
      if (depth <= 0.0f) continue;
      point.position.SubAssign(Times(inward, depth * point.inverseMass));
      BlendPoint(point, kBodyBlend);
      isContact = true;
    }
  } else {
    for (MassPoint& point : other.points) {
      if (PushPoint(point, other.centre, push, kBodyBlend, true)) isContact = true;
    }
    if (!isContact) {
      for (const VerletConstraint& constraint : other.constraints) {
        if (!constraint.isEdge) continue;
        MassPoint& a = other.points[static_cast<size_t>(constraint.i)];
        MassPoint& b = other.points[static_cast<size_t>(constraint.j)];
        int crossings = 0;
        core::vec3_t crossingSum;
        core::vec3_t normalSum;
        for (int f = 0; f < static_cast<int>(faces.size()); ++f) {
          const BodyFace& face = faces[static_cast<size_t>(f)];
          const core::vec3_t n = FaceNormal(f);
          core::vec3_t crossing;
          if (!IntersectSegmentTriangle(points[static_cast<size_t>(face.i)].position,
                                        points[static_cast<size_t>(face.j)].position,
                                        points[static_cast<size_t>(face.k)].position, n, a.position, b.position,
                                        crossing)) {
            continue;
          }
          ++crossings;
          crossingSum.AddAssign(crossing);
          // Crossings through opposite faces must not cancel each other.
          const core::vec3_t summed = Minus(normalSum, n);
          if (summed.Len() > 0.5f) normalSum = summed;
        }
        if (crossings < 2) continue;
        const core::vec3_t contact = Times(crossingSum, 1.0f / static_cast<float>(crossings));
        PushEdge(a, b, normalSum, Minus(centre, contact), contact, push, kBodyBlend);
        isContact = true;
      }
    }
  }
  if (!isContact) return;
  if (isAsleep && other.AverageMotion() > 1.0f) isAsleep = 0;
  if (other.isAsleep && AverageMotion() > 1.0f) other.isAsleep = 0;
  other.RecordBodyHit(*this);
  RecordBodyHit(other);
}

void RigidBody::CollidePlayer(PlayerBody& player, uint32_t hero, bool isNoClip) {
  MassPoint& body = player.point;
  const float r = static_cast<float>(player.radius);
  const float radius = BoneRadius();
  if (Minus(centre, body.position).Len() > radius + kPlayerReach) return;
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
    d = Minus(from, head);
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
    if (Minus(point.position, head).Len() >= 2.0f * r) continue;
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
  if (!points.empty() && Minus(centre, head).Len() < 2.0f * r + radius * 2.0f / 3.0f && reach(centre, head, d)) {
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
