// SDL in the place of DirectInput's keyboard, mouse and joystick devices.
//
// Keyboard and mouse: the event pump's listener (platform/Event.h) keeps a live copy of
// the keyboard by DirectInput code and gathers mouse movement, wheel and buttons from
// every event the pump takes; the reads copy that out once per frame. So input pushed
// into SDL's queue or posted to the pump counts like the real thing, and nobody has to
// forward anything.
//
// Controller: read from SDL's joystick state at the read. A pad SDL knows the layout of
// is presented as the common DirectInput pad was: left stick X/Y, right stick Z/Rz,
// d-pad as the hat, face buttons then shoulder buttons; any other joystick gives its
// axes in order as X, Y, Z, Rx, Ry, Rz, slider and its first hat.
#include "platform/InputDevices.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/Event.h"
#include "platform/InputDevicesLocal.h"

namespace platform {
namespace {

constexpr uint8_t kHeld = 0x80;
constexpr uint32_t kControllerSubsystems = SDL_INIT_GAMECONTROLLER;

// Filled by the pump's listener, emptied by the reads; main thread only, like the pump.
struct LiveInput {
  uint8_t keyboard[kKeyboardStateSize] = {};
  int32_t mouseX = 0, mouseY = 0, wheel = 0;
  uint8_t mouseButtons[kMouseButtonCount] = {};
};

struct Devices {
  bool isOpen = false;
  bool hasControllerSubsystem = false;
  bool hasRelativeMouse = false;
  SDL_Joystick* joystick = nullptr;
  SDL_GameController* pad = nullptr;  // set when SDL knows the joystick's layout
  uint32_t axisMask = 0;
};

LiveInput live;
Devices devices;

// SDL numbers buttons 1 left, 2 middle, 3 right, 4 and 5 the side buttons, 6 to 8 the
// extra ones; DirectInput 0 left, 1 right, 2 middle, then the others in SDL's order.
int DirectInputMouseButton(int sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return sdlButton - 1;  // 4 -> 3, 5 -> 4, ... 8 -> 7
  }
}

void SetMouseButton(int sdlButton, bool isDown) {
  const int index = DirectInputMouseButton(sdlButton);
  if (index >= 0 && index < kMouseButtonCount) live.mouseButtons[index] = isDown ? kHeld : 0;
}

void OnEvent(const Event& event, void*) {
  switch (event.type) {
    case EventType::KeyDown:
    case EventType::KeyUp:
      if (const int code = DirectInputCodeOfScancode(event.scancode)) {
        live.keyboard[code] = event.type == EventType::KeyDown ? kHeld : 0;
      }
      break;
    case EventType::MouseMove:
      live.mouseX += event.dx;
      live.mouseY += event.dy;
      break;
    case EventType::MouseButtonDown:
    case EventType::MouseButtonUp:
      SetMouseButton(int(event.button), event.type == EventType::MouseButtonDown);
      break;
    case EventType::MouseWheel:
      live.wheel += event.wheel;
      break;
    default:
      break;
  }
}

// What is held at the moment the devices open counts, as a fresh DirectInput device
// reported it.
void SeedLiveInput() {
  std::memset(live.keyboard, 0, sizeof live.keyboard);
  std::memset(live.mouseButtons, 0, sizeof live.mouseButtons);
  live.mouseX = live.mouseY = live.wheel = 0;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  int scancodeCount = 0;
  const Uint8* held = SDL_GetKeyboardState(&scancodeCount);
  for (int scancode = 0; held && scancode < scancodeCount; ++scancode) {
    if (!held[scancode]) continue;
    if (const int code = DirectInputCodeOfScancode(scancode)) live.keyboard[code] = kHeld;
  }
  const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
  for (int sdlButton = 1; sdlButton <= 32; ++sdlButton) {
    if (buttons & SDL_BUTTON(sdlButton)) SetMouseButton(sdlButton, true);
  }
}

void OpenFirstController() {
  if (SDL_InitSubSystem(kControllerSubsystems) != 0) return;
  devices.hasControllerSubsystem = true;
  const int count = SDL_NumJoysticks();
  for (int index = 0; index < count && !devices.joystick; ++index) {
    if (SDL_IsGameController(index)) {
      devices.pad = SDL_GameControllerOpen(index);
      if (devices.pad) devices.joystick = SDL_GameControllerGetJoystick(devices.pad);
    } else {
      devices.joystick = SDL_JoystickOpen(index);
    }
  }
  if (!devices.joystick) return;
  if (devices.pad) {
    devices.axisMask = kAxisBitX | kAxisBitY | kAxisBitZ | kAxisBitRz | kAxisBitPov;
    return;
  }
  const uint32_t axisBits[] = {kAxisBitX, kAxisBitY, kAxisBitZ, kAxisBitRx,
                               kAxisBitRy, kAxisBitRz, kAxisBitSlider};
  const int axisCount = std::min<int>(SDL_JoystickNumAxes(devices.joystick), 7);
  for (int axis = 0; axis < axisCount; ++axis) devices.axisMask |= axisBits[axis];
  if (SDL_JoystickNumHats(devices.joystick) > 0) devices.axisMask |= kAxisBitPov;
}

void CloseController() {
  if (devices.pad) {
    SDL_GameControllerClose(devices.pad);
  } else if (devices.joystick) {
    SDL_JoystickClose(devices.joystick);
  }
  devices.pad = nullptr;
  devices.joystick = nullptr;
  devices.axisMask = 0;
}

// SDL's -32768..32767 on DirectInput's 0..65535 with SDL's rest (0) on 0x7FFF, where
// the engine takes an axis as centred; the far ends clamp by one count.
int32_t DirectInputAxis(Sint16 value) {
  return std::clamp<int32_t>(int32_t{value} + kAxisAtRest, 0, 0xFFFF);
}

uint32_t PovOfHat(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentred;
  }
}

void ReadPad(ControllerReading& reading) {
  SDL_GameController* pad = devices.pad;
  reading.x = DirectInputAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
  reading.y = DirectInputAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
  reading.z = DirectInputAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX));
  reading.rz = DirectInputAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
  const auto held = [pad](SDL_GameControllerButton button) {
    return SDL_GameControllerGetButton(pad, button) != 0;
  };
  Uint8 hat = SDL_HAT_CENTERED;
  if (held(SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
  if (held(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= SDL_HAT_DOWN;
  if (held(SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= SDL_HAT_LEFT;
  if (held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= SDL_HAT_RIGHT;
  reading.pov = PovOfHat(hat);
  // The order of the common DirectInput pad: four face buttons, then the shoulders.
  constexpr SDL_GameControllerButton kButtonOrder[] = {
      SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,
      SDL_CONTROLLER_BUTTON_X,          SDL_CONTROLLER_BUTTON_Y,
      SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
      SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_START,
      SDL_CONTROLLER_BUTTON_LEFTSTICK,  SDL_CONTROLLER_BUTTON_RIGHTSTICK,
      SDL_CONTROLLER_BUTTON_GUIDE,
  };
  for (size_t i = 0; i < std::size(kButtonOrder); ++i) {
    reading.buttons[i] = held(kButtonOrder[i]) ? kHeld : 0;
  }
}

void ReadJoystick(ControllerReading& reading) {
  SDL_Joystick* joystick = devices.joystick;
  int32_t* const axes[] = {&reading.x, &reading.y, &reading.z, &reading.rx,
                           &reading.ry, &reading.rz, &reading.slider};
  const int axisCount = std::min<int>(SDL_JoystickNumAxes(joystick), 7);
  for (int axis = 0; axis < axisCount; ++axis) {
    *axes[axis] = DirectInputAxis(SDL_JoystickGetAxis(joystick, axis));
  }
  if (SDL_JoystickNumHats(joystick) > 0) reading.pov = PovOfHat(SDL_JoystickGetHat(joystick, 0));
  const int buttonCount = std::min(SDL_JoystickNumButtons(joystick), kControllerButtonCount);
  for (int button = 0; button < buttonCount; ++button) {
    reading.buttons[button] = SDL_JoystickGetButton(joystick, button) ? kHeld : 0;
  }
}

}  // namespace

bool OpenInputDevices() {
  if (devices.isOpen) return true;
  SeedLiveInput();
  SetEventListener(OnEvent, nullptr);
  // Relative mode needs a video system; headless tests have only the event queue.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    devices.hasRelativeMouse = SDL_SetRelativeMouseMode(SDL_TRUE) == 0;
  }
  OpenFirstController();
  devices.isOpen = true;
  return true;
}

void CloseInputDevices() {
  if (!devices.isOpen) return;
  CloseController();
  if (devices.hasControllerSubsystem) SDL_QuitSubSystem(kControllerSubsystems);
  devices.hasControllerSubsystem = false;
  // The window may have gone first; closing the video system ended relative mode then.
  if (devices.hasRelativeMouse && SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(SDL_FALSE);
  devices.hasRelativeMouse = false;
  SetEventListener(nullptr, nullptr);
  devices.isOpen = false;
}

void ReadKeyboard(uint8_t* state) {
  std::memcpy(state, live.keyboard, kKeyboardStateSize);
}

void ReadMouse(MouseReading& reading) {
  reading.x = live.mouseX;
  reading.y = live.mouseY;
  reading.wheel = live.wheel;
  std::memcpy(reading.buttons, live.mouseButtons, kMouseButtonCount);
  live.mouseX = live.mouseY = live.wheel = 0;
}

bool HasController() { return devices.joystick != nullptr; }

uint32_t ControllerAxisMask() { return devices.axisMask; }

bool ReadController(ControllerReading& reading) {
  reading = ControllerReading{};
  reading.x = reading.y = reading.z = reading.rx = reading.ry = reading.rz = reading.slider =
      kAxisAtRest;
  reading.pov = kPovCentred;
  if (!devices.joystick) return false;
  SDL_GameControllerUpdate();  // brings in the state once per frame, whoever pumps events
  if (!SDL_JoystickGetAttached(devices.joystick)) {
    CloseController();
    return false;
  }
  if (devices.pad) {
    ReadPad(reading);
  } else {
    ReadJoystick(reading);
  }
  return true;
}

}  // namespace platform
