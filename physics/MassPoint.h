// The two records every body of the physics world is made of: mass points moved by
// position Verlet integration, and the constraints that hold them in shape. The bodies
// (the player's body, rigid bodies, ragdolls, gib balls) own arrays of them and decide
// when and how often VerletStep and SatisfyConstraint run; this file only moves points.
//
// Velocity is never stored: it is position - previous, one physics step (1/30 s) long.
// Every operation works in place on the owner's arrays and allocates nothing; both run
// for every point and constraint of every awake body several times a step.
//
// Determinism: the world hashes positions bit for bit, so each formula is evaluated in
// the order written, in float, with float constants (the build never contracts to FMA).
#pragma once

#include <cstdint>

#include "core/Vector.h"

namespace scene {
struct Bone;
}

namespace physics {

// Verlet's dt squared for a step of 1/30 s in the game's units: 0.27 squared in float,
// 0.072900005 (one unit in the last place above the float nearest 0.0729; the stored
// behaviour of every body was tuned with it). Gravity of 24 lowers a point at rest by
// 1.7496 in its first step.
constexpr float kVerletStepSquared = 0.072900005f;

struct MassPoint {
  // All vectors and the speed zero, bone index -1, no bone: the element constructor of
  // point arrays. Unlike the original record, every field starts defined, so a hash of
  // a fresh body does not depend on what the memory held.
  MassPoint() = default;

  // Every field cleared, position and previous position at position, the inverse mass
  // set. Returns the point.
  MassPoint& Init(const core::vec3_t& startPosition, float pointInverseMass);
  // Field by field, the ragdoll flags and the bone pointer included.
  void Copy(const MassPoint& source) { *this = source; }

  core::vec3_t position;
  core::vec3_t previous;      // position one step ago
  core::vec3_t acceleration;  // applied by the next step; the body sets it (gravity)
  core::vec3_t displacement;  // position - previous, written by the step
  uint8_t isFixed = 0;        // 1: the step puts the point back to previous
  uint8_t ragdollFlags[2] = {0, 0};  // the ragdoll's; nothing here reads them
  float inverseMass = 0.0f;   // weight in stick corrections; larger moves more
  float speed = 0.0f;         // |displacement| of the last step
  int boneIndex = -1;         // the bone the point moves; -1 none
  scene::Bone* bone = nullptr;  // not owned; the player's body keeps its bone array here
};

// Constraint kinds (VerletConstraint::type). Every value but range, four-point and
// push is a stick.
constexpr int kConstraintStick = 0;
constexpr int kConstraintRange = 1;
constexpr int kConstraintStickToo = 2;  // the ragdoll's second stick kind; moves alike
constexpr int kConstraintFourPoint = 3;
constexpr int kConstraintPush = 4;

// One ragdoll bone axis: the difference of points a and b, used while isUsed is set.
struct ConstraintAxis {
  int a = 0;
  int b = 0;
  uint8_t isUsed = 0;
};

// Which fields mean something, by type:
// - stick (0, 2, any other): i, j, restLength (weighted by the points' inverse masses);
//   midpoint is rewritten after every satisfaction;
// - range (1): i, j, minLength, maxLength;
// - four-point (3): i, j, k, l;
// - push (4): i, j, push.
// radius and the axes are the ragdoll's, isEdge the rigid body's edge tests'. Indices
// are into the owner's point array and are not checked here: the owner builds them.
struct VerletConstraint {
  // The element constructor of constraint arrays: every field zero (the original set
  // only the midpoint; the rest is defined here so nothing hashes garbage).
  VerletConstraint() = default;
  // A stick from points[i] to points[j] at their present distance, midpoint between
  // them, type 0, push 0; k, l, radius, the range and the axes zero.
  VerletConstraint(int iIndex, int jIndex, const MassPoint* points, uint8_t edge);
  void Copy(const VerletConstraint& source) { *this = source; }

  int i = 0;
  int j = 0;
  int k = 0;
  int l = 0;
  int type = kConstraintStick;
  float restLength = 0.0f;
  float radius = 0.0f;     // capsule radius of a ragdoll bone segment
  float push = 0.0f;       // kind 4: i and j move apart by push / 2 each per satisfaction
  float minLength = 0.0f;  // kind 1
  float maxLength = 0.0f;  // kind 1
  core::vec3_t midpoint;
  uint8_t isEdge = 0;      // an edge of the body's hull
  ConstraintAxis axes[3];
};

// One integration step of one point: a fixed point goes back to its previous position
// (nothing else changes); any other moves by its velocity and acceleration x 0.0729.
// Then displacement and speed. Neither clears the acceleration nor damps: bodies do.
void VerletStep(MassPoint& point);

// Moves the constraint's points once, by its kind. Points closer than 0.00001 are left
// alone whatever the kind. Only positions change (and a stick's midpoint), so a
// correction changes the points' implicit velocity too.
void SatisfyConstraint(VerletConstraint& constraint, MassPoint* points);

}  // namespace physics
