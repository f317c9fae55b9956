// The per-frame input state of the engine: one byte per key code for this frame and the
// one before, and the mouse movement of the frame. Keyboard keys use DirectInput scan
// codes (the numbers config.cfg, key names and scripts use); mouse buttons, the wheel
// and the game controller get codes of their own so they can be bound like keys.
// The devices themselves are platform/InputDevices.h; what their readings mean here
// (levels of a stick, the hat as a look direction, mouse smoothing) is decided in
// Input.cpp. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace core {

constexpr int kKeyCodeCount = 256;
constexpr uint8_t kKeyDown = 0x80;  // a keyboard key held; other codes hold small values

// Key codes that are not keyboard scan codes. The controller's stick directions hold its
// deflection (1, 2 or 4), the others 0 or 1.
constexpr int kKeyControllerUp = 96;
constexpr int kKeyControllerDown = 97;
constexpr int kKeyControllerLeft = 98;
constexpr int kKeyControllerRight = 99;
constexpr int kKeyMouse0 = 240;  // left button
constexpr int kKeyMouse1 = 241;  // right button
constexpr int kKeyMouse2 = 242;  // middle button
constexpr int kKeyWheelUp = 243;
constexpr int kKeyWheelDown = 244;
constexpr int kKeyMouse3 = 245;  // buttons 3 to 7 follow: 245 to 249
constexpr int kKeyController1 = 250;  // controller buttons 0 to 5: 250 to 255
constexpr int kControllerKeyCount = 6;

// Scripts see these four under the same names, so the record keeps its layout.
struct InputState {
  uint8_t keys[kKeyCodeCount];      // this frame
  uint8_t prevkeys[kKeyCodeCount];  // keys as they were before this frame's poll
  int32_t mousex;                   // movement of the frame in mouse counts, smoothed
  int32_t mousey;                   // when m_filter is set; down is positive
};
static_assert(sizeof(InputState) == 520);
static_assert(offsetof(InputState, prevkeys) == 256 && offsetof(InputState, mousex) == 512);

// The mouse keys again, each 0 or 1, in this order: wheel down, wheel up, middle,
// left and right button (the values of key codes 244, 243, 242, 240, 241).
constexpr int kMouseButtonMirrorSize = 5;

// The engine-wide state. Keeps its last contents while the devices are not ready.
const InputState& Input();
// Moves the state to place, contents included (null: back to the input's own), so
// scripts read keys in place. Before anyone keeps the address of Input(): once at
// start, right after the script space exists.
void PlaceInputState(InputState* place);
const uint8_t* MouseButtonMirror();

// Opens the keyboard, the mouse (relative mode) and the first game controller that
// opens. Called when the window is created and on every focus gain; a second call while
// ready keeps the open devices and returns true. False when the devices cannot be
// opened: the game then runs without input. Keyboard and mouse events arrive through
// the event pump's listener, which the devices hold while open.
bool InitInput();

// Closes the devices (focus loss, window destruction); the state keeps its contents.
void ReleaseInput();

bool IsInputReady();

// Reads every device once and fills the state for this frame: first thing in every
// frame, never twice in one frame (prevkeys would lose the last frame). Reads the
// console variable m_filter.
void PollInput();

}  // namespace core
