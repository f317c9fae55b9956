// Position Verlet and the constraint kinds. The formulas follow the order in which the
// game always evaluated them; changing it changes results in the last bit, and the
// world's determinism hash with them.
#include "physics/MassPoint.h"

#include <utility>

namespace physics {

namespace {

// Points this close are one point: no direction to correct along.
constexpr float kMinConstraintLength = 0.00001f;

float Distance(const core::vec3_t& a, const core::vec3_t& b) {
  core::vec3_t d;
  a.Sub(d, b);
  return d.Len();
}

// i moves by +d, j by -d.
void MoveApart(MassPoint& pi, MassPoint& pj, const core::vec3_t& d) {
  pi.position.AddAssign(d);
  pj.position.SubAssign(d);
}

// Range: each end moves by half the error, whatever the masses.
void SatisfyRange(const VerletConstraint& c, MassPoint& pi, MassPoint& pj, core::vec3_t d, float len) {
  if (len < c.minLength) {
    d.ScaleAssign((c.minLength - len) / len * 0.5f);
  } else if (len > c.maxLength) {
    d.ScaleAssign((c.maxLength - len) / len * 0.5f);
  } else {
    return;
  }
  MoveApart(pi, pj, d);
}

// Four points: keeps |i - j| at least |k - l|; each pair closes a quarter of the
// difference, so both distances meet halfway.
void SatisfyFourPoint(const VerletConstraint& c, MassPoint* points, core::vec3_t d, float len) {
  MassPoint& pk = points[c.k];
  MassPoint& pl = points[c.l];
  core::vec3_t e;
  pk.position.Sub(e, pl.position);
  const float len2 = e.Len();
  const float v = (len - len2) * 0.5f;
  if (!(v < 0.0f)) return;
  d.ScaleAssign(-(v / len) * 0.5f);
  MoveApart(points[c.i], points[c.j], d);
  // v < 0 means len2 > len >= 0.00001: no division by zero here.
  e.ScaleAssign((v / len2) * 0.5f);
  MoveApart(pk, pl, e);
}

// Stick: the correction f of the length error split by inverse mass,
// f = (rest - len) / ((w(i) + w(j)) len); then the midpoint, and the points swap when
// they crossed over during the step (their difference turned against the previous one).
void SatisfyStick(VerletConstraint& c, MassPoint& pi, MassPoint& pj, const core::vec3_t& d, float len) {
  const float f = (c.restLength - len) / ((pi.inverseMass + pj.inverseMass) * len);
  core::vec3_t move;
  d.Scaled(move, f);
  move.ScaleAssign(pi.inverseMass);
  pi.position.AddAssign(move);
  d.Scaled(move, f);
  move.ScaleAssign(pj.inverseMass);
  pj.position.SubAssign(move);
  pi.position.Add(c.midpoint, pj.position);
  c.midpoint.ScaleAssign(0.5f);
  core::vec3_t now;
  pi.position.Sub(now, pj.position);
  core::vec3_t before;
  pi.previous.Sub(before, pj.previous);
  // A NaN product compares false: nothing is exchanged.
  if (Dot(now, before) <= 0.0f) std::swap(pi.position, pj.position);
}

}  // namespace

MassPoint& MassPoint::Init(const core::vec3_t& startPosition, float pointInverseMass) {
  *this = MassPoint();
  position = startPosition;
  previous = startPosition;
  inverseMass = pointInverseMass;
  return *this;
}

VerletConstraint::VerletConstraint(int iIndex, int jIndex, const MassPoint* points, uint8_t edge)
    : i(iIndex), j(jIndex), isEdge(edge) {
  const core::vec3_t& a = points[iIndex].position;
  const core::vec3_t& b = points[jIndex].position;
  restLength = Distance(a, b);
  a.Add(midpoint, b);
  midpoint.ScaleAssign(0.5f);
}

void VerletStep(MassPoint& point) {
  if (point.isFixed) {
    point.position = point.previous;
    return;
  }
  const core::vec3_t old = point.position;
  core::vec3_t& p = point.position;
  const core::vec3_t& q = point.previous;
  const core::vec3_t& a = point.acceleration;
  p.x = p.x + (p.x - q.x) + a.x * kVerletStepSquared;
  p.y = p.y + (p.y - q.y) + a.y * kVerletStepSquared;
  p.z = p.z + (p.z - q.z) + a.z * kVerletStepSquared;
  point.previous = old;
  point.position.Sub(point.displacement, point.previous);
  point.speed = point.displacement.Len();
}

void SatisfyConstraint(VerletConstraint& constraint, MassPoint* points) {
  MassPoint& pi = points[constraint.i];
  MassPoint& pj = points[constraint.j];
  core::vec3_t d;
  pi.position.Sub(d, pj.position);
  const float len = d.Len();
  if (len < kMinConstraintLength) return;
  switch (constraint.type) {
    case kConstraintRange: SatisfyRange(constraint, pi, pj, d, len); break;
    case kConstraintFourPoint: SatisfyFourPoint(constraint, points, d, len); break;
    case kConstraintPush:
      d.ScaleAssign(constraint.push / len * 0.5f);
      MoveApart(pi, pj, d);
      break;
    default: SatisfyStick(constraint, pi, pj, d, len); break;
  }
}

}  // namespace physics
