// Bone: one joint of a node's skeleton. Animation links and physics write the local
// transform (position, rotation, scale relative to the parent bone); the node's update
// turns it into the world matrix with Bone::Update; meshes, lights, sounds, the
// renderer and the ray queries read the world matrix and the box.
//
// Angles in and out are degrees, in the order of Quaternion::FromEuler (z * y * x).
// The array of bones and the order of their updates belong to the position node
// (scene/GameObject.h).
#pragma once

#include <string>

#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Vector.h"

namespace platform {
class XmlNode;
}

namespace scene {

struct Bone {
  int id;                    // index in the node's array, as read from a file
  core::vec3_t position;     // relative to the parent bone
  core::Quaternion rotation; // relative to the parent bone; all 0 acts as no rotation
  core::vec3_t scale;        // (1, 1, 1) at construction
  core::vec3_t centre;       // of the bone's box, in the bone's frame
  core::vec3_t halfSize;     // of the bone's box, along the bone's axes
  core::vec3_t worldExtents; // half extents of the world-axis box around it (Update)
  float radius;              // of the bounding sphere
  core::Matrix4x4 world;     // written by Update; identity at construction
  int parentIndex;           // parent bone in the same array; -1 none

  Bone();

  void SetRotationEuler(float xDeg, float yDeg, float zDeg);
  core::vec3_t GetRotationEuler() const;

  // mode 1 (the only one that does anything): world = parent * S * R, position as the
  // translation of S * R (the rotation applies first, then the scale along the parent's
  // axes), and the world extents of the box. The node's hot loop: 64 products for the
  // matrix and nine for the extents, no allocation.
  void Update(int mode, const core::Matrix4x4& parentWorld);

  // The bone element: attributes bone_id, parent_bone_id (left out for -1) and radius,
  // the vectors position, center, bbox, rotation (degrees) and scale, "</bone>".
  std::string SaveXML() const;
  // Reads a bone element; missing attributes and children keep their values. The
  // caller checks the id and the parent index it read.
  void LoadXML(const platform::XmlNode& element);
};

static_assert(sizeof(Bone) == 152, "the bone record stays 32-bit fields only");

}  // namespace scene
