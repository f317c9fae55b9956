// Input events pushed into SDL's queue the way the system would deliver them and
// taken by the engine's event pump, and virtual joysticks, for the tests of the input
// devices. Headless: SDL's dummy video driver, no display.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/Event.h"

class SdlInputEnvironment {
 public:
  SdlInputEnvironment() {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    Flush();
  }
  ~SdlInputEnvironment() {
    if (joystick) SDL_JoystickClose(joystick);
    SDL_Quit();
  }
  SdlInputEnvironment(const SdlInputEnvironment&) = delete;
  SdlInputEnvironment& operator=(const SdlInputEnvironment&) = delete;

  // Attaches a virtual joystick (before the input devices open, as a controller
  // plugged in before the game started) and keeps a handle to drive it.
  void AttachJoystick(SDL_JoystickType type, int axisCount, int buttonCount, int hatCount) {
    deviceIndex = SDL_JoystickAttachVirtual(type, axisCount, buttonCount, hatCount);
    ASSERT_GE(deviceIndex, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(deviceIndex);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    Flush();
  }
  void DetachJoystick() {
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    SDL_JoystickDetachVirtual(deviceIndex);
  }
  void SetAxis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick, axis, value); }
  void SetButton(int button, bool isDown) {
    SDL_JoystickSetVirtualButton(joystick, button, isDown);
  }
  void SetHat(int hat, Uint8 value) { SDL_JoystickSetVirtualHat(joystick, hat, value); }

  static void Key(SDL_Scancode scancode, bool isDown) {
    SDL_Event event{};
    event.type = isDown ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = isDown ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    Push(event);
  }
  static void MouseMove(int dx, int dy) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    Push(event);
  }
  static void MouseButton(Uint8 button, bool isDown) {
    SDL_Event event{};
    event.type = isDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = isDown ? SDL_PRESSED : SDL_RELEASED;
    Push(event);
  }
  static void Wheel(int y, bool isFlipped = false) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    event.wheel.direction = isFlipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    Push(event);
  }

 private:
  // The pump takes the event at once, as the shell's loop would before the next frame.
  static void Push(SDL_Event& event) {
    EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    Flush();
  }
  static void Flush() {
    platform::Event event;
    while (platform::PollEvent(&event)) {
    }
  }

  int deviceIndex = -1;
  SDL_Joystick* joystick = nullptr;
};
