// The bone record: its update, its Euler angles and its bone element.
#include "scene/Bone.h"

#include <cmath>

#include "platform/Xml.h"
#include "scene/Link.h"
#include "scene/SceneLocal.h"

namespace scene {

Bone::Bone()
    : id(0),
      position(),
      rotation(),
      scale(1.0f, 1.0f, 1.0f),
      centre(),
      halfSize(),
      worldExtents(),
      radius(0.0f),
      world(),
      parentIndex(-1) {}

void Bone::SetRotationEuler(float xDeg, float yDeg, float zDeg) { rotation.FromEuler(xDeg, yDeg, zDeg); }

core::vec3_t Bone::GetRotationEuler() const {
  core::Matrix4x4 matrix;
  rotation.ToMatrix(matrix);
  core::vec3_t angles;
  (void)matrix.GetEulerAngles(angles);  // near y = +-90 its z = 0 form is what is kept
  // Not core::kRadToDeg: bone rotations in scene files and saves were written with this
  // coarser float (57.29578f, one ulp above it), and reading them back must match.
  constexpr float kBoneRadToDeg = 57.29578f;
  return core::vec3_t(angles.x * kBoneRadToDeg, angles.y * kBoneRadToDeg, angles.z * kBoneRadToDeg);
}

void Bone::Update(int mode, const core::Matrix4x4& parentWorld) {
  if (mode != 1) return;
  // local = S * R with S diagonal: row r of R scaled by scale[r]. A zero quaternion
  // gives the identity through ToMatrix's 1 - 2(...) terms, so fresh bones need no case.
  core::Matrix4x4 local;
  rotation.ToMatrix(local);
  const float rowScale[3] = {scale.x, scale.y, scale.z};
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) local.m[4 * column + row] *= rowScale[row];
  }
  local.m[12] = position.x;
  local.m[13] = position.y;
  local.m[14] = position.z;
  parentWorld.Multiply(local, world);
  const float* m = world.m;
  worldExtents.x = std::fabs(m[0] * halfSize.x) + std::fabs(m[4] * halfSize.y) + std::fabs(m[8] * halfSize.z);
  worldExtents.y = std::fabs(m[1] * halfSize.x) + std::fabs(m[5] * halfSize.y) + std::fabs(m[9] * halfSize.z);
  worldExtents.z = std::fabs(m[2] * halfSize.x) + std::fabs(m[6] * halfSize.y) + std::fabs(m[10] * halfSize.z);
}

std::string Bone::SaveXML() const {
  std::string text;
  AppendFormatC(text, "<bone bone_id=\"%i\" ", id);
  if (parentIndex != -1) AppendFormatC(text, "parent_bone_id=\"%i\" ", parentIndex);
  AppendFormatC(text, "radius=\"%.4f\" >\n\r", radius);
  text += WriteXmlVector("position", position);
  text += WriteXmlVector("center", centre);
  text += WriteXmlVector("bbox", halfSize);
  text += WriteXmlVector("rotation", GetRotationEuler());
  text += WriteXmlVector("scale", scale);
  text += "</bone>\n\r";
  return text;
}

void Bone::LoadXML(const platform::XmlNode& element) {
  ReadIntAttribute(element, "bone_id", id);
  ReadIntAttribute(element, "parent_bone_id", parentIndex);
  ReadFloatAttribute(element, "radius", radius);
  for (const platform::XmlNode* child = element.FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    const std::string& name = child->Name();
    if (name == "position") {
      position = ReadXmlVector(*child);
    } else if (name == "center") {
      centre = ReadXmlVector(*child);
    } else if (name == "bbox") {
      halfSize = ReadXmlVector(*child);
    } else if (name == "scale") {
      scale = ReadXmlVector(*child);
    } else if (name == "rotation") {
      const core::vec3_t angles = ReadXmlVector(*child);
      SetRotationEuler(angles.x, angles.y, angles.z);
    }
  }
}

}  // namespace scene
