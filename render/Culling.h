// The small geometric routines of the drawing code: the visibility test of an object,
// its camera distance, the two sorts of node lists (nearest first for the opaque pass,
// farthest first for the transparent one), the clipping of a convex polygon by a plane
// and by a frustum's side planes, and the product of a matrix with a 4-vector.
//
// All are pure functions of their arguments and allocate nothing. Plane values, the
// point-in-frustum test and the sphere and box tests are the scene's
// (scene/Frustum.h, scene/BoundingVolumes.h); the local translation of a matrix is
// Matrix4x4::Translate.
#pragma once

#include <array>
#include <utility>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "scene/Frustum.h"
#include "scene/GameObject.h"

namespace render {

// 0 outside the frustum, 1 cutting it, 2 wholly inside: bone 0's sphere (its box centre
// carried by its world matrix) first, and only a cutting sphere goes on to bone 0's
// world box. An object without bones is outside.
int IsObjectVisible(const scene::Frustum& frustum, const scene::GAME_OBJECT& object);

// Distance from the eye to bone 0's position plus bone 0's box centre, of the object's
// parent when it hangs on a positioned node, else of the object itself. 0 for no bones.
float CameraDistance(const scene::GAME_OBJECT& object, const core::vec3_t& eye);

// Sorts list[first .. last] in place, nearest viewDistance first; a quicksort whose
// second half is a loop, not a recursion. Equal keys end in no defined order. Callers
// sort lists of two or more entries.
void SortByDistance(scene::GAME_OBJECT** list, int first, int last);

// The transparent pass's key: the distance from the eye to the translation of bone 0's
// world matrix of the node's owner; 0 for an owner without bones.
float DeferredDistance(const scene::POSITION_NODE& owner, const core::vec3_t& eye);

// Sorts list[first .. last] in place, farthest first, by DeferredDistance of each node's
// owner (Node has a member owner pointing at a scene::POSITION_NODE). The keys are recomputed at
// every comparison (square roots, fine for the 256 nodes at most of a frame); the pivot's
// once per partition pass. Equal keys end in no defined order.
template <class Node>
void SortDeferredByDistance(Node** list, int first, int last, const core::vec3_t& eye) {
  for (;;) {
    const float pivotKey = DeferredDistance(*list[(first + last) / 2]->owner, eye);
    int i = first;
    int j = last;
    do {
      while (DeferredDistance(*list[i]->owner, eye) > pivotKey && i < last) ++i;
      while (pivotKey > DeferredDistance(*list[j]->owner, eye) && j > first) --j;
      if (i <= j) {
        if (i < j) std::swap(list[i], list[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (first < j) SortDeferredByDistance(list, first, j, eye);
    if (i >= last) return;
    first = i;
  }
}

// One Sutherland-Hodgman step keeping where a x + b y + c z + d >= 0, in the input's
// vertex order. Unlike scene::ClipPolygonByPlane it also writes an intersection when one
// distance is exactly 0 and the other below 0, so a vertex on the plane next to one
// behind it comes out twice. out needs room for 2 * count vertices. Returns the output
// count. Divides only where one distance is >= 0 and the other < 0, never by zero.
int ClipPolygonToPlane(float a, float b, float c, float d, int count, const core::vec3_t* in,
                       core::vec3_t* out);

// Clips the 4-vertex polygon by the frustum's four side planes in turn, alternating with
// a local array so the result ends in polygon, which must have room for 12 vertices.
// Stops as soon as a step leaves fewer than 3 vertices and returns that count.
int ClipPolygonByFrustumSides(scene::Frustum frustum, core::vec3_t* polygon);

// matrix * (x, y, z, w), column order.
std::array<float, 4> TransformVec4(float x, float y, float z, float w, core::Matrix4x4 matrix);

}  // namespace render
