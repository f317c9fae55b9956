// Reading, writing and cloning occluder nodes, and the geometry seam that hands their
// boxes (and, through render/, mesh triangles) to the ray test and the physics.
#include "objects/Occluder.h"

#include "core/CLocale.h"
#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Trig.h"
#include "platform/Xml.h"
#include "render/ZLod3.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace objects {

namespace {


// Children may come in any order, so the loop only collects values and the matrix is built after
// it. When a tag is repeated, the last one wins.
scene::OccluderBox ReadBox(const platform::XmlNode& element) {
  scene::OccluderBox box;  // all zero, bone 0, occluder id -1
  (void)scene::ReadIntAttribute(element, "bone_id", box.boneId);
  (void)scene::ReadIntAttribute(element, "occluder_id", box.occluderId);
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string& tag = child->Name();
    if (tag == "bbox") {
      box.halfSize = scene::ReadXmlVector(*child);
    } else if (tag == "center") {
      box.centre = scene::ReadXmlVector(*child);
    } else if (tag == "rotation") {
      const core::vec3_t angles = scene::ReadXmlVector(*child);
      // Only the quaternion is kept, not the angles; SaveXML has to derive them again.
      box.rotation.FromEuler(angles.x, angles.y, angles.z);
    }
  }
  // A rotation of four zeros (none read) gives the identity's 3 x 3 part.
  box.matrix.Identity();
  box.rotation.ToMatrix(box.matrix);
  // The centre goes in as the translation, so a box point is rotated first and then moved. Without
  // rotation, centre (1, 2, 3) takes the corner (0.5, 0.5, 0.5) to (1.5, 2.5, 3.5) in the bone's
  // frame.
  box.matrix.m[12] = box.centre.x;
  box.matrix.m[13] = box.centre.y;
  box.matrix.m[14] = box.centre.z;
  // The flag is neither read from the element nor written by SaveXML, so a box that was switched
  // off is on again after saving and loading.
  box.isEnabled = 1;
  return box;
}

OccluderCylinder ReadCylinder(const platform::XmlNode& element) {
  OccluderCylinder cylinder;
  (void)scene::ReadFloatAttribute(element, "radius", cylinder.radius);
  (void)scene::ReadIntAttribute(element, "bone_id", cylinder.boneId);
  (void)scene::ReadIntAttribute(element, "occluder_id", cylinder.occluderId);
  // Unlike the children of a box, only the first point1 and the first point2 count; a missing one
  // leaves that end at its default.
  if (const platform::XmlNode* point = element.FirstChildElement("point1")) {
    cylinder.point1 = scene::ReadXmlVector(*point);
  }
  if (const platform::XmlNode* point = element.FirstChildElement("point2")) {
    cylinder.point2 = scene::ReadXmlVector(*point);
  }
  return cylinder;
}

// "<name x="%f" y="%f" z="%f"/>" and "\n\r".
void AppendVector(std::string& text, const char* name, const core::vec3_t& v) {
  // The longest float in "%f" takes 47 characters (sign, 39 digits, point, 6 decimals), so three
  // of them and a short tag name fit well within 512.
  char line[512];
  core::FormatC(line, sizeof line, "<%s x=\"%f\" y=\"%f\" z=\"%f\"/>\n\r", name, v.x, v.y, v.z);
  text += line;
}

// The box's rotation as Euler degrees, from its quaternion.
core::vec3_t RotationDegrees(const scene::OccluderBox& box) {
  // Works from the quaternion rather than box.matrix, whose last column also carries the centre.
  // The angles come out in radians, so a quarter turn of about 1.5708 is scaled to 90.
  core::Matrix4x4 rotation;
  rotation.Identity();
  box.rotation.ToMatrix(rotation);
  core::vec3_t angles;
  (void)rotation.GetEulerAngles(angles);
  angles.ScaleAssign(core::kRadToDeg);
  return angles;
}

scene::LINK* ConstructOccluder(scene::GAME_OBJECT& parent) { return new Occluder(&parent); }

bool ReadOccluder(scene::LINK& node, const platform::XmlNode& element, int) {
  // The cast holds because RegisterOccluderKind pairs this reader with ConstructOccluder, which
  // makes nothing but Occluder nodes.
  return static_cast<Occluder&>(node).LoadXml(element);
}

// One stateless object answers for both node kinds: triangle requests pass on to the mesh
// geometry, box requests are answered from the node itself.
class NodeGeometry : public scene::ObjectGeometry {
 public:
  bool GetTriangles(const scene::LINK& meshNode, scene::TriangleMesh& mesh) const override {
    return render::MeshGeometry().GetTriangles(meshNode, mesh);
  }
  const scene::OccluderBox* GetOccluderBoxes(const scene::LINK& node, int& boxCount) const override {
    // Set before the type test, so a caller that gets null also reads a count of 0.
    boxCount = 0;
    if (node.GetType() != scene::kLinkTypeOccluder) return nullptr;
    const auto& occluder = static_cast<const Occluder&>(node);
    boxCount = static_cast<int>(occluder.boxes.size());
    // The pointer leads into the node's own vector: it goes stale when boxes is reloaded or
    // resized or the node is deleted, so callers must not keep it past that.
    return boxCount ? occluder.boxes.data() : nullptr;
  }
};

const NodeGeometry nodeGeometry;

}  // namespace

bool Occluder::LoadXml(const platform::XmlNode& element) {
  // A first pass counts the children so that each array is allocated once at its final size.
  size_t boxCount = 0;
  size_t cylinderCount = 0;
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (child->Name() == "box") ++boxCount;
    if (child->Name() == "cylinder") ++cylinderCount;
  }
  // Clearing first makes a second load replace the old volumes instead of adding to them.
  boxes.clear();
  cylinders.clear();
  boxes.reserve(boxCount);
  cylinders.reserve(cylinderCount);
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (child->Name() == "box") boxes.push_back(ReadBox(*child));
    if (child->Name() == "cylinder") cylinders.push_back(ReadCylinder(*child));
  }
  return true;
}

std::string Occluder::SaveXML() const {
  std::string text = "<occluder>\n\r";
  char line[256];
  // All boxes are written before all cylinders, so a mixed document order is lost, while the order
  // within each kind stays.
  for (const scene::OccluderBox& box : boxes) {
    core::FormatC(line, sizeof line, "<box bone_id=\"%d\" occluder_id=\"%d\">\n\r", box.boneId, box.occluderId);
    text += line;
    AppendVector(text, "center", box.centre);
    AppendVector(text, "bbox", box.halfSize);
    AppendVector(text, "rotation", RotationDegrees(box));
    text += "</box>\n\r";
  }
  for (const OccluderCylinder& cylinder : cylinders) {
    core::FormatC(line, sizeof line, "<cylinder radius=\"%f\" bone_id=\"%d\" occluder_id=\"%d\">\n\r",
                  cylinder.radius, cylinder.boneId, cylinder.occluderId);
    text += line;
    AppendVector(text, "point1", cylinder.point1);
    AppendVector(text, "point2", cylinder.point2);
    text += "</cylinder>\n\r";
  }
  text += "</occluder>\n\r";
  return text;
}

scene::LINK* Occluder::Clone() const {
  auto* copy = new Occluder;
  // The copy gets its own arrays, so changing a box of one node leaves the other node's box as it
  // was.
  copy->boxes = boxes;
  copy->cylinders = cylinders;
  return copy;
}

void RegisterOccluderKind(scene::NodeServices& services) {
  services.RegisterNodeKind("occluder", scene::NodeKind{ConstructOccluder, ReadOccluder});
}

const scene::ObjectGeometry& ObjectNodeGeometry() { return nodeGeometry; }

}  // namespace objects
