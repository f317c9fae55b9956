/*
 * Gives props and two kinds of door their reactions to scene messages. A prop answers damage with
 * an effect, a sound and pushes on its rigid body; the doors pass such messages to that shared
 * code first and handle the rest themselves. Creation starts a timer, and each tick moves the door
 * one step from its stored closed pose towards the state its flags ask for. Those flags and the
 * closed pose are what a save carries. InstallPropControllers must run before the factory can
 * build any of these classes.
 */
#include "game/DefaultController.h"

#include <algorithm>
#include <cmath>

#include "core/CLocale.h"
#include "game/Arsenal.h"
#include "game/ControllerFactory.h"
#include "game/EffectKit.h"
#include "game/HitEffectTable.h"
#include "physics/PhysicsAnimation.h"
#include "render/ZLod3.h"
#include "scene/Message.h"
#include "scene/Scene.h"
#include "scene/SerialStream.h"

namespace game {

namespace {

constexpr int kHitSoundGroup = 5;
constexpr int kHitPushes = 3;
constexpr float kHitPushStrength = 1.0f;
constexpr int kBloodFountainMark = 3;
constexpr int kGreenFountainMark = 16;
// A bone with halfSize.x of 50 slides 93 units, against a full width of 100.
constexpr float kSlideLengthPerHalfSize = 1.86f;  // a little less than the width: the door stays in its frame
constexpr float kNearRadii = 3.0f;

HintSetter& Hint() {
  static HintSetter setter;
  return setter;
}

// The surface kind of the owner's first mesh at triangle; 0 without a mesh, and for a
// triangle the mesh does not have.
int SurfaceKindAt(const scene::GAME_OBJECT& owner, int triangle) {
  const scene::LINK* mesh = scene::FirstNodeOfType(&owner, scene::kLinkTypeMesh);
  return mesh ? static_cast<const render::ZLod3*>(mesh)->GetSurfaceKind(triangle) : 0;
}

uint8_t AsFlag(uint8_t value) { return value != 0 ? 1 : 0; }
// Needed before a clamp as well: std::clamp hands a NaN back unchanged.
float AsNumber(float value) { return std::isfinite(value) ? value : 0.0f; }

bool IsZero(const core::Quaternion& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f; }

}  // namespace

void SetDoorHintSetter(HintSetter setter) { Hint() = std::move(setter); }

// Prop

void DefaultController::OnEvent(scene::message* m) {
  if (!owner) return;
  switch (m->message_id) {
    case scene::EM_CREATE:
      body = 0;
      // The walk does not stop at the first match, so the last rigid body in the chain wins; body
      // stays 0 when there is none.
      for (scene::ANILINK* link = owner->GetAniLink(); link; link = link->GetChild()) {
        if (link->GetType() == scene::kAnimationClassRigidBody) body = link->Handle();
      }
      break;
    case scene::EM_NOTIFY:
      OnNotify(*m);
      break;
    case scene::EM_DAMAGE:
      OnDamage(*m);
      break;
    default:
      break;
  }
}

// The notification kind in rparam picks both the effect and its wallmark; any other kind leaves
// fountain null and spawns nothing.
void DefaultController::OnNotify(const scene::message& m) {
  const char* fountain = nullptr;
  int markKind = -1;
  if (m.rparam == kNotifyBloodFountain) {
    fountain = "gibs_blood_fountain";
    markKind = kBloodFountainMark;
  } else if (m.rparam == kNotifyGreenFountain) {
    fountain = "gibs_green_fountain";
    markKind = kGreenFountainMark;
  }
  if (fountain) (void)SpawnHitEffect(FloatsOf(m, 3), fountain, 0, m.i[6], markKind);
}

void DefaultController::OnDamage(const scene::message& m) {
  // The table has a row for each of the hero's weapons only: a monster's blow (kinds
  // above 100), a kind nobody sends (20 .. 100) or a negative one shows nothing.
  const int damageKind = m.rparam;
  if (damageKind < 0 || damageKind >= kHitEffectDamageKinds) return;
  const int triangle = m.i[6];
  // Without a triangle (-1) the lookup still runs, with surface kind 0.
  const int surfaceKind = triangle > -1 ? SurfaceKindAt(*owner, triangle) : 0;
  const HitEffect* entry = FindHitEffect(damageKind, surfaceKind);
  const core::vec3_t point = FloatsOf(m, 3);
  // A -1 in m.i[8] suppresses only the wallmark; the effect still appears.
  if (entry && entry->effect) {
    (void)SpawnHitEffect(point, entry->effect, 0, triangle, m.i[8] == -1 ? -1 : entry->wallmarkKind);
  }
  if (entry && entry->sound) PlaySoundAt(entry->sound, point, kHitSoundGroup, 0, 1.0f);
  // The push does not depend on the table entry: a hit with no effect or sound of its own still
  // moves the body.
  if (physics::PhysicsAnimation* link = RigidLinkOf(body)) {
    const core::vec3_t along = point.Minus(FloatsOf(m, 0));
    for (int push = 0; push < kHitPushes; ++push) link->Hit(along, 0, kHitPushStrength, false);
  }
}

// True means the message is finished. A missing owner also gives true, so the door code after this
// check may use owner freely. EM_CREATE is not among the messages taken here.
bool DefaultController::IsHandledAsProp(scene::message* m) {
  if (!owner) return true;
  const int id = m->message_id;
  if (id != scene::EM_COLLISION && id != scene::EM_DESTROY && id != scene::EM_DAMAGE) return false;
  // The qualified call bypasses virtual dispatch; a plain OnEvent would re-enter the door's
  // override and recurse without end.
  DefaultController::OnEvent(m);
  return true;
}

void DefaultController::StartTicks() { (void)owner->CreateTimer(kDoorTickMs, -1); }

// Hinged door

void DoorController::OnEvent(scene::message* m) {
  if (IsHandledAsProp(m)) return;
  switch (m->message_id) {
    case scene::EM_CREATE:
      StartTicks();
      // An angle of -1 marks a door whose closed rotation has not been taken yet. Reading a save
      // sets the angle to 0, so a later EM_CREATE keeps the loaded closedRotation, and a door
      // saved as opening starts fully open.
      if (opening == 1) angle = kDoorOpenDeg;
      if (angle == -1.0f) {
        angle = 0.0f;
        if (const scene::Bone* bone = owner->FindBone(0)) closedRotation = bone->rotation;
      }
      break;
    case scene::EM_TIME:
      Swing();
      break;
    case scene::EM_NOTIFY:
      if (m->lparam == kNotifyUse) {
        Use();
      } else if (m->lparam == kNotifyDoorForce) {
        // Force toggles the door and drops the key requirement without spending a key.
        opening = opening ? 0 : 1;
        needsKey = 0;
      }
      break;
    default:
      break;
  }
}

void DoorController::Use() {
  if (needsKey) {
    if (!hasKey) {
      if (Hint()) Hint()(kNeedKeyHint);
      return;
    }
    // The key is spent and the requirement goes with it, so later uses toggle the door freely.
    hasKey = 0;
    needsKey = 0;
  }
  opening = opening ? 0 : 1;
  owner->objectClass = kMovingDoorClass;
}

void DoorController::Swing() {
  // The class returns to hinged only when a step passes a limit. A closed door goes from 0 to
  // -kDoorStepDeg, is set back to 0 and counts as at rest; landing exactly on a limit still counts
  // as moving until the next tick.
  angle += opening ? kDoorStepDeg : -kDoorStepDeg;
  if (angle < 0.0f) {
    angle = 0.0f;
    owner->objectClass = kHingedDoorClass;
  } else if (angle > kDoorOpenDeg) {
    angle = kDoorOpenDeg;
    owner->objectClass = kHingedDoorClass;
  } else {
    owner->objectClass = kMovingDoorClass;
  }
  scene::Bone* bone = owner->FindBone(0);
  if (!bone) return;
  core::Quaternion turn;
  turn.FromEuler(0.0f, 0.0f, angle);
  // A bone read without a rotation holds all zeros, which bones take for none; as a
  // factor it would wipe out the turn, so it counts as the identity here.
  const core::Quaternion closed = IsZero(closedRotation) ? core::Quaternion(0, 0, 0, 1) : closedRotation;
  // The pose is rebuilt from the closed rotation on each tick, not from the bone's current one, so
  // rounding errors do not add up. Quaternion products depend on the order of their factors.
  closed.Multiply(turn, bone->rotation);
}

// The order and widths of the transfers are the save layout, shared by reading and writing. The
// angle is not stored.
void DoorController::Serialize(scene::SerialStream* stream) {
  stream->Transfer1(&opening);
  stream->Transfer1(&needsKey);
  stream->Transfer4(&closedRotation.x);
  stream->Transfer4(&closedRotation.y);
  stream->Transfer4(&closedRotation.z);
  stream->Transfer4(&closedRotation.w);
  if (scene::GetSerialDirection() == scene::SerialDirection::Reading) {
    opening = AsFlag(opening);
    needsKey = AsFlag(needsKey);
    const bool isNumber = std::isfinite(closedRotation.x) && std::isfinite(closedRotation.y) &&
                          std::isfinite(closedRotation.z) && std::isfinite(closedRotation.w);
    // One bad component discards the whole rotation, since the other three mean nothing without
    // it.
    if (!isNumber) closedRotation = core::Quaternion();
    angle = 0.0f;
  }
}

void DoorController::DescribeFields(std::string& line) const {
  core::AppendFormatC(line, " angle=%g opening=%d needskey=%d", angle, opening, needsKey);
}

// Sliding door

void AutoDoorController::OnEvent(scene::message* m) {
  if (IsHandledAsProp(m)) return;
  switch (m->message_id) {
    case scene::EM_CREATE:
      StartTicks();
      if (const scene::Bone* bone = owner->FindBone(0)) {
        // slideLength is not saved, so it is worked out at each creation. The closed position is
        // taken from the bone only while its z is still kUndefinedZ; otherwise a loaded door
        // standing half open would adopt that place as closed.
        slideLength = kSlideLengthPerHalfSize * bone->halfSize.x;
        if (closedPosition.z == kUndefinedZ) closedPosition = bone->position;
      }
      // IsHandledAsProp lets EM_CREATE through, so the search for the rigid body that hits push
      // has to be called here.
      DefaultController::OnEvent(m);
      break;
    case scene::EM_TIME:
      Slide();
      break;
    case scene::EM_NOTIFY:
      if (m->lparam == kNotifyDoorForce) {
        heldOpen = 1;
      } else if (m->lparam == kNotifyDoorLock) {
        locked = 1;
        heldOpen = 0;
        occupied = 0;
        // The bone is put back at once because Slide returns early for a locked door and would
        // leave it where it stood.
        if (owner->FindBone(0) && closedPosition.z != kUndefinedZ) (void)owner->SetBonePosition(0, closedPosition);
      }
      break;
    default:
      break;
  }
}

bool AutoDoorController::IsSomebodyNear() const {
  scene::Scene* scene = EffectScene();
  if (!scene) return false;
  // An owner with a bone radius of 40 notices monsters closer than 120. Distance is measured from
  // the closed position, so the door's own movement cannot change the answer.
  const float reach = kNearRadii * BoneRadius(*owner);
  for (const scene::GAME_OBJECT* object : scene->DynamicObjects()) {
    if (object->superclass != kSuperclassMonster || !object->FindBone(0)) continue;
    if (BoneWorldPosition(*object).Minus(closedPosition).Len() < reach) return true;
  }
  return false;
}

void AutoDoorController::Slide() {
  // heldOpen is tested before locked, so a forced door opens even if it is locked. Only a door
  // with neither flag looks for somebody near.
  if (heldOpen) {
    occupied = 1;
  } else if (locked) {
    return;
  } else {
    occupied = IsSomebodyNear() ? 1 : 0;
  }
  slide = std::clamp(slide + (occupied ? kDoorSlideStep : -kDoorSlideStep), 0.0f, 1.0f);
  PlaceAtSlide();
}

void AutoDoorController::PlaceAtSlide() {
  const scene::Bone* bone = owner->FindBone(0);
  if (!bone || closedPosition.z == kUndefinedZ) return;
  core::vec3_t offset;
  // The slide runs along the bone's own x axis, turned by its world matrix: slide 0.5 of a length
  // of 93 gives an offset of 46.5. Adding it to the closed position instead of the current one
  // prevents drift.
  bone->world.RotateVector(offset, slideLength * slide, 0.0f, 0.0f);
  offset.AddAssign(closedPosition);
  (void)owner->SetBonePosition(0, offset);
}

void AutoDoorController::Serialize(scene::SerialStream* stream) {
  stream->Transfer1(&heldOpen);
  stream->Transfer1(&locked);
  stream->Transfer4(&slide);
  stream->Transfer1(&occupied);
  stream->Transfer4(&closedPosition.x);
  stream->Transfer4(&closedPosition.y);
  stream->Transfer4(&closedPosition.z);
  if (scene::GetSerialDirection() == scene::SerialDirection::Reading) {
    heldOpen = AsFlag(heldOpen);
    locked = AsFlag(locked);
    occupied = AsFlag(occupied);
    // A non-finite value becomes 0, which is closed, before the clamp bounds it.
    slide = std::clamp(AsNumber(slide), 0.0f, 1.0f);
    closedPosition = core::vec3_t(AsNumber(closedPosition.x), AsNumber(closedPosition.y), AsNumber(closedPosition.z));
  }
}

void AutoDoorController::DescribeFields(std::string& line) const {
  core::AppendFormatC(line, " slide=%g locked=%d heldopen=%d occupied=%d", slide, locked, heldOpen, occupied);
}

// Factory rows

namespace {

scene::ObjectController* MakeDefault(scene::GAME_OBJECT&, const ControllerChoice&, const platform::XmlNode*) {
  return new DefaultController;
}

scene::ObjectController* MakeDoor(scene::GAME_OBJECT&, const ControllerChoice& choice, const platform::XmlNode*) {
  auto* door = new DoorController;
  // "_door_key" sets the flag and "_door" does not. The owner and name are filled in by
  // CreateController after this returns.
  door->needsKey = choice.flag ? 1 : 0;
  return door;
}

scene::ObjectController* MakeAutoDoor(scene::GAME_OBJECT&, const ControllerChoice& choice, const platform::XmlNode*) {
  auto* door = new AutoDoorController;
  door->locked = choice.flag ? 1 : 0;
  return door;
}

}  // namespace

// Passing false clears the three rows; CreateController then logs the class once and returns null
// for it. Controllers already built are not touched.
void InstallPropControllers(bool isInstalled) {
  SetControllerConstructor(ControllerType::Default, isInstalled ? MakeDefault : nullptr);
  SetControllerConstructor(ControllerType::Door, isInstalled ? MakeDoor : nullptr);
  SetControllerConstructor(ControllerType::AutoDoor, isInstalled ? MakeAutoDoor : nullptr);
}

}  // namespace game
