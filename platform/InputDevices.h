// The keyboard, the mouse and the first game controller, read the way DirectInput
// presented them: a 256-byte keyboard state by DirectInput scan code, the mouse's
// relative movement with wheel and eight buttons, and the controller as absolute axes
// (0 to 65535, 0x7FFF at rest), a point-of-view hat and buttons. Nothing here decides
// what a reading means; core/Input.cpp does. Non-exclusive: other programs keep their
// input, and only the focused window's events arrive.
//
// Keyboard and mouse events are seen through the event pump's one listener
// (platform/Event.h), which the open devices hold; the shell pumps as it always does.
// Main thread only, like the window.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

constexpr int kKeyboardStateSize = 256;
constexpr int kMouseButtonCount = 8;
constexpr int kControllerButtonCount = 32;
constexpr int32_t kAxisAtRest = 0x7FFF;
constexpr uint32_t kPovCentred = 0xFFFFFFFF;

// Bits of ControllerAxisMask: which parts the controller has.
enum ControllerAxisBit : uint32_t {
  kAxisBitX = 1,
  kAxisBitY = 2,
  kAxisBitZ = 4,
  kAxisBitRx = 8,
  kAxisBitRy = 16,
  kAxisBitRz = 32,
  kAxisBitSlider = 64,
  kAxisBitPov = 128,
};

struct MouseReading {
  int32_t x;      // movement since the last read, right positive
  int32_t y;      // down positive
  int32_t wheel;  // away from the user positive
  uint8_t buttons[kMouseButtonCount];  // 0x80 held: 0 left, 1 right, 2 middle, 3.. extra
};

struct ControllerReading {
  int32_t x, y, z, rx, ry, rz, slider;  // 0..65535, kAxisAtRest for a centred or absent axis
  uint32_t pov;  // hat in hundredths of a degree clockwise from up, or kPovCentred
  uint8_t buttons[kControllerButtonCount];  // 0x80 held
};

// Opens the keyboard and the mouse (the mouse in relative mode when a window exists)
// and the first game controller that opens; a missing controller is simply absent.
// Always succeeds on this platform; the result stays for the callers' sake.
bool OpenInputDevices();
void CloseInputDevices();

// The keyboard state: kKeyboardStateSize bytes, 0x80 for every key held.
void ReadKeyboard(uint8_t* state);

// Movement and wheel gathered since the last read, and the buttons held now.
void ReadMouse(MouseReading& reading);

bool HasController();
uint32_t ControllerAxisMask();

// False when the controller has gone (unplugged); it is then closed and absent.
bool ReadController(ControllerReading& reading);

// A keyboard key by the name DirectInput gave its code (without "DIK_"): the "input"
// script header declares each as DIK_<name>. In DirectInput code order.
struct DirectInputKey {
  const char* name;
  int code;
};
std::span<const DirectInputKey> DirectInputKeys();

}  // namespace platform
