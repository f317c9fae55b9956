// The cursor picker: once a frame, before the scene frame, it finds the object under
// the mouse cursor and tells objects when the cursor enters, stays on or leaves them
// and when a button goes down or up over them. It looks at the 3D scene through a ray
// from the eye through the cursor and at the scene's interface objects through their
// boxes in the 1024 x 768 interface layer; an interface object wins over a 3D hit.
// A game controller's stick moves the cursor too, and its first button clicks.
//
// The mouse runs in relative mode, so the cursor is the position the motion events
// add up to, clamped to the window, with y counted from the bottom row. The hovered
// object and the cursor type are the scene's; messages go out through its queue. The
// view, the field of view, the input state, the clock and the warp of the system
// cursor come through PickerHooks, which main fills and tests fake. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "core/Input.h"
#include "core/Matrix.h"
#include "core/Vector.h"

namespace scene {
class Scene;
class GAME_OBJECT;
}  // namespace scene

namespace objects {

// Presses closer than this to the last one considered are dropped.
constexpr uint32_t kClickSpacingMs = 300;
// Interface objects at this depth or deeper are never hovered.
constexpr float kInterfaceDepthLimit = 10000.0f;
constexpr float kPickRayLength = 100000.0f;
constexpr int kPickRayFlags = 4;
constexpr int kEscapeKey = 27;

struct PickerHooks {
  std::function<uint32_t()> clockMs = {};             // the real clock of button presses
  std::function<core::Matrix4x4()> viewMatrix = {};  // the camera's view (rigid)
  std::function<float()> fieldOfViewDeg = {};         // vertical; empty: 55
  std::function<const core::InputState&()> input = {};// this frame's; empty: no controller
  std::function<void(int x, int y)> warpCursor = {};  // window pixels, y from the top
};

class CursorPicker {
 public:
  CursorPicker(scene::Scene& scene, PickerHooks hooks = {});
  virtual ~CursorPicker() = default;
  CursorPicker(const CursorPicker&) = delete;
  CursorPicker& operator=(const CursorPicker&) = delete;

  // main fills the hooks once the render device exists.
  void SetHooks(PickerHooks pickerHooks) { hooks = std::move(pickerHooks); }

  // The window's client rectangle (left, top, right, bottom); the first one puts the
  // cursor in its middle.
  void SetViewport(int left, int top, int right, int bottom);
  // Mouse motion in pixels, dy upwards: the cursor moves and stays in the window.
  void MoveCursor(int dx, int dy);
  // The cursor at x, y (y from the bottom), clamped to the window.
  void SetCursor(int x, int y);

  // Once a frame, before the scene frame: the controller's stick and button, the ray
  // and, unless the cursor type is -1, the pick with its messages.
  void Update();
  // A mouse button (8, 9, 17, 18) to the hovered object, unless the cursor type is -1
  // or the last press considered is less than 300 ms ago.
  void SendToHovered(int messageId);
  // Escape (27) tells "mainmenu" by EM_NOTIFY, whatever the cursor type.
  void OnEscape(int keyCode);

  // Steps of Update, public for tests.
  void BuildRay(int x, int y);
  void Pick(bool isPosting);

  int CursorX() const { return cursorX; }
  int CursorY() const { return cursorY; }
  const core::vec3_t& NearPoint() const { return nearPoint; }
  const core::vec3_t& EyePoint() const { return eyePoint; }

 private:
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  void ClampCursor();
  float FieldOfView() const;

  scene::Scene& scene;
  PickerHooks hooks;
  uint32_t lastButtonMs = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  int cursorX = 0, cursorY = 0;  // window pixels, y from the bottom
  bool hasViewport = false;
  core::vec3_t nearPoint;  // the world point under the cursor at twice the near distance
  core::vec3_t eyePoint;
};

}  // namespace objects
