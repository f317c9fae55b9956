// Reading, writing, cloning and updating light sources (LightSource.h).
//
// The light matrix is M x P: M places the light (owner bone's world x rotation, with the
// position for every type but the sun), P scales a spot's x and z by the tangent of
// (90 - spread / 2), so that the cone's side, where |x| or |z| equals |y| tan(spread / 2),
// maps onto the 45 degree faces of the projected cube map along -y.
#include "objects/LightSource.h"

#include <cmath>

#include "core/CLocale.h"
#include "core/Log.h"
#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Trig.h"
#include "objects/ObjectContext.h"
#include "platform/Xml.h"
#include "render/NodePlacement.h"
#include "render/RenderTarget.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"
#include "scene/XmlColor.h"

namespace objects {

namespace {

constexpr size_t kTextureNameLength = 31;  // the names files give are cut to this
constexpr uint32_t kSpotTextureFlags = 8;  // a cube map, clamped
constexpr uint32_t kFlareTextureFlags = 7;

// The owner's name for log lines.
const char* OwnerName(const scene::LINK& node) {
  const scene::POSITION_NODE* owner = render::OwnerNode(node);
  return owner ? owner->name : "(no object)";
}

scene::LINK* ConstructLight(scene::GAME_OBJECT& parent) { return new LightSource(&parent); }

bool ReadLight(scene::LINK& node, const platform::XmlNode& element, int) {
  return static_cast<LightSource&>(node).LoadXml(element);
}

}  // namespace

LightSource::LightSource(scene::LINK* parentNode) : render::LIGHT_SOURCE(parentNode) {
  radius = 0.0f;
  for (float& c : shaftColour) c = 1.0f;
}

LightSource::~LightSource() { ReleaseObjectTexture(projectedTexture); }

void LightSource::SetColor(float r, float g, float b, float a) {
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
  colour[3] = a;
}

void LightSource::GetColor(float& r, float& g, float& b) const {
  r = colour[0];
  g = colour[1];
  b = colour[2];
}

bool LightSource::LoadXml(const platform::XmlNode& element) {
  (void)scene::ReadIntAttribute(element, "owner_bone_id", ownerBoneId);
  lightType = render::kLightOmni;
  (void)scene::ReadIntAttribute(element, "light_type", lightType);
  radius = 0.0f;
  (void)scene::ReadFloatAttribute(element, "radius", radius);
  spreadAngle = 90.0f;
  (void)scene::ReadFloatAttribute(element, "spread_angle", spreadAngle);
  int flag = 0;
  castShadows = scene::ReadIntAttribute(element, "cast_shadows", flag) && flag != 0;
  // The type is read first: a spot's projector is a cube map.
  if (const char* name = element.Attribute("texture")) {
    ReleaseObjectTexture(projectedTexture);
    textureName = std::string(name).substr(0, kTextureNameLength);
    projectedTexture = LoadObjectTexture(textureName.c_str(), lightType == render::kLightSpot ? kSpotTextureFlags : 0);
  }
  flareSize = 0.0f;
  (void)scene::ReadFloatAttribute(element, "flare_size", flareSize);
  if (const char* name = element.Attribute("flare")) {
    flareTextureName = std::string(name).substr(0, kTextureNameLength);
    flareTexture = LoadObjectTexture(flareTextureName.c_str(), kFlareTextureFlags);
  }
  flag = 0;
  drawShaft = scene::ReadIntAttribute(element, "draw_shaft", flag) && flag != 0;

  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string& tag = child->Name();
    if (tag == "position") localPosition = scene::ReadXmlVector(*child);
    if (tag == "direction") direction = scene::ReadXmlVector(*child);
    if (tag == "color") scene::StoreColor(colour, scene::ReadXmlColor(*child));
    if (tag == "shaft_color") scene::StoreColor(shaftColour, scene::ReadXmlColor(*child));
  }

  objectNames.clear();
  objectHandles.clear();
  isResolved = false;
  if (scene::ReadObjectNames(element, kMaxLightObjects, objectNames)) {
    WriteLogParams("light_source of %s: more than %d objects listed, the rest ignored", OwnerName(*this),
                   kMaxLightObjects);
  }
  UpdateMatrix();
  return true;
}

void LightSource::UpdateMatrix() {
  core::Matrix4x4 cone;
  cone.Identity();
  if (lightType == render::kLightSpot) {
    if (spreadAngle >= 180.0f) spreadAngle = 179.0f;
    if (spreadAngle <= 0.0f) spreadAngle = 1.0f;
    const float t = std::tan((90.0f - spreadAngle * 0.5f) * core::kDegToRad);
    cone.m[0] = t;
    cone.m[10] = t;
  }
  core::Quaternion rotation;
  rotation.FromEuler(direction.x, direction.y, direction.z);
  core::Matrix4x4 placed;
  placed.Identity();
  rotation.ToMatrix(placed);
  if (lightType != render::kLightDirectional) {
    placed.m[12] = localPosition.x;
    placed.m[13] = localPosition.y;
    placed.m[14] = localPosition.z;
  }
  // The light's own bone rule: a bone id the owner lacks, negative ones too, leaves the
  // light in its own frame (never bone 0's, as other nodes fall back to).
  core::Matrix4x4 world = placed;
  if (const scene::POSITION_NODE* owner = render::OwnerNode(*this)) {
    if (const scene::Bone* bone = owner->FindBone(ownerBoneId)) bone->world.Multiply(placed, world);
  }
  world.Multiply(cone, matrix);
  if (lightType == render::kLightSpot) this->cone.FromCone(world, spreadAngle, radius);
}

void LightSource::Update(uint32_t /*timeMs*/) {
  // One below the walk's time: Render, which compares the time with this stamp, draws
  // once for this time however many targets reach it.
  --lastUpdateMs;
  if (!isResolved && !objectNames.empty()) {
    isResolved = true;
    objectHandles.assign(objectNames.size(), 0);
    if (const scene::Scene* scene = Objects().scene) scene->FindObjectHandles(objectNames, objectHandles.data());
  }
  if (lightType != render::kLightOmni) UpdateMatrix();
  if (lightType != render::kLightDirectional && !(radius > 0.0f)) return;
  render::RenderTarget* target = render::CurrentTarget();
  if (!target) return;
  target->AddLight(this);
  if (flareSize > 0.0f || drawShaft) target->AddDeferredNode(this);
}

void LightSource::Render(uint32_t timeMs) {
  render::RenderTarget* target = render::CurrentTarget();
  if (!target || !target->isDeferredPass || timeMs == lastUpdateMs) return;
  lastUpdateMs = timeMs;
  target->DrawLightShaft(*this);
}

std::string LightSource::SaveXML() const {
  std::string text = "<light_source ";
  core::AppendFormatC(text, "owner_bone_id=\"%i\" light_type=\"%d\" radius=\"%.4f\" spread_angle=\"%.4f\" ",
                      ownerBoneId, lightType, radius, spreadAngle);
  core::AppendFormatC(text, "cast_shadows=\"%d\" draw_shaft=\"%d\" flare_size=\"%.4f\" ", castShadows ? 1 : 0,
                      drawShaft ? 1 : 0, flareSize);
  if (!textureName.empty()) text += "texture=\"" + platform::EscapeXml(textureName) + "\" ";
  if (!flareTextureName.empty()) text += "flare=\"" + platform::EscapeXml(flareTextureName) + "\" ";
  text += ">";
  text += scene::WriteXmlVector("position", localPosition);
  text += scene::WriteXmlVector("direction", direction);
  text += scene::WriteXmlColor("color", scene::ColorOf(colour));
  if (drawShaft) text += scene::WriteXmlColor("shaft_color", scene::ColorOf(shaftColour));
  if (!objectNames.empty()) {
    text += "<objects>\n\r";
    for (const std::string& name : objectNames) text += "<object name=\"" + platform::EscapeXml(name) + "\" />\n\r";
    text += "</objects>\n\r";
  }
  text += "</light_source>\n\r";
  return text;
}

scene::LINK* LightSource::Clone() const {
  auto* copy = new LightSource;
  copy->ownerBoneId = ownerBoneId;
  copy->lightType = lightType;
  copy->textureName = textureName;
  copy->flareTextureName = flareTextureName;
  // One more reference on the projector through the manager (loading a known name only
  // counts it); the flare texture is held by name, as the original holds it.
  copy->projectedTexture = ShareTexture(projectedTexture, lightType == render::kLightSpot ? kSpotTextureFlags : 0);
  copy->flareTexture = flareTexture;
  copy->localPosition = localPosition;
  copy->direction = direction;
  for (int c = 0; c < 4; ++c) copy->colour[c] = colour[c];
  copy->radius = radius;
  copy->spreadAngle = spreadAngle;
  copy->castShadows = castShadows;
  copy->flareSize = flareSize;
  return copy;
}

void RegisterLightSourceKind(scene::NodeServices& services) {
  services.RegisterNodeKind("light_source", scene::NodeKind{ConstructLight, ReadLight});
}

}  // namespace objects
