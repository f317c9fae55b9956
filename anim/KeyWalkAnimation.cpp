// The keyboard walk (see KeyWalkAnimation.h).
//
// Every sweep runs in the frame of the swept object's bone 0 (scene/ObjectGeometry.h):
// the walker's position and direction go in through that bone's inverse, the slide
// direction comes out through its rotation. The walker's own object is passed over: a
// walker inside its own box would otherwise stop itself.
#include "anim/KeyWalkAnimation.h"

#include <cmath>

#include "anim/AnimLocal.h"
#include "core/Input.h"
#include "scene/ObjectGeometry.h"

namespace anim {

namespace {

constexpr int kKeyUp = 200;
constexpr int kKeyLeft = 203;
constexpr int kKeyRight = 205;
constexpr int kKeyDown = 208;
constexpr float kTurnDegPerMs = 0.125f;
constexpr float kStepPerMs = 0.01f;
constexpr float kFallPerMs = 0.025f;
constexpr float kRadius = 0.1f;
constexpr float kFloorZ = -7.0f;
constexpr float kMinMove = 0.001f;

bool IsHeld(const core::InputState* input, int key) { return input && (input->keys[key] & core::kKeyDown); }

// The shortest touch of a move from position along the world direction over length,
// among the first occluders of the dynamic objects but the walker's own; the slide
// comes back in world space.
scene::OccluderSweep SweepDynamicObjects(const scene::LINK* walker, const core::vec3_t& position,
                                         const core::vec3_t& direction, float length) {
  scene::OccluderSweep best;
  best.distance = length;
  const scene::ObjectGeometry* geometry = scene::InstalledObjectGeometry();
  const std::vector<scene::GAME_OBJECT*>* objects = Animations().dynamicObjects;
  if (!geometry || !objects) return best;
  for (const scene::GAME_OBJECT* object : *objects) {
    if (!object || object == walker || object->bones.empty()) continue;
    const scene::LINK* occluder = scene::FirstNodeOfType(object, scene::kLinkTypeOccluder);
    if (!occluder) continue;
    const core::Matrix4x4& frame = object->bones[0].world;
    core::vec3_t localStart, localDirection;
    frame.InverseTransformPoint(localStart, position);
    frame.InverseRotateVector(localDirection, direction);
    const scene::OccluderSweep hit =
        scene::SweepOccluderBoxes(*geometry, *object, *occluder, localStart, localDirection, length, kRadius);
    if (hit.distance < best.distance) {
      best = hit;
      frame.RotateVector(best.slide, hit.slide);
    }
  }
  return best;
}

void Turn(scene::Bone& bone, float degrees) {
  core::vec3_t angles = bone.GetRotationEuler();
  angles.z += degrees;
  bone.SetRotationEuler(angles.x, angles.y, angles.z);
}

}  // namespace

KeyWalkAnimation::KeyWalkAnimation(scene::LINK* ownerNode) { owner = ownerNode; }

void KeyWalkAnimation::Update(uint32_t /*timeMs*/) {
  unused = 0;
  scene::POSITION_NODE* node = BoneOwner(owner);
  if (!node || node->bones.empty()) return;
  scene::Bone& bone = node->bones[0];
  const float dt = float(FrameTimeMs());
  const core::InputState* input = Animations().input;
  const int32_t mouseX = input ? input->mousex : 0;

  // The key wins over the mouse; the mouse turns only with the right button held.
  if (IsHeld(input, kKeyLeft)) {
    Turn(bone, dt * kTurnDegPerMs);
  } else if (mouseX != 0 && input->keys[core::kKeyMouse1] != 0) {
    Turn(bone, -float(mouseX / 5));
  }
  if (IsHeld(input, kKeyRight)) Turn(bone, -dt * kTurnDegPerMs);

  float step = 0.0f;
  if (IsHeld(input, kKeyUp)) step = -kStepPerMs * dt;
  if (IsHeld(input, kKeyDown)) step = kStepPerMs * dt;

  // Along the local x axis (column 0 of the world matrix): up walks toward -x.
  const float* m = bone.world.m;
  core::vec3_t direction(step * m[0], step * m[1], step * m[2]);
  direction.normalize();
  float remaining = std::fabs(step);
  for (int slide = 0; remaining > kMinMove && slide <= kMaxSlides; ++slide) {
    const scene::OccluderSweep hit = SweepDynamicObjects(owner, bone.position, direction, remaining);
    bone.position.x += direction.x * hit.distance;
    bone.position.y += direction.y * hit.distance;
    bone.position.z += direction.z * hit.distance;
    if (hit.remaining == remaining && hit.distance == 0.0f) break;
    direction = hit.slide;
    direction.normalize();
    remaining = hit.remaining;
  }

  const float fall = dt * kFallPerMs;
  bone.position.z -= SweepDynamicObjects(owner, bone.position, core::vec3_t(0, 0, -1), fall).distance;
  if (bone.position.z < kFloorZ) bone.position.z = kFloorZ;
}

}  // namespace anim
