// The per-frame input poll: what the devices' readings mean to the game. The stick's
// deflection becomes a level of 1, 2 or 4 on the direction keys, the hat and the second
// stick stand in for the mouse, and the mouse movement is smoothed over four frames.
#include "core/Input.h"

#include <cmath>
#include <cstring>

#include "core/Console.h"
#include "platform/InputDevices.h"

namespace core {
namespace {

// The state lives where scripts read it once the script API has placed it there.
InputState ownState{};
InputState* current = &ownState;
uint8_t mouseButtonMirror[kMouseButtonMirrorSize] = {};
bool isReady = false;

// The last three raw movements, newest first, for the smoothing filter.
struct MouseHistory {
  int32_t x[3] = {};
  int32_t y[3] = {};
  bool isFilled = false;
};
MouseHistory history;

// |u| past a quarter, a half and three quarters of the half range gives 1, 2, 4.
int StickLevel(int32_t u) {
  const int32_t magnitude = u < 0 ? -u : u;
  if (magnitude > 24573) return 4;
  if (magnitude > 16382) return 2;
  if (magnitude > 8191) return 1;
  return 0;
}

struct ControllerInput {
  int horizontal = 0;  // + right
  int vertical = 0;    // + up
};

// Controller buttons, hat and sticks; the hat and the Z/Rz stick override the mouse.
void ApplyController(const platform::ControllerReading& pad, uint32_t axisMask, int32_t& x,
                     int32_t& y) {
  for (int i = 0; i < kControllerKeyCount; ++i) {
    current->keys[kKeyController1 + i] = (pad.buttons[i] & 0x80) ? 1 : 0;
  }
  if ((axisMask & platform::kAxisBitPov) && pad.pov != platform::kPovCentred) {
    // Hundredths of a degree clockwise from up; the 0.1 dead band keeps a pure up or
    // down from leaking into X through rounding.
    const float angleRad = float(pad.pov) * 0.00017453294f;
    const float sine = std::sin(angleRad);
    const float cosine = std::cos(angleRad);
    if (sine > 0.1f) x = 20;
    if (sine < -0.1f) x = -20;
    if (cosine > 0.1f) y = 20;
    if (cosine < -0.1f) y = -20;
  }
  ControllerInput stick;
  if ((axisMask & platform::kAxisBitX) && pad.x != platform::kAxisAtRest) {
    const int32_t u = pad.x - platform::kAxisAtRest;
    stick.horizontal = u > 0 ? StickLevel(u) : -StickLevel(u);
  }
  if ((axisMask & platform::kAxisBitY) && pad.y != platform::kAxisAtRest) {
    const int32_t u = pad.y - platform::kAxisAtRest;
    stick.vertical = u < 0 ? StickLevel(u) : -StickLevel(u);  // pushed up is negative
  }
  if ((axisMask & platform::kAxisBitZ) && pad.z != platform::kAxisAtRest) {
    x = (pad.z - platform::kAxisAtRest) / 1024;
  }
  if ((axisMask & platform::kAxisBitRz) && pad.rz != platform::kAxisAtRest) {
    y = (pad.rz - platform::kAxisAtRest) / 1024;
  }
  current->keys[kKeyControllerLeft] = uint8_t(stick.horizontal < 0 ? -stick.horizontal : 0);
  current->keys[kKeyControllerRight] = uint8_t(stick.horizontal > 0 ? stick.horizontal : 0);
  current->keys[kKeyControllerUp] = uint8_t(stick.vertical > 0 ? stick.vertical : 0);
  current->keys[kKeyControllerDown] = uint8_t(stick.vertical < 0 ? -stick.vertical : 0);
}

// mouse = trunc(0.5 * (m0 + 0.5 m1 + 0.25 m2 + 0.125 m3)): weights summing to 1.875, so
// a steady movement comes out slightly slower, and a single jolt fades over four frames.
int32_t Smooth(int32_t newest, const int32_t (&previous)[3]) {
  const float sum = float(newest) + 0.5f * float(previous[0]) + 0.25f * float(previous[1]) +
                    0.125f * float(previous[2]);
  return int32_t(0.5f * sum);
}

void Push(int32_t (&previous)[3], int32_t newest) {
  previous[2] = previous[1];
  previous[1] = previous[0];
  previous[0] = newest;
}

void ApplyMouseFilter(int32_t x, int32_t y) {
  const bool isFiltered = cvar::m_filter && cvar::m_filter->Float() != 0.0f;
  if (!isFiltered) {
    current->mousex = x;
    current->mousey = y;
    history.isFilled = false;
    return;
  }
  if (!history.isFilled) {
    for (int i = 0; i < 3; ++i) {
      history.x[i] = x;
      history.y[i] = y;
    }
    history.isFilled = true;
  }
  current->mousex = Smooth(x, history.x);
  current->mousey = Smooth(y, history.y);
  Push(history.x, x);
  Push(history.y, y);
}

void ApplyMouseKeys(const platform::MouseReading& mouse) {
  const auto held = [&mouse](int button) -> uint8_t {
    return (mouse.buttons[button] & 0x80) ? 1 : 0;
  };
  current->keys[kKeyMouse0] = held(0);
  current->keys[kKeyMouse1] = held(1);
  current->keys[kKeyMouse2] = held(2);
  current->keys[kKeyWheelUp] = mouse.wheel > 0 ? 1 : 0;
  current->keys[kKeyWheelDown] = mouse.wheel < 0 ? 1 : 0;
  for (int button = 3; button < platform::kMouseButtonCount; ++button) {
    current->keys[kKeyMouse3 + button - 3] = held(button);
  }
  mouseButtonMirror[0] = current->keys[kKeyWheelDown];
  mouseButtonMirror[1] = current->keys[kKeyWheelUp];
  mouseButtonMirror[2] = current->keys[kKeyMouse2];
  mouseButtonMirror[3] = current->keys[kKeyMouse0];
  mouseButtonMirror[4] = current->keys[kKeyMouse1];
}

}  // namespace

const InputState& Input() { return *current; }

void PlaceInputState(InputState* place) {
  InputState* const next = place ? place : &ownState;
  if (next == current) return;
  std::memcpy(next, current, sizeof(InputState));
  current = next;
}

const uint8_t* MouseButtonMirror() { return mouseButtonMirror; }

bool InitInput() {
  if (isReady) return true;
  if (!platform::OpenInputDevices()) return false;
  isReady = true;
  return true;
}

void ReleaseInput() {
  isReady = false;
  platform::CloseInputDevices();
}

bool IsInputReady() { return isReady; }

void PollInput() {
  if (!isReady) return;
  std::memcpy(current->prevkeys, current->keys, kKeyCodeCount);
  platform::ReadKeyboard(current->keys);
  platform::MouseReading mouse{};
  platform::ReadMouse(mouse);
  int32_t x = mouse.x;
  int32_t y = mouse.y;
  // SDL never loses the keyboard or the mouse while the window has the focus; a
  // controller that went away is closed by its read and stays absent until the next
  // InitInput, where DirectInput would have failed to re-acquire it.
  if (platform::HasController()) {
    platform::ControllerReading pad{};
    const uint32_t axisMask = platform::ControllerAxisMask();
    if (platform::ReadController(pad)) ApplyController(pad, axisMask, x, y);
  }
  ApplyMouseFilter(x, y);
  ApplyMouseKeys(mouse);
}

}  // namespace core
