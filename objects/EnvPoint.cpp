// Environment points: their table and the choice of the nearest; their cube maps are
// drawn through the environment services (render/EnvironmentMaps).
#include "objects/EnvPoint.h"

#include <string>

#include "render/NodePlacement.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace objects {

namespace {

// Keeps the registered environment points in a fixed table and draws each point's cube map at most
// once. Points enter and leave the table in their constructor and destructor; BindNearest measures
// from their eye positions and hands the winner to RenderCubeMap, which draws if needed and then
// binds. The renderer is reached only through the installed services.
EnvPointTable table;
const EnvironmentServices* installedServices = nullptr;

void BindDefault() {
  if (installedServices && installedServices->bindDefault) installedServices->bindDefault();
}

scene::LINK* ConstructEnvPoint(scene::GAME_OBJECT& parent) { return new EnvPoint(&parent); }

bool ReadEnvPoint(scene::LINK& node, const platform::XmlNode& element, int) {
  // The cast is unchecked; it relies on this reader being registered together with
  // ConstructEnvPoint.
  return static_cast<EnvPoint&>(node).LoadXml(element);
}

}  // namespace

EnvPointTable& EnvPoints() { return table; }

void InstallEnvironmentServices(const EnvironmentServices* services) { installedServices = services; }

EnvPoint::EnvPoint(scene::LINK* parentNode)
    : LINK(parentNode), isRendered(false), isBusy(false), texture(0), slot(-1) {
  if (table.count >= kEnvPointSlots) return;
  for (int i = 0; i < kEnvPointSlots; ++i) {
    // Freed slots are reused: with 0 and 2 taken, a new point gets slot 1.
    if (table.slots[i]) continue;
    table.slots[i] = this;
    slot = i;
    ++table.count;
    return;
  }
}

EnvPoint::~EnvPoint() {
  if (slot >= 0) {
    table.slots[slot] = nullptr;
    // The count must equal the number of filled slots, because the table's loops stop once they
    // have seen that many: with points in slots 0 and 5, they end after slot 5.
    --table.count;
  }
  if (isRendered && texture && installedServices && installedServices->releaseCubeMap) {
    installedServices->releaseCubeMap(texture);
  }
}

bool EnvPoint::EyePosition(core::vec3_t& eye) const {
  const scene::POSITION_NODE* owner = render::OwnerNode(*this);
  const scene::Bone* bone = owner ? owner->FindBone(0) : nullptr;
  if (!bone) return false;
  // Elements 12 to 14 hold the translation of the bone's world matrix.
  eye.Assign(bone->world.m[12], bone->world.m[13], bone->world.m[14]);
  return true;
}

void EnvPoint::RenderCubeMap(bool bind) {
  if (isBusy) return;
  if (!isRendered) {
    core::vec3_t eye;
    // Leaving before isRendered is set lets a point without an eye try again once it has a parent.
    if (!EyePosition(eye)) return;
    isBusy = true;
    // Set whatever the outcome: a drawing that returns 0 is not repeated.
    isRendered = true;
    // The owner cannot be null here, since EyePosition has just succeeded through it. An owner
    // named "hall" gives "emhall".
    const std::string textureName = std::string("em") + render::OwnerNode(*this)->name;
    if (installedServices && installedServices->renderCubeMap) {
      texture = installedServices->renderCubeMap(textureName.c_str(), eye);
    }
    isBusy = false;
  }
  if (bind && installedServices && installedServices->bindCubeMap) installedServices->bindCubeMap(texture);
}

void EnvPointTable::RenderAll() {
  int seen = 0;
  for (int i = 0; i < kEnvPointSlots && seen < count; ++i) {
    if (!slots[i]) continue;
    ++seen;
    slots[i]->RenderCubeMap(false);
  }
}

void EnvPointTable::BindNearest(const core::vec3_t& position) {
  if (count == 0 || isBusy) {
    BindDefault();
    return;
  }
  // If drawing the chosen map leads back into BindNearest, the nested call binds the default map
  // instead of starting another search.
  isBusy = true;
  EnvPoint* nearest = nullptr;
  float nearestDistance = 0.0f;
  int seen = 0;
  for (int i = 0; i < kEnvPointSlots && seen < count; ++i) {
    if (!slots[i]) continue;
    ++seen;
    core::vec3_t eye;
    if (!slots[i]->EyePosition(eye)) continue;
    core::vec3_t offset;
    eye.Sub(offset, position);
    const float distance = offset.Len();
    // Strictly nearer: on a tie the lower slot keeps its place.
    if (!nearest || distance < nearestDistance) {
      nearest = slots[i];
      nearestDistance = distance;
    }
  }
  if (nearest) {
    nearest->RenderCubeMap(true);
  } else {
    BindDefault();
  }
  isBusy = false;
}

void RegisterEnvPointKind(scene::NodeServices& services) {
  services.RegisterNodeKind("env_point", scene::NodeKind{ConstructEnvPoint, ReadEnvPoint});
}

}  // namespace objects
