// Seeded random levels for the room tests and the ray-cast benchmark: a grid of box
// rooms on one floor, every shared face a portal both ways, and rotated boxes (one bone
// each) lying wholly inside their rooms. The engine's one generator (core/Random.h)
// makes them, so a seed always gives the same level.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/Random.h"
#include "scene/AreaManager.h"
#include "scene/GameObject.h"

namespace test {

struct LevelShape {
  int roomsX = 3;
  int roomsY = 3;
  float roomSize = 100.0f;
  int objectsPerRoom = 50;
  float largestHalfSize = 6.0f;  // of an object's box, per axis
  uint32_t seed = 1;
};

// A uniform number in [low, high] from the engine's generator.
inline float RandomFloat(float low, float high) {
  return low + (high - low) * static_cast<float>(core::Random()) / static_cast<float>(core::kRandMax);
}

inline core::vec3_t RandomVector(float low, float high) {
  const float x = RandomFloat(low, high);
  const float y = RandomFloat(low, high);
  const float z = RandomFloat(low, high);
  return core::vec3_t(x, y, z);
}

// An object of one bone: a box of the given half size about centre (in the bone's
// frame), turned by eulerDeg and placed at position; its sphere encloses the box.
inline std::unique_ptr<scene::GAME_OBJECT> MakeBoxObject(const core::vec3_t& position, const core::vec3_t& eulerDeg,
                                                         const core::vec3_t& centre, const core::vec3_t& halfSize) {
  auto object = std::make_unique<scene::GAME_OBJECT>();
  (void)object->MakeBones(1);
  scene::Bone& bone = object->bones[0];
  bone.position = position;
  bone.SetRotationEuler(eulerDeg.x, eulerDeg.y, eulerDeg.z);
  bone.centre = centre;
  bone.halfSize = halfSize;
  bone.radius = halfSize.Len();
  object->UpdateBones(1);
  return object;
}

// The six inward planes of the box [low, high].
inline scene::Frustum BoxPlanes(const core::vec3_t& low, const core::vec3_t& high) {
  scene::Frustum planes{};
  planes.planes[0] = {1, 0, 0, -low.x};
  planes.planes[1] = {-1, 0, 0, high.x};
  planes.planes[2] = {0, 1, 0, -low.y};
  planes.planes[3] = {0, -1, 0, high.y};
  planes.planes[4] = {0, 0, 1, -low.z};
  planes.planes[5] = {0, 0, -1, high.z};
  return planes;
}

// A portal of room into target (1-based) through the quad a, b, c, d, wound so that its
// front side (the side that sees through it) is the side inward points to.
inline void AddPortal(scene::Room& room, int target, core::vec3_t a, core::vec3_t b, core::vec3_t c, core::vec3_t d,
                      const core::vec3_t& inward) {
  scene::Portal& portal = room.portals[room.portalCount++];
  portal.points[0] = a;
  portal.points[1] = b;
  portal.points[2] = c;
  portal.points[3] = d;
  if (Dot(scene::PortalNormal(portal), inward) < 0.0f) {
    portal.points[1] = d;
    portal.points[3] = b;
  }
  portal.target = target;
}

class RandomLevel {
 public:
  explicit RandomLevel(const LevelShape& levelShape) : shape(levelShape) {
    core::SeedRandom(shape.seed);
    area.CreateRooms(shape.roomsX * shape.roomsY);
    for (int iy = 0; iy < shape.roomsY; ++iy) {
      for (int ix = 0; ix < shape.roomsX; ++ix) MakeRoom(ix, iy);
    }
    for (int r = 0; r < area.RoomCount(); ++r) {
      for (int i = 0; i < shape.objectsPerRoom; ++i) AddObject(r);
    }
  }

  int RoomIndex(int ix, int iy) const { return iy * shape.roomsX + ix; }
  core::vec3_t RoomLow(int roomIndex) const {
    return core::vec3_t(static_cast<float>(roomIndex % shape.roomsX) * shape.roomSize,
                        static_cast<float>(roomIndex / shape.roomsX) * shape.roomSize, 0.0f);
  }
  // A point of the room at least margin from its faces.
  core::vec3_t PointInRoom(int roomIndex, float margin) const {
    const core::vec3_t low = RoomLow(roomIndex);
    const float x = RandomFloat(low.x + margin, low.x + shape.roomSize - margin);
    const float y = RandomFloat(low.y + margin, low.y + shape.roomSize - margin);
    const float z = RandomFloat(margin, shape.roomSize - margin);
    return core::vec3_t(x, y, z);
  }

  // A rotated box wholly inside the room, entered into its index (unindexed until the
  // next build).
  scene::GAME_OBJECT& AddObject(int roomIndex) {
    const core::vec3_t halfSize = RandomVector(0.5f, shape.largestHalfSize);
    const core::vec3_t centre = RandomVector(-1.0f, 1.0f);
    const core::vec3_t euler = RandomVector(-180.0f, 180.0f);
    // The box's farthest point from the bone's origin: no turn moves it farther.
    const float reach = centre.Len() + halfSize.Len() + 0.01f;
    const core::vec3_t position = PointInRoom(roomIndex, reach);
    objects.push_back(MakeBoxObject(position, euler, centre, halfSize));
    scene::GAME_OBJECT& object = *objects.back();
    object.room = roomIndex;
    (void)area.GetRoom(roomIndex).AddEntry(&object);
    return object;
  }

  // Whether the segment crosses a face between rooms within 0.01 of the face's edge,
  // where rounding may let it pass the portal on one side and the room's planes on the
  // other: comparisons of ray casts leave such segments out.
  bool GrazesPortalEdge(const core::vec3_t& start, const core::vec3_t& end) const {
    const float size = shape.roomSize;
    for (int axis = 0; axis < 2; ++axis) {
      const float a = axis == 0 ? start.x : start.y;
      const float b = axis == 0 ? end.x : end.y;
      const int faceCount = axis == 0 ? shape.roomsX : shape.roomsY;
      for (int k = 1; k < faceCount; ++k) {
        const float face = static_cast<float>(k) * size;
        if ((a - face) * (b - face) >= 0) continue;
        const float s = (face - a) / (b - a);
        const float across = axis == 0 ? start.y + (end.y - start.y) * s : start.x + (end.x - start.x) * s;
        const float z = start.z + (end.z - start.z) * s;
        if (std::min({std::fabs(std::remainder(across, size)), z, size - z}) < 0.01f) return true;
      }
    }
    return false;
  }

  LevelShape shape;
  scene::AreaManager area;
  std::vector<std::unique_ptr<scene::GAME_OBJECT>> objects;

 private:
  void MakeRoom(int ix, int iy) {
    const float s = shape.roomSize;
    const core::vec3_t low(static_cast<float>(ix) * s, static_cast<float>(iy) * s, 0.0f);
    const core::vec3_t high(low.x + s, low.y + s, s);
    scene::Room& room = area.GetRoom(RoomIndex(ix, iy));
    room.bounds = BoxPlanes(low, high);
    // Portals on the shared faces, toward -x, +x, -y, +y in that order.
    if (ix > 0) {
      AddPortal(room, RoomIndex(ix - 1, iy) + 1, {low.x, low.y, low.z}, {low.x, high.y, low.z}, {low.x, high.y, high.z},
                {low.x, low.y, high.z}, {1, 0, 0});
    }
    if (ix + 1 < shape.roomsX) {
      AddPortal(room, RoomIndex(ix + 1, iy) + 1, {high.x, low.y, low.z}, {high.x, high.y, low.z},
                {high.x, high.y, high.z}, {high.x, low.y, high.z}, {-1, 0, 0});
    }
    if (iy > 0) {
      AddPortal(room, RoomIndex(ix, iy - 1) + 1, {low.x, low.y, low.z}, {high.x, low.y, low.z}, {high.x, low.y, high.z},
                {low.x, low.y, high.z}, {0, 1, 0});
    }
    if (iy + 1 < shape.roomsY) {
      AddPortal(room, RoomIndex(ix, iy + 1) + 1, {low.x, high.y, low.z}, {high.x, high.y, low.z},
                {high.x, high.y, high.z}, {low.x, high.y, high.z}, {0, -1, 0});
    }
  }
};

}  // namespace test
