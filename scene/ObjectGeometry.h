// The one seam through which the scene's ray casts (and physics) read an object's solid
// shape without knowing the node kinds that hold it: the triangles of a mesh node (LINK
// type 11, render/) and the boxes of an occluder node (LINK type 4, objects/).
//
// main installs the implementation that render/ and objects/ provide; tests install
// fakes. With nothing installed every object has no triangles and no occluder boxes, so
// only coarse bone-box hits remain. Main thread only.
#pragma once

#include <cstdint>

#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Vector.h"

namespace scene {

class LINK;

// A mesh's triangles as the node gives them: index entries 3k, 3k+1, 3k+2 form triangle
// k; the position of vertex v is the three floats at positions + v * strideFloats (the
// node's skinned copy when it has one, else the mesh's own vertices). Valid until the
// node changes or goes; the reader checks every index against vertexCount.
struct TriangleMesh {
  const float* positions = nullptr;
  int strideFloats = 3;
  int vertexCount = 0;  // <= 65536
  const uint16_t* indices = nullptr;
  int indexCount = 0;  // three per triangle
};

// One oriented box of an occluder node. A point p of the box frame (each coordinate
// within +-halfSize) lies in the world at (world matrix of the owner's bone boneId) *
// matrix * p.
struct OccluderBox {
  core::vec3_t halfSize;      // "bbox"
  core::vec3_t centre;        // in the bone's frame
  core::Quaternion rotation;  // in the bone's frame; all 0 until read
  core::Matrix4x4 matrix;     // box frame to bone frame: rotation and centre
  int boneId = 0;             // the owner's bone that carries the box; checked by readers
  int occluderId = -1;        // reported by hits on the box
  uint8_t isEnabled = 0;      // set once read; game logic clears it
};

class ObjectGeometry {
 public:
  virtual ~ObjectGeometry() = default;
  // The triangles of a mesh node; false when its mesh is not loaded or has no index
  // entries. One call per object per ray, never per triangle.
  virtual bool GetTriangles(const LINK& meshNode, TriangleMesh& mesh) const = 0;
  // The boxes of an occluder node: the first box, and their count through boxCount
  // (0 and null when it has none).
  virtual const OccluderBox* GetOccluderBoxes(const LINK& occluderNode, int& boxCount) const = 0;
};

// A sphere swept against the boxes of one occluder node, in the frame of the bone 0 of
// the object that carries it (each box placed by its own bone relative to bone 0).
// Boxes grow by the radius on every side, so a sphere that glances off an edge stops a
// little early: the walk that uses this wants a wall, not an exact rounded hull.
struct OccluderSweep {
  float distance = 0.0f;   // travelled before the first touch; the length when none
  float remaining = 0.0f;  // still to travel along slide after the touch; 0 when none
  core::vec3_t slide;      // unit direction along the touched face; zero head-on or none
};
class GAME_OBJECT;
// start and the unit direction in object's bone-0 frame; a sphere that starts inside a
// box and moves out of it is free, one that moves further in touches at distance 0.
// Disabled boxes and boxes on bones the object lacks are passed over.
OccluderSweep SweepOccluderBoxes(const ObjectGeometry& geometry, const GAME_OBJECT& object, const LINK& occluderNode,
                                 const core::vec3_t& start, const core::vec3_t& direction, float length,
                                 float radius);

// Installs the geometry every query reads from now on; null goes back to none. The
// caller keeps it alive while installed.
void InstallObjectGeometry(const ObjectGeometry* geometry);
// The installed geometry, or null when none is.
const ObjectGeometry* InstalledObjectGeometry();

}  // namespace scene
