/*
 * Drives the input devices with synthetic SDL events and checks the keyboard, mouse and controller
 * readings, which use DirectInput's codes and ranges. A test opens the devices, sends events
 * through SdlInputEnvironment and then reads the state back. Mouse movement and wheel gather
 * between reads, while keys and buttons stay down until released, so the tables release each one
 * before the next row. Controllers are attached before opening, and the fixture closes the devices
 * after each test.
 */
#include "platform/InputDevices.h"

#include <gtest/gtest.h>

#include <cstring>

#include "SdlInputEvents.h"

namespace {

class InputDevicesTest : public ::testing::Test {
 protected:
  void Open() { ASSERT_TRUE(platform::OpenInputDevices()); }
  // The body of a destructor runs before the members are destroyed, so the devices close while sdl
  // still exists. After a test that closed them itself this is a second close.
  ~InputDevicesTest() override { platform::CloseInputDevices(); }

  // The one keyboard byte that is set, or -1 when none or several are.
  static int HeldKey() {
    uint8_t state[platform::kKeyboardStateSize];
    platform::ReadKeyboard(state);
    int held = -1;
    for (int code = 0; code < platform::kKeyboardStateSize; ++code) {
      if (state[code] == 0) continue;
      // A byte other than 0x80 also gives -1, so a returned code means exactly one key is down and
      // has the value expected for a pressed key.
      if (held >= 0 || state[code] != 0x80) return -1;
      held = code;
    }
    return held;
  }

  // Built before the test body runs, so it is there before Open is called.
  SdlInputEnvironment sdl;
};

TEST_F(InputDevicesTest, KeysArriveByDirectInputScanCode) {
  Open();
  struct Row {
    SDL_Scancode scancode;
    int code;
    const char* reason;
  };
  const Row rows[] = {
      {SDL_SCANCODE_ESCAPE, 1, "the first code"},
      {SDL_SCANCODE_W, 17, "letters by position"},
      {SDL_SCANCODE_GRAVE, 41, "the console key"},
      {SDL_SCANCODE_BACKSLASH, 43, "backslash"},
      {SDL_SCANCODE_KP_MULTIPLY, 55, "KP_STAR"},
      {SDL_SCANCODE_F12, 88, "F11 and F12 stand apart from F1-F10"},
      {SDL_SCANCODE_F15, 102, "F15"},
      {SDL_SCANCODE_KP_ENTER, 156, "extended keys have the high bit"},
      {SDL_SCANCODE_RCTRL, 157, "RIGHT_CTRL"},
      {SDL_SCANCODE_KP_DIVIDE, 181, "KP_SLASH"},
      {SDL_SCANCODE_PRINTSCREEN, 183, "PRINTSCR"},
      {SDL_SCANCODE_PAUSE, 197, "PAUSE"},
      {SDL_SCANCODE_UP, 200, "arrows are the extended codes"},
      {SDL_SCANCODE_DELETE, 211, "DEL"},
  };
  for (const Row& row : rows) {
    // One key at a time: HeldKey gives a code only while a single byte is set.
    SdlInputEnvironment::Key(row.scancode, true);
    EXPECT_EQ(HeldKey(), row.code) << row.reason;
    SdlInputEnvironment::Key(row.scancode, false);
    EXPECT_EQ(HeldKey(), -1) << row.reason << ": released";
  }
}

// Presses every SDL scan code in turn. Codes 96 to 99 and those from 0xF0 up must stay free of
// keys, and no two keys may share a code.
TEST_F(InputDevicesTest, NoKeyReachesTheMouseAndControllerCodes) {
  Open();
  bool isUsed[platform::kKeyboardStateSize] = {};
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    SdlInputEnvironment::Key(SDL_Scancode(scancode), true);
    const int code = HeldKey();
    SdlInputEnvironment::Key(SDL_Scancode(scancode), false);
    // Many SDL scan codes have no DirectInput code and set no byte. They are skipped, which also
    // keeps -1 from being used as an index.
    if (code < 0) continue;
    EXPECT_LT(code, 0xF0) << "scan code " << scancode;
    EXPECT_FALSE(code >= 96 && code <= 99) << "scan code " << scancode;
    EXPECT_FALSE(isUsed[code]) << "two keys on code " << code;
    isUsed[code] = true;
  }
}

TEST_F(InputDevicesTest, EventsBeforeOpeningOrAfterClosingAreNotSeen) {
  // W goes down before the first opening and A between closing and reopening. Neither is released,
  // yet both openings must start with an empty keyboard.
  SdlInputEnvironment::Key(SDL_SCANCODE_W, true);
  Open();
  EXPECT_EQ(HeldKey(), -1);
  platform::CloseInputDevices();
  SdlInputEnvironment::Key(SDL_SCANCODE_A, true);
  ASSERT_TRUE(platform::OpenInputDevices());
  EXPECT_EQ(HeldKey(), -1);
}

TEST_F(InputDevicesTest, MouseMovementAndWheelGatherUntilRead) {
  Open();
  SdlInputEnvironment::MouseMove(3, -2);
  SdlInputEnvironment::MouseMove(4, 5);
  SdlInputEnvironment::Wheel(1);
  SdlInputEnvironment::Wheel(2);
  // The second argument marks the wheel as flipped, so this step counts as -1 and the sum is 1 + 2
  // - 1 = 2. The movements add up to 3 + 4 = 7 and -2 + 5 = 3.
  SdlInputEnvironment::Wheel(1, true);
  platform::MouseReading mouse{};
  platform::ReadMouse(mouse);
  EXPECT_EQ(mouse.x, 7);
  EXPECT_EQ(mouse.y, 3);
  EXPECT_EQ(mouse.wheel, 2) << "a flipped wheel counts the other way";
  // No event came since the last read, so anything but 0 would be movement handed out twice.
  platform::ReadMouse(mouse);
  EXPECT_EQ(mouse.x, 0) << "a read takes the movement";
  EXPECT_EQ(mouse.wheel, 0);
}

// SDL counts left, middle, right from 1, while the reading has right before middle. So SDL's 2 and
// 3 change places, and from 4 on the index is the SDL number less one.
TEST_F(InputDevicesTest, MouseButtonsInDirectInputOrder) {
  Open();
  struct Row {
    Uint8 sdlButton;
    int index;
    const char* reason;
  };
  const Row rows[] = {
      {SDL_BUTTON_LEFT, 0, "left is button 0"},
      {SDL_BUTTON_RIGHT, 1, "right is button 1"},
      {SDL_BUTTON_MIDDLE, 2, "middle is button 2"},
      {SDL_BUTTON_X1, 3, "the side buttons follow"},
      {SDL_BUTTON_X2, 4, "second side button"},
      {6, 5, "the extra buttons of larger mice follow"},
      {8, 7, "the eighth and last button"},
  };
  for (const Row& row : rows) {
    SdlInputEnvironment::MouseButton(row.sdlButton, true);
    platform::MouseReading mouse{};
    platform::ReadMouse(mouse);
    for (int i = 0; i < platform::kMouseButtonCount; ++i) {
      // All buttons are checked, not just the expected one, so a press that also sets a neighbour
      // fails.
      EXPECT_EQ(mouse.buttons[i], i == row.index ? 0x80 : 0) << row.reason << ", button " << i;
    }
    // Without the release this button would still be down in the next row's reading.
    SdlInputEnvironment::MouseButton(row.sdlButton, false);
  }
}

TEST_F(InputDevicesTest, ButtonsPastTheEighthPressNothing) {
  Open();
  // 9 is the first number past the last button and would land on index 8, just outside the array;
  // 255 is the largest value a Uint8 holds.
  for (const Uint8 button : {Uint8{9}, Uint8{10}, Uint8{255}}) {
    SdlInputEnvironment::MouseButton(button, true);
    platform::MouseReading mouse{};
    platform::ReadMouse(mouse);
    for (int i = 0; i < platform::kMouseButtonCount; ++i) {
      EXPECT_EQ(mouse.buttons[i], 0) << "SDL button " << int{button} << " must not press button " << i;
    }
    SdlInputEnvironment::MouseButton(button, false);
  }
}

TEST_F(InputDevicesTest, KnownPadIsPresentedInTheCommonDirectInputLayout) {
  // Six axes, 15 buttons and no hat. The mask below still has the POV bit, because the d-pad
  // buttons of a known pad are presented as one, and it names only four of the axes.
  sdl.AttachJoystick(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  Open();
  ASSERT_TRUE(platform::HasController());
  EXPECT_EQ(platform::ControllerAxisMask(), uint32_t(platform::kAxisBitX | platform::kAxisBitY |
                                                     platform::kAxisBitZ | platform::kAxisBitRz |
                                                     platform::kAxisBitPov));
  // The virtual pad's layout: axes leftx, lefty, rightx, righty; buttons a, b, x, y,
  // back, guide, start, leftstick, rightstick, leftshoulder, rightshoulder, d-pad.
  sdl.SetAxis(0, -32768);
  // The rest position 0x7FFF (32767) is added to SDL's signed value: 32767 + 32767 = 65534. Full
  // left gives -32768 + 32767 = -1, which is clamped to 0.
  sdl.SetAxis(1, 32767);
  sdl.SetAxis(2, 1024);
  sdl.SetAxis(3, -2048);
  sdl.SetButton(0, true);   // a
  sdl.SetButton(10, true);  // right shoulder
  sdl.SetButton(11, true);  // d-pad up
  sdl.SetButton(14, true);  // d-pad right
  platform::ControllerReading pad{};
  ASSERT_TRUE(platform::ReadController(pad));
  EXPECT_EQ(pad.x, 0) << "full left clamps to the bottom of the range";
  EXPECT_EQ(pad.y, 65534);
  EXPECT_EQ(pad.z, 0x7FFF + 1024) << "the right stick is Z";
  EXPECT_EQ(pad.rz, 0x7FFF - 2048) << "and Rz";
  EXPECT_EQ(pad.rx, 0x7FFF) << "absent axes rest";
  // POV angles are hundredths of a degree, clockwise from up, so up and right together are 45
  // degrees, or 4500.
  EXPECT_EQ(pad.pov, 4500u) << "up and right on the d-pad";
  EXPECT_EQ(pad.buttons[0], 0x80);
  // The right shoulder is SDL's button 10 and arrives at index 5, so the SDL order is not passed
  // on as it is.
  EXPECT_EQ(pad.buttons[5], 0x80) << "shoulders follow the four face buttons";
  // The OR is 0 only when all four are, so none of the pressed buttons may show up at these
  // places.
  EXPECT_EQ(pad.buttons[1] | pad.buttons[2] | pad.buttons[3] | pad.buttons[4], 0);
}

TEST_F(InputDevicesTest, OtherJoysticksGiveTheirAxesInOrderAndTheirFirstHat) {
  // Three axes, eight buttons and one hat, with no known layout: axes go by index to X, Y and Z,
  // buttons keep their numbers and the hat becomes the POV.
  sdl.AttachJoystick(SDL_JOYSTICK_TYPE_UNKNOWN, 3, 8, 1);
  Open();
  ASSERT_TRUE(platform::HasController());
  EXPECT_EQ(platform::ControllerAxisMask(), uint32_t(platform::kAxisBitX | platform::kAxisBitY |
                                                     platform::kAxisBitZ | platform::kAxisBitPov));
  sdl.SetAxis(2, 100);
  sdl.SetHat(0, SDL_HAT_LEFTDOWN);
  sdl.SetButton(7, true);
  platform::ControllerReading pad{};
  ASSERT_TRUE(platform::ReadController(pad));
  EXPECT_EQ(pad.x, 0x7FFF);
  EXPECT_EQ(pad.z, 0x7FFF + 100);
  // Left and down is 225 degrees clockwise from up, in hundredths.
  EXPECT_EQ(pad.pov, 22500u);
  EXPECT_EQ(pad.buttons[7], 0x80);
  sdl.SetHat(0, SDL_HAT_CENTERED);
  ASSERT_TRUE(platform::ReadController(pad));
  EXPECT_EQ(pad.pov, platform::kPovCentred);
}

TEST_F(InputDevicesTest, UnpluggedControllerBecomesAbsent) {
  sdl.AttachJoystick(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  Open();
  ASSERT_TRUE(platform::HasController());
  sdl.DetachJoystick();
  platform::ControllerReading pad{};
  // The failed read is what is checked first; afterwards HasController must also say no, and the
  // reading holds an axis at rest.
  EXPECT_FALSE(platform::ReadController(pad));
  EXPECT_FALSE(platform::HasController());
  EXPECT_EQ(pad.x, platform::kAxisAtRest);
}

// The mouse goes to relative mode while a window exists, and leaves it on closing.
TEST_F(InputDevicesTest, OpensAndClosesBesideAWindow) {
  // The window has to exist before Open, since the mouse mode depends on it.
  SDL_Window* window = SDL_CreateWindow("input", 0, 0, 64, 64, 0);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  Open();
  SdlInputEnvironment::Key(SDL_SCANCODE_SPACE, true);
  EXPECT_EQ(HeldKey(), 57);
  // Closed here and not left to the fixture, so the mouse mode can be checked while the window
  // still exists.
  platform::CloseInputDevices();
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  SDL_DestroyWindow(window);
}

}  // namespace
