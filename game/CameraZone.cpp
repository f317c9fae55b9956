// Camera zones and the stack of active ones.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <utility>

#include "core/CLocale.h"
#include "core/Log.h"
#include "game/Camera.h"
#include "game/EffectKit.h"
#include "scene/BoundingVolumes.h"
#include "scene/Message.h"
#include "scene/Scene.h"
#include "scene/SerialStream.h"

namespace game {

namespace {

CameraStack stack;

FieldOfViewSetter& FieldOfView() {
  static FieldOfViewSetter setter;
  return setter;
}

int IndexOf(const CameraZoneController& zone) {
  for (int i = 0; i < stack.count; ++i) {
    if (stack.zones[i] == &zone) return i;
  }
  return -1;
}

// Takes the zone out, the later ones moving down; false when it was not there.
bool TakeOff(const CameraZoneController& zone) {
  const int index = IndexOf(zone);
  if (index < 0) return false;
  std::copy(stack.zones + index + 1, stack.zones + stack.count, stack.zones + index);
  stack.zones[--stack.count] = nullptr;
  return true;
}

const char* NameOf(const CameraZoneController& zone) { return zone.owner ? zone.owner->name : ""; }

// A zone's settings come from the level's saved variables: what would put a NaN or a
// field of view the projection cannot take into the rig is refused.
bool IsUsable(const CameraZoneController& zone) {
  const float values[] = {zone.cameraPosition.x, zone.cameraPosition.y, zone.cameraPosition.z,
                          zone.cameraAngles.x,   zone.cameraAngles.y,   zone.cameraAngles.z,
                          zone.distance};
  const bool isFinite = std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); });
  if (isFinite && zone.fieldOfView > 0.0f && zone.fieldOfView < 180.0f) return true;
  WriteLogParams("Camera zone %s: settings out of range, not applied.", NameOf(zone));
  return false;
}

// Z's bone settings on the rig, by Z's mode.
void PlaceRig(scene::GAME_OBJECT& rig, const CameraZoneController& zone) {
  const core::vec3_t zero;
  switch (zone.mode) {
    case kCameraFollow:
      (void)rig.SetBonePosition(1, core::vec3_t(0, 0, 200));
      break;
    case kCameraWatch:
      (void)rig.SetBonePosition(0, zone.cameraPosition);
      break;
    case kCameraFixedFollow:
      (void)rig.SetBoneRotation(1, zero);
      (void)rig.SetBoneRotation(0, zone.cameraAngles);
      (void)rig.SetBonePosition(1, core::vec3_t(0, 0, 400));
      break;
    case kCameraStatic:
      (void)rig.SetBonePosition(1, zero);
      (void)rig.SetBoneRotation(1, zero);
      (void)rig.SetBoneRotation(0, zone.cameraAngles);
      (void)rig.SetBonePosition(0, zone.cameraPosition);
      break;
    default:
      break;
  }
}

}  // namespace

const CameraStack& ActiveCameraZones() { return stack; }

void PushCameraZone(CameraZoneController& zone) {
  if (IndexOf(zone) >= 0) return;
  if (stack.count == CameraStack::kMaxZones) {
    // The zone tests itself every frame while the hero is inside: one line until he has
    // left it.
    if (!zone.active) {
      WriteLogParams("Camera zone %s not set up: %d zones are active already.", NameOf(zone), CameraStack::kMaxZones);
    }
    return;
  }
  stack.zones[stack.count++] = &zone;
  WriteLogParams("Setup new cam %s", NameOf(zone));
  ApplyCameraZone();
}

void RemoveCameraZone(CameraZoneController& zone) {
  if (IndexOf(zone) < 0) return;
  WriteLogParams("Remove cam %s", NameOf(zone));
  (void)TakeOff(zone);
  ApplyCameraZone();
}

void ApplyCameraZone() {
  scene::Scene* scene = EffectScene();
  scene::GAME_OBJECT* camera = scene ? scene->CamObject() : nullptr;
  if (!camera) return;
  // Level data decides which object is the camera: only a rig's fields are written.
  WatchCameraController* rig = ControllerCast<WatchCameraController>(camera->GetController());
  if (!rig) {
    if (!camera->GetController()) WriteLogParams("Camera %s has no WatchCameraController: left alone.", camera->name);
    return;
  }
  if (stack.count > 0) {
    const CameraZoneController& top = *stack.zones[stack.count - 1];
    if (!IsUsable(top)) return;
    if (FieldOfView()) FieldOfView()(top.fieldOfView);
    rig->mode = top.mode;
    rig->resetSmoothing = 1;
    rig->presetDistance = top.distance;
    PlaceRig(*camera, top);
  } else {
    WriteLog("return to no cam");
    rig->mode = kCameraFollow;
    rig->resetSmoothing = 1;
    (void)camera->SetBonePosition(1, core::vec3_t(0, 0, 200));
  }
  // The change shows in this frame.
  scene::message step = scene::MakeMessage(scene::EM_TIME, camera->Handle());
  rig->OnEvent(&step);
}

void ClearCameraStack() {
  std::fill(std::begin(stack.zones), std::end(stack.zones), nullptr);
  stack.count = 0;
}

void ChainCameraStackClear(scene::SceneHooks& hooks) {
  hooks.freeLevelResources = [before = std::move(hooks.freeLevelResources)](int clType) {
    if (before) before(clType);
    ClearCameraStack();
  };
}

void SetFieldOfViewSetter(FieldOfViewSetter setter) { FieldOfView() = std::move(setter); }

// Zones

CameraZoneController::~CameraZoneController() { (void)TakeOff(*this); }

void CameraZoneController::OnEvent(scene::message* m) {
  if (!owner) return;
  if (m->message_id == scene::EM_CREATE) {
    (void)owner->CreateTimer(0, -1);
    scene::Scene* scene = EffectScene();
    hero = HandleOf(scene ? scene->FindObjectByName("hero") : nullptr);
    // The zone tests itself at the next dispatch.
    scene::message test = *m;
    test.message_id = scene::EM_TIME;
    if (scene) (void)scene->PostMessage(test);
  } else if (m->message_id == scene::EM_TIME) {
    TestHero();
  }
}

void CameraZoneController::TestHero() {
  scene::Scene* scene = EffectScene();
  const scene::GAME_OBJECT* camera = scene ? scene->CamObject() : nullptr;
  const scene::GAME_OBJECT* heroObject = ObjectOf(hero);
  const scene::Bone* box = owner->FindBone(0);
  if (!camera || std::strcmp(camera->name, "camera") != 0 || !heroObject || !box) return;
  core::Matrix4x4 toZone;
  if (!box->world.InverseAffine(toZone)) return;
  core::vec3_t inZone;
  BoneCentre(*heroObject).Transform(toZone, inZone);
  // Entered only once wholly inside, left only once wholly outside: a hero across the
  // wall changes nothing.
  switch (scene::SphereVsBox(inZone, kHeroRadius, box->centre, box->halfSize)) {
    case scene::Overlap::Inside:
      PushCameraZone(*this);
      active = 1;
      break;
    case scene::Overlap::Outside:
      RemoveCameraZone(*this);
      active = 0;
      break;
    default:
      break;
  }
}

void CameraZoneController::Serialize(scene::SerialStream* stream) {
  for (float* field : {&cameraPosition.x, &cameraPosition.y, &cameraPosition.z, &cameraAngles.x, &cameraAngles.y,
                       &cameraAngles.z}) {
    stream->Transfer4(field);
  }
  stream->Transfer4(&mode);
  stream->Transfer4(&fieldOfView);
  stream->Transfer4(&distance);
}

void CameraZoneController::DescribeFields(std::string& line) const {
  core::AppendFormatC(line, " mode=%d fov=%g distance=%g active=%d stacked=%d", mode, fieldOfView, distance, active,
                      IndexOf(*this));
}

}  // namespace game
