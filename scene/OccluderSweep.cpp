// A sphere swept against an occluder's boxes (see ObjectGeometry.h): each box is taken
// into its own frame, where it is an axis-aligned box grown by the radius, and the
// sphere's centre is a point travelling a straight line through it (the slab test).
#include <cmath>

#include "scene/GameObject.h"
#include "scene/ObjectGeometry.h"

namespace scene {

namespace {

core::vec3_t AxisVector(int axis, float sign) {
  return {axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f};
}

// The first touch of the point start + t direction (t in [0, length]) with the box of
// half extents, and the outward normal of the face touched; false when none.
bool SweepPointBox(const core::vec3_t& start, const core::vec3_t& direction, float length, const core::vec3_t& extents,
                   float& t, core::vec3_t& normal) {
  bool isInside = true;
  int nearestAxis = 0;
  float nearestDepth = INFINITY;
  for (int axis = 0; axis < 3; ++axis) {
    const float depth = Component(extents, axis) - std::fabs(Component(start, axis));
    if (depth < 0.0f) isInside = false;
    if (depth < nearestDepth) {
      nearestDepth = depth;
      nearestAxis = axis;
    }
  }
  if (isInside) {
    // Resting on (or a rounding error into) a face: only a move further in is stopped,
    // so a walker pressed against a wall can still slide along it or step away.
    normal = AxisVector(nearestAxis, Component(start, nearestAxis) < 0.0f ? -1.0f : 1.0f);
    if (core::Dot(direction, normal) >= 0.0f) return false;
    t = 0.0f;
    return true;
  }
  float enter = 0.0f;
  float exit = length;
  int enterAxis = -1;
  for (int axis = 0; axis < 3; ++axis) {
    const float s = Component(start, axis);
    const float d = Component(direction, axis);
    const float e = Component(extents, axis);
    if (d == 0.0f) {
      if (std::fabs(s) > e) return false;
      continue;
    }
    float near = (-e - s) / d;
    float far = (e - s) / d;
    if (near > far) std::swap(near, far);
    if (near > enter) {
      enter = near;
      enterAxis = axis;
    }
    if (far < exit) exit = far;
    if (enter > exit) return false;
  }
  if (enterAxis < 0) return false;  // outside, yet no slab entered: cannot happen but by rounding
  t = enter;
  normal = AxisVector(enterAxis, Component(direction, enterAxis) > 0.0f ? -1.0f : 1.0f);
  return true;
}

}  // namespace

OccluderSweep SweepOccluderBoxes(const ObjectGeometry& geometry, const GAME_OBJECT& object, const LINK& occluderNode,
                                 const core::vec3_t& start, const core::vec3_t& direction, float length,
                                 float radius) {
  OccluderSweep result;
  result.distance = length;
  const Bone* root = object.FindBone(0);
  int boxCount = 0;
  const OccluderBox* boxes = geometry.GetOccluderBoxes(occluderNode, boxCount);
  if (!root || !boxes) return result;
  core::Matrix4x4 rootInverse;
  root->world.InverseRigid(rootInverse);
  for (int i = 0; i < boxCount; ++i) {
    const OccluderBox& box = boxes[i];
    const Bone* bone = object.FindBone(box.boneId);
    if (!box.isEnabled || !bone) continue;
    // Box frame to bone-0 frame: the box's bone relative to bone 0, then the box.
    core::Matrix4x4 frame = box.matrix;
    if (box.boneId != 0) {
      core::Matrix4x4 boneInRoot;
      rootInverse.Multiply(bone->world, boneInRoot);
      boneInRoot.Multiply(box.matrix, frame);
    }
    core::vec3_t localStart, localDirection;
    frame.InverseTransformPoint(localStart, start);
    frame.InverseRotateVector(localDirection, direction);
    const core::vec3_t extents(box.halfSize.x + radius, box.halfSize.y + radius, box.halfSize.z + radius);
    float t = 0.0f;
    core::vec3_t normal;
    if (!SweepPointBox(localStart, localDirection, length, extents, t, normal) || !(t < result.distance)) continue;
    // What is left of the move runs on along the face: the direction less its part
    // into the face, the length shortened the same way.
    const float into = core::Dot(localDirection, normal);
    core::vec3_t along(localDirection.x - normal.x * into, localDirection.y - normal.y * into,
                       localDirection.z - normal.z * into);
    const float alongLength = along.Len();
    along.normalize();
    result.distance = t;
    result.remaining = (length - t) * alongLength;
    frame.RotateVector(result.slide, along);
  }
  return result;
}

}  // namespace scene
