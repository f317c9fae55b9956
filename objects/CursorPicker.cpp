// The cursor picker: the cursor's position, the pick ray, the 3D and interface picks
// with their focus messages, button clicks and the Escape notice.
#include "objects/CursorPicker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/Trig.h"
#include "scene/Message.h"
#include "scene/Scene.h"

namespace objects {

namespace {

// Turns mouse and controller input into a hovered object and the messages about it. Update moves
// the cursor, rebuilds the pick ray, picks, and only then looks at the controller button, so a
// click goes to the object found in the same frame. The hovered object is kept in the scene: Pick
// compares the old one with the new to detect focus changes, and SendToHovered reads it later.
// Moving the cursor does not touch the ray, which stays as it was until the next BuildRay.
constexpr float kInterfaceWidth = 1024.0f;
constexpr float kInterfaceHeight = 768.0f;
constexpr float kPickAspect = 4.0f / 3.0f;
constexpr float kDefaultFieldOfViewDeg = 55.0f;

// Coordinates travel as raw float bits in integer message fields: 1.0f is sent as 0x3F800000, so a
// receiver must cast the bits back, not convert the number.
int32_t FloatBits(float value) { return std::bit_cast<int32_t>(value); }

}  // namespace

CursorPicker::CursorPicker(scene::Scene& scene, PickerHooks hooks) : scene(scene), hooks(std::move(hooks)) {
  // Starting without a hovered object means the first pick has nobody to send EM_KILLFOCUS to.
  scene.SetHoveredObject(nullptr);
}

void CursorPicker::SetViewport(int newLeft, int newTop, int newRight, int newBottom) {
  left = newLeft;
  top = newTop;
  right = newRight;
  bottom = newBottom;
  if (!hasViewport) {
    hasViewport = true;
    cursorX = Width() / 2;
    cursorY = Height() / 2;
  }
  // Later calls keep the cursor and only pull it inside: at x 700, a window narrowed from 800 to
  // 640 pixels leaves it at 639.
  ClampCursor();
}

void CursorPicker::ClampCursor() {
  // The inner max holds the upper bound at 0 for an empty window; std::clamp is undefined when its
  // upper bound lies below the lower.
  cursorX = std::clamp(cursorX, 0, std::max(Width() - 1, 0));
  cursorY = std::clamp(cursorY, 0, std::max(Height() - 1, 0));
}

void CursorPicker::MoveCursor(int dx, int dy) {
  // Widened first: a huge motion from a broken device cannot wrap around.
  cursorX = static_cast<int>(std::clamp<int64_t>(int64_t{cursorX} + dx, 0, std::max(Width() - 1, 0)));
  cursorY = static_cast<int>(std::clamp<int64_t>(int64_t{cursorY} + dy, 0, std::max(Height() - 1, 0)));
}

void CursorPicker::SetCursor(int x, int y) {
  cursorX = x;
  cursorY = y;
  ClampCursor();
}

float CursorPicker::FieldOfView() const {
  return hooks.fieldOfViewDeg ? hooks.fieldOfViewDeg() : kDefaultFieldOfViewDeg;
}

void CursorPicker::Update() {
  // A quarter pixel per ms of real time, at least one pixel a frame.
  const int step = std::max(static_cast<int>(static_cast<float>(scene.RealFrameTime()) * 0.25f), 1);
  const core::InputState* const input = hooks.input ? &hooks.input() : nullptr;
  if (input) {
    const int dx = (input->keys[core::kKeyControllerRight] - input->keys[core::kKeyControllerLeft]) * step;
    const int dy = (input->keys[core::kKeyControllerUp] - input->keys[core::kKeyControllerDown]) * step;
    if (dx != 0 || dy != 0) {
      MoveCursor(dx, dy);
      if (hooks.warpCursor) hooks.warpCursor(cursorX, Height() - cursorY);
    }
  }
  BuildRay(cursorX, cursorY);
  // With picking off the scene keeps its last hovered object, while the ray is still brought up to
  // date.
  if (scene.GetCursorType() != scene::kCursorDisable) Pick(true);
  if (input) {
    const bool isDown = input->keys[core::kKeyController1] != 0;
    const bool wasDown = input->prevkeys[core::kKeyController1] != 0;
    if (isDown && !wasDown) SendToHovered(scene::EM_LBUTTONDOWN);
    if (!isDown && wasDown) SendToHovered(scene::EM_LBUTTONUP);
  }
}

void CursorPicker::BuildRay(int x, int y) {
  const float w = static_cast<float>(Width());
  const float h = static_cast<float>(Height());
  // An empty window would divide by zero below; returning here keeps the previous ray.
  if (w <= 0.0f || h <= 0.0f) return;
  scene.SetCursorPosition(core::vec3_t(static_cast<float>(x - left) * kInterfaceWidth / w,
                                       static_cast<float>(bottom - y) * kInterfaceHeight / h, 0.0f));
  const float fovDeg = FieldOfView();
  const core::Matrix4x4 view = hooks.viewMatrix ? hooks.viewMatrix() : core::Matrix4x4();
  const float nx = 2.0f * (static_cast<float>(x - left) - w / 2.0f) / w;
  const float ny = 2.0f * (static_cast<float>(y - top) - h / 2.0f) / h;
  // The near plane's half extents at distance 1 are aspect * t across and t up.
  const float t = std::tan(fovDeg * core::kDegToRad * 0.5f);
  // View space looks down negative z. At depth 2 the half extents double too, so the direction is
  // the same as at depth 1: with 55 degrees t is about 0.52, and the left edge (nx = -1) gives x
  // of about -1.39.
  const core::vec3_t q(2.0f * nx * kPickAspect * t, 2.0f * ny * t, -2.0f);
  view.InverseTransformPoint(nearPoint, q);
  view.InverseTransformPoint(eyePoint, 0.0f, 0.0f, 0.0f);
}

void CursorPicker::Pick(bool isPosting) {
  scene::GAME_OBJECT* const previous = scene.HoveredObject();
  scene::GAME_OBJECT* hovered = nullptr;
  scene::message record = scene::MakeMessage(0, 0);

  core::vec3_t direction;
  nearPoint.Sub(direction, eyePoint);
  if (direction.Len() > 0.0f) direction.normalize();
  core::vec3_t hit;
  int boneNumber = 0;
  int triangle = 0;
  hovered = scene.GetRayCollision(eyePoint, direction, hit, boneNumber, triangle, nullptr, kPickRayLength, false,
                                  kPickRayFlags);
  if (hovered) {
    record.lparam = FloatBits(hit.x);
    record.rparam = FloatBits(hit.y);
    record.i[0] = FloatBits(hit.z);
  }

  const float w = static_cast<float>(Width());
  const float h = static_cast<float>(Height());
  if (w > 0.0f && h > 0.0f) {
    const float ix = static_cast<float>(cursorX - left) / w * kInterfaceWidth;
    const float iy = static_cast<float>(bottom - cursorY) / h * kInterfaceHeight;
    float bestDepth = kInterfaceDepthLimit;
    for (scene::GAME_OBJECT* object : scene.InterfaceObjects()) {
      // Objects without bones are legal; they have no box to be under the cursor.
      const scene::Bone* const bone = object->FindBone(0);
      // An object that is not selectable does not block the cursor; one behind it can still be
      // picked.
      if (!object->selectable || !bone) continue;
      core::vec3_t centre;
      bone->centre.Transform(bone->world, centre);
      const core::vec3_t& e = bone->worldExtents;
      if (!(centre.x - e.x <= ix && ix <= centre.x + e.x && centre.y - e.y <= iy && iy <= centre.y + e.y)) continue;
      const float depth = bone->centre.z + bone->position.z;
      // The smallest depth wins: with depths 5, 3 and 3 in list order, the second object is
      // chosen.
      if (!(depth < bestDepth)) continue;  // equal depths: the earlier object stays
      bestDepth = depth;
      hovered = object;
      record.lparam = FloatBits(ix);
      record.rparam = FloatBits(iy);
    }
  }
  scene.SetHoveredObject(hovered);
  // Pick(false) has already replaced the hovered object, so a later posting pick sends no focus
  // messages for that change.
  if (!isPosting) return;
  const auto post = [&](scene::GAME_OBJECT* target, int32_t id) {
    // The record is shared, so EM_KILLFOCUS to the old object carries the coordinates of the new
    // hit.
    record.p_target = target->Handle();
    record.message_id = id;
    (void)scene.PostMessage(record);
  };
  if (hovered) post(hovered, scene::EM_MOUSEOVER);
  if (hovered != previous) {
    if (previous) post(previous, scene::EM_KILLFOCUS);
    if (hovered) post(hovered, scene::EM_SETFOCUS);
  }
}

void CursorPicker::SendToHovered(int messageId) {
  if (scene.GetCursorType() == scene::kCursorDisable) return;
  const uint32_t nowMs = hooks.clockMs ? hooks.clockMs() : 0;
  // Unsigned, as the clock wraps: a press counts when the last one is 300 ms or more
  // behind it.
  if (!(lastButtonMs <= nowMs - kClickSpacingMs)) return;
  // Only an accepted press moves the time: after one at 1000 ms, presses at 1100 and 1200 are
  // dropped and one at 1300 counts. It is stored before the hover test, so a press over nothing
  // also starts the wait.
  lastButtonMs = nowMs;
  scene::GAME_OBJECT* const hovered = scene.HoveredObject();
  if (!hovered) return;
  scene::message record = scene::MakeMessage(messageId, hovered->Handle());
  (void)scene.PostMessage(record);
}

void CursorPicker::OnEscape(int keyCode) {
  if (keyCode != kEscapeKey) return;
  scene::message record = scene::MakeMessage(scene::EM_NOTIFY, 0);
  std::strcpy(record.targetname, "mainmenu");
  (void)scene.PostMessage(record);
}

}  // namespace objects
