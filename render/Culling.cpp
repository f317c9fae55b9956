// The culling, sorting and clipping routines (see Culling.h). The opaque sort compares
// the distance BeginScene stored in each object; the transparent one recomputes its key,
// since deferred nodes keep none.
#include "render/Culling.h"

#include "scene/BoundingVolumes.h"

namespace render {

// Tries the bounding sphere first and the box only when the sphere cuts a plane. An object without
// bone 0 counts as invisible. The box's answer is returned as the number of its Overlap value, so
// callers depend on that enum's numbering.
int IsObjectVisible(const scene::Frustum& frustum, const scene::GAME_OBJECT& object) {
  const scene::Bone* bone = object.FindBone(0);
  if (!bone) return 0;
  core::vec3_t centre;
  bone->centre.Transform(bone->world, centre);
  const scene::Overlap sphere = scene::SphereVsPlanes(frustum, centre, bone->radius);
  if (sphere == scene::Overlap::Inside) return 2;
  if (sphere != scene::Overlap::Cutting) return 0;
  return static_cast<int>(scene::BoxVsPlanes(frustum, centre, bone->worldExtents));
}

// An object whose parent is a POSITION_NODE is measured by that parent, one level up only, so its
// siblings share one key. Without bone 0 the distance is 0.
float CameraDistance(const scene::GAME_OBJECT& object, const core::vec3_t& eye) {
  const scene::POSITION_NODE* measured = &object;
  if (const auto* parent = dynamic_cast<const scene::POSITION_NODE*>(object.parent)) measured = parent;
  const scene::Bone* bone = measured->FindBone(0);
  if (!bone) return 0.0f;
  core::vec3_t point;
  bone->position.Add(point, bone->centre);
  core::vec3_t offset;
  point.Sub(offset, eye);
  return offset.Len();
}

// Quicksort, nearest first, with last included. The range needs at least one entry, as the pivot
// is read before any test. The left part recurses and the right part goes round the loop.
void SortByDistance(scene::GAME_OBJECT** list, int first, int last) {
  for (;;) {
    const float pivotKey = list[(first + last) / 2]->viewDistance;
    int i = first;
    int j = last;
    do {
      while (list[i]->viewDistance < pivotKey && i < last) ++i;
      while (pivotKey < list[j]->viewDistance && j > first) --j;
      if (i <= j) {
        if (i < j) std::swap(list[i], list[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (first < j) SortByDistance(list, first, j);
    if (i >= last) return;
    first = i;
  }
}

// Measures to the translation of the world matrix, where CameraDistance uses the bone's position
// plus its centre.
float DeferredDistance(const scene::POSITION_NODE& owner, const core::vec3_t& eye) {
  const scene::Bone* bone = owner.FindBone(0);
  if (!bone) return 0.0f;
  const core::vec3_t position(bone->world.m[12], bone->world.m[13], bone->world.m[14]);
  core::vec3_t offset;
  position.Sub(offset, eye);
  return offset.Len();
}

int ClipPolygonToPlane(float a, float b, float c, float d, int count, const core::vec3_t* in,
                       core::vec3_t* out) {
  // Keeps the side where the plane value is zero or more. in and out must not overlap: the last
  // edge reads in[0] again after out has been written.
  const scene::Plane plane{a, b, c, d};
  int outCount = 0;
  for (int i = 0; i < count; ++i) {
    const core::vec3_t& vertex = in[i];
    const core::vec3_t& next = in[(i + 1) % count];
    const float distance = scene::PlaneValue(plane, vertex);
    const float nextDistance = scene::PlaneValue(plane, next);
    if (distance >= 0.0f) out[outCount++] = vertex;
    const bool isCrossing = (distance >= 0.0f && nextDistance < 0.0f) || (distance < 0.0f && nextDistance >= 0.0f);
    if (!isCrossing) continue;
    // The two distances lie on different sides, so the divisor is never zero. Distances 3 and -1
    // give t = 3 / 4, three quarters of the way to next.
    const float t = distance / (distance - nextDistance);
    out[outCount++] = core::vec3_t(vertex.x * (1.0f - t) + next.x * t, vertex.y * (1.0f - t) + next.y * t,
                                   vertex.z * (1.0f - t) + next.z * t);
  }
  return outCount;
}

// polygon brings four corners and doubles as the second buffer, so it needs room beyond them; 12
// entries, as in local, are enough. Four swaps bring the final result back into polygon. A count
// below 3 means nothing is left to draw, and polygon's contents then do not matter.
int ClipPolygonByFrustumSides(scene::Frustum frustum, core::vec3_t* polygon) {
  // A convex slice gains at most two vertices per plane (an intersection, plus the
  // repeated vertex when one lies exactly on the plane): 4 + 4 * 2 = 12.
  core::vec3_t local[12];
  core::vec3_t* from = polygon;
  core::vec3_t* to = local;
  int count = 4;
  for (int planeIndex = 0; planeIndex < 4; ++planeIndex) {
    const scene::Plane& plane = frustum.planes[planeIndex];
    count = ClipPolygonToPlane(plane.a, plane.b, plane.c, plane.d, count, from, to);
    if (count < 3) return count;
    std::swap(from, to);
  }
  return count;
}

// The matrix is column-major: x comes out as m[0]x + m[4]y + m[8]z + m[12]w. A w of 1 applies the
// translation, 0 leaves it out, and the result is not divided by its w.
std::array<float, 4> TransformVec4(float x, float y, float z, float w, core::Matrix4x4 matrix) {
  std::array<float, 4> result;
  for (int row = 0; row < 4; ++row) {
    result[static_cast<size_t>(row)] =
        matrix.m[row] * x + matrix.m[4 + row] * y + matrix.m[8 + row] * z + matrix.m[12 + row] * w;
  }
  return result;
}

}  // namespace render
