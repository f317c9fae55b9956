// The camera rig's step: where the pivot stands, how it turns and how long the boom is.
#include <algorithm>
#include <cmath>

#include "anim/FreeWalk.h"
#include "core/CLocale.h"
#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "game/Camera.h"
#include "game/EffectKit.h"
#include "game/ScriptVariables.h"
#include "scene/Message.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace game {

namespace {

// Share of the remaining distance covered per millisecond: a 16 ms frame covers 0.192 of it.
constexpr float kSmoothingPerMs = 0.012f;
// The boom lengthens gradually at this rate, 8 units in a 16 ms frame, while a wall shortens it at
// once (see BoomLength).
constexpr float kBoomGrowthPerMs = 0.5f;
constexpr float kWallGap = 5.0f;  // the camera stays this far in front of a wall
constexpr float kPitchLow = 25.0f;
constexpr float kPitchHigh = 95.0f;
constexpr float kDegreesPerRadian = 57.2957763671875f;

float CvarFloat(const core::ConsoleEntry* entry, float fallback) { return entry ? entry->floatValue : fallback; }

// The class is checked before the cast, so handle 0, a link that is not found and a link of
// another class all give null; callers must be ready for that.
anim::FreeWalkAnimation* WalkerOf(uint32_t handle) {
  scene::ANILINK* link = handle != 0 ? scene::Services().AniLinkFromHandle(handle) : nullptr;
  return link && link->GetType() == scene::kAnimationClassFreeWalk ? static_cast<anim::FreeWalkAnimation*>(link)
                                                                    : nullptr;
}

// The first or the last FreeWalk link of the object's animation chain; null when none.
anim::FreeWalkAnimation* FindWalker(const scene::GAME_OBJECT& object, bool isLast) {
  anim::FreeWalkAnimation* walker = nullptr;
  for (scene::ANILINK* link = object.GetAniLink(); link; link = link->GetChild()) {
    if (link->GetType() != scene::kAnimationClassFreeWalk) continue;
    walker = static_cast<anim::FreeWalkAnimation*>(link);
    // Without this break the loop runs to the end of the chain and the last match wins. Start
    // binds the first walker for the ground height, Follow takes the last one for the heading.
    if (!isLast) break;
  }
  return walker;
}

// A game without a console counts as having it closed, so the camera still steps.
bool IsConsoleOpen() {
  const core::Console* console = core::Console::Current();
  return console && console->IsOpen();
}

}  // namespace

void WatchCameraController::OnEvent(scene::message* m) {
  if (!owner) return;
  if (m->message_id == scene::EM_CREATE) Start();
  if (m->message_id == scene::EM_TIME) Step();
}

// Keeps the hero and its walker as handles, not pointers, and Step resolves them again each frame.
// A hero without a FreeWalk link leaves heroWalker at 0, which Step accepts.
void WatchCameraController::Start() {
  (void)owner->CreateTimer(0, -1);
  scene::Scene* scene = EffectScene();
  scene::GAME_OBJECT* heroObject = scene ? scene->FindObjectByName("hero") : nullptr;
  hero = HandleOf(heroObject);
  if (scene) scene->SetCamObject(owner);
  scene::ANILINK* walker = heroObject ? FindWalker(*heroObject, false) : nullptr;
  heroWalker = walker ? walker->Handle() : 0u;
}

void WatchCameraController::Step() {
  scene::Scene* scene = EffectScene();
  const scene::GAME_OBJECT* heroObject = ObjectOf(hero);
  // Leaving here changes neither the bones nor the distances nor the smoothing, so the rig stays
  // where it was until the next step that runs. A missing game speed variable counts as 1, not as
  // a pause.
  if (!scene || !heroObject || IsConsoleOpen() || !scene->isPlayerView ||
      CvarFloat(core::cvar::m_gamespeed, 1.0f) == 0.0f) {
    return;
  }
  core::vec3_t heroPoint = BoneWorldPosition(*heroObject);
  // The walker's ground height replaces the bone's own z, so the eye height below is added to the
  // ground and the body's bobbing does not reach the camera. Without a walker the bone's z stays.
  if (const anim::FreeWalkAnimation* walker = WalkerOf(heroWalker)) heroPoint.z = walker->GroundHeight();
  heroPoint.z += kHeroEyeHeight;
  const uint32_t now = scene->GetTime();
  const uint32_t frameMs = scene->FrameTime();
  if (mode == kCameraWatch) Watch(heroPoint, now, frameMs);
  if (mode == kCameraFollow || mode == kCameraFixedFollow) Follow(heroPoint, now, frameMs);
}

void WatchCameraController::UpdateRig(uint32_t now) {
  scene::LINK::UpdateTree(owner, now);
  // One millisecond back, so the frame's own update of the rig runs again with the bones
  // set after this.
  owner->lastUpdateMs = now - 1;
}

// The pivot stays in place and merely turns towards the hero. Position and rotation of bone 1 are
// zeroed first, so a boom left over from a follow mode does not hold the camera away from the
// pivot.
void WatchCameraController::Watch(const core::vec3_t& heroPoint, uint32_t now, uint32_t frameMs) {
  (void)owner->SetBonePosition(1, core::vec3_t());
  (void)owner->SetBoneRotation(1, core::vec3_t());
  UpdateRig(now);
  SmoothFollow(heroPoint, frameMs);
  core::vec3_t pivot;
  (void)owner->GetBonePosition(0, pivot);
  core::Matrix4x4 look;
  look.LookAt(pivot, smoothedTarget, core::vec3_t(0, 0, 1));
  // The angles are converted from radians to degrees with the sign reversed: about 1.5708 becomes
  // -90.
  const core::vec3_t angles = look.ToEulerAngles();
  (void)owner->SetBoneRotation(0, core::vec3_t(angles.x * -kDegreesPerRadian, angles.y * -kDegreesPerRadian,
                                               angles.z * -kDegreesPerRadian));
}

// The order matters: the rotation is set first, UpdateRig brings the bone matrices up to date, and
// then BoomLength can cast its ray along the new direction. The smoothed position is written last,
// so that ray still starts from the pivot as it stood before this step moved it.
void WatchCameraController::Follow(const core::vec3_t& heroPoint, uint32_t now, uint32_t frameMs) {
  targetDistance = std::clamp(targetDistance, kMinDistance, kMaxDistance);
  currentDistance = targetDistance;
  if (mode == kCameraFollow) {
    core::vec3_t rotation;
    (void)owner->GetBoneRotation(0, rotation);
    // Without script variables the mouse counts as still, and the pitch is just clamped.
    const ScriptVariables* variables = Variables();
    const float mouseY = variables ? static_cast<float>(variables->input.mousey) : 0.0f;
    // With the default factor 0.2, a mouseY of 20 takes a pitch of 90 to 86. A mouseY of -50 would
    // give 100, which is held at 95.
    const float pitch = std::clamp(rotation.x - mouseY * CvarFloat(core::cvar::m_pitch, 0.2f), kPitchLow, kPitchHigh);
    const scene::GAME_OBJECT* heroObject = ObjectOf(hero);
    const anim::FreeWalkAnimation* walker = heroObject ? FindWalker(*heroObject, true) : nullptr;
    // The half turn puts the camera behind the character: a heading of 30 with no offset gives
    // 210. Without a walker the heading counts as 0.
    const float yaw = (walker ? walker->GetHeading() : 0.0f) + yawOffset + 180.0f;
    (void)owner->SetBoneRotation(0, core::vec3_t(pitch, rotation.y, yaw));
    (void)owner->SetBoneRotation(1, core::vec3_t());
  }
  targetDistance = presetDistance;
  UpdateRig(now);
  // The fixed mode casts no ray, so walls do not shorten its boom, and it also leaves the rotation
  // of bone 0 alone.
  const float boom = mode == kCameraFixedFollow ? presetDistance : BoomLength(frameMs);
  (void)owner->SetBonePosition(1, core::vec3_t(0, 0, boom));
  SmoothFollow(heroPoint, frameMs);
  (void)owner->SetBonePosition(0, smoothedTarget);
}

float WatchCameraController::BoomLength(uint32_t frameMs) {
  scene::Scene* scene = EffectScene();
  const scene::Bone* camera = owner->FindBone(1);
  core::vec3_t pivot;
  (void)owner->GetBonePosition(0, pivot);
  // Without a scene or a camera bone there is nothing to measure, and the length stays as it is.
  if (!scene || !camera) return currentDistance;
  // Along the camera bone's z axis, behind the pivot: geometry only, so the hero never
  // pushes the camera in.
  core::vec3_t axis(camera->world.m[8], camera->world.m[9], camera->world.m[10]);
  axis.normalize();
  core::vec3_t hitPoint;
  int bone = 0;
  int triangle = -1;
  const scene::GAME_OBJECT* wall = scene->GetRayCollision(pivot, axis, hitPoint, bone, triangle, nullptr,
                                                          kBoomRayLength, true, scene::kRayOccludersOnly);
  if (!wall) {
    // With nothing in the way, a boom of 100 heading for 150 becomes 108 after 16 ms. The minimum
    // below stops it from passing the target.
    if (currentDistance < targetDistance) currentDistance += kBoomGrowthPerMs * static_cast<float>(frameMs);
    currentDistance = std::min(currentDistance, targetDistance);
  } else {
    // A wall 80 units from the pivot gives a reach of 75; if the target is 150, the boom becomes
    // 75 within this same step. A wall beyond the target changes nothing.
    const float reach = hitPoint.Minus(pivot).Len() - kWallGap;
    if (reach < targetDistance) currentDistance = reach;
  }
  return currentDistance;
}

void WatchCameraController::SmoothFollow(const core::vec3_t& target, uint32_t frameMs) {
  // A request to reset is used up here: the target is taken as it is, the offset below becomes
  // zero, and no smoothing happens this time.
  if (resetSmoothing) {
    resetSmoothing = 0;
    smoothedTarget = target;
  }
  const core::vec3_t offset = target.Minus(smoothedTarget);
  const float length = offset.Len();
  // A distance this large is taken over in one go instead of being glided across. At or below
  // kRestDistance nothing moves, so tiny shifts of the hero do not stir the camera.
  if (length > kJumpDistance) {
    smoothedTarget = target;
  } else if (length > kRestDistance) {
    // For an offset of 10 units and a 16 ms frame the share is 0.192, so the point moves 1.92
    // units; the step shrinks as the target gets nearer.
    const float share = kSmoothingPerMs * static_cast<float>(frameMs);
    smoothedTarget.AddAssign(core::vec3_t(offset.x * share, offset.y * share, offset.z * share));
  }
}

void WatchCameraController::DescribeFields(std::string& line) const {
  core::AppendFormatC(line, " mode=%d target=%g current=%g preset=%g", mode, targetDistance, currentDistance,
                      presetDistance);
}

}  // namespace game
