/*
 * Drives input polling with SDL events and virtual joysticks and checks the state each poll leaves
 * behind. A test starts the input, posts events, and calls Frame, which polls once and returns the
 * current keys, previous keys and mouse movement. Held keyboard keys read 0x80, mouse and
 * controller buttons read 1, and stick directions read a level. Actions are then looked up through
 * the key bindings, which are shared by the whole process and can be changed by console commands.
 */
#include "core/Input.h"

#include <gtest/gtest.h>

#include <vector>

#include "SdlInputEvents.h"
#include "core/Console.h"
#include "core/KeyBindings.h"

namespace {

using Sdl = SdlInputEnvironment;

// The bindings outlive a test, so the constructor resets them to the defaults. The destructor body
// runs before the members are destroyed, so input is released while sdl still exists.
class InputTest : public ::testing::Test {
 protected:
  InputTest() : console("/korvel/game") {
    core::ClearKeyBindings();
    core::ApplyDefaultKeyBindings();
  }
  ~InputTest() override { core::ReleaseInput(); }

  // A failed ASSERT leaves only this helper; the calling test goes on.
  void Start() { ASSERT_TRUE(core::InitInput()); }

  // Every call is a new poll and moves the current keys into prevkeys. To look at the same frame
  // again, use core::Input() instead.
  const core::InputState& Frame() {
    core::PollInput();
    return core::Input();
  }

  Sdl sdl;
  core::Console console;
};

TEST_F(InputTest, HeldKeyShowsInKeysAndPrevkeysThenReleases) {
  Start();
  Sdl::Key(SDL_SCANCODE_W, true);
  EXPECT_EQ(Frame().keys[17], 0x80);
  EXPECT_EQ(core::Input().prevkeys[17], 0);
  EXPECT_EQ(Frame().keys[17], 0x80);
  EXPECT_EQ(core::Input().prevkeys[17], 0x80);
  Sdl::Key(SDL_SCANCODE_W, false);
  EXPECT_EQ(Frame().keys[17], 0);
  EXPECT_EQ(core::Input().prevkeys[17], 0x80);
}

TEST_F(InputTest, EveryNamedKeyboardKeyCanBePressed) {
  Start();
  std::vector<bool> isReached(core::kKeyCodeCount);
  // Keys are pressed one at a time, and any code that reads 0x80 is marked. Each release is picked
  // up by the next poll, together with the next press.
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    Sdl::Key(SDL_Scancode(scancode), true);
    const core::InputState& state = Frame();
    for (int code = 0; code < core::kKeyCodeCount; ++code) {
      if (state.keys[code] == 0x80) isReached[code] = true;
    }
    Sdl::Key(SDL_Scancode(scancode), false);
  }
  for (const core::KeyName& key : core::kKeyNameTable) {
    // Keyboard codes form two ranges, one below the controller directions and one between them and
    // the mouse buttons. Names outside these ranges cannot come from a scancode and are skipped.
    const bool isKeyboard = key.code < core::kKeyControllerUp ||
                            (key.code > core::kKeyControllerRight && key.code < core::kKeyMouse0);
    if (isKeyboard) {
      EXPECT_TRUE(isReached[key.code]) << key.name;
    }
  }
}

TEST_F(InputTest, MouseButtonsAndWheelGetTheirKeyCodes) {
  Start();
  Sdl::MouseButton(SDL_BUTTON_LEFT, true);
  Sdl::MouseButton(SDL_BUTTON_X2, true);
  Sdl::Wheel(-1);
  const core::InputState& state = Frame();
  EXPECT_EQ(state.keys[core::kKeyMouse0], 1) << "240 is the left button";
  EXPECT_EQ(state.keys[core::kKeyMouse1], 0);
  EXPECT_EQ(state.keys[core::kKeyMouse3 + 1], 1) << "the second side button is MOUSE4";
  EXPECT_EQ(state.keys[core::kKeyWheelDown], 1);
  EXPECT_EQ(state.keys[core::kKeyWheelUp], 0);
  const uint8_t* mirror = core::MouseButtonMirror();
  EXPECT_EQ(mirror[0], 1) << "wheel down";
  EXPECT_EQ(mirror[3], 1) << "left button";
  // The OR is 0 only if all three entries are. The second side button is held at this moment, so
  // it shows in none of them.
  EXPECT_EQ(mirror[1] | mirror[2] | mirror[4], 0);
  EXPECT_EQ(Frame().keys[core::kKeyWheelDown], 0) << "the wheel counts for one frame";
  EXPECT_EQ(core::Input().keys[core::kKeyMouse0], 1) << "a button until released";
  Sdl::MouseButton(8, true);
  EXPECT_EQ(Frame().keys[core::kKeyMouse3 + 4], 1) << "the eighth button is MOUSE7, 249";
  EXPECT_STREQ(core::GetKeyName(core::kKeyMouse3 + 4), "MOUSE7");
}

TEST_F(InputTest, ActionsFollowTheBindings) {
  Start();
  EXPECT_FALSE(Frame().keys[29]);
  EXPECT_FALSE(core::KeyPressed(core::Action::Attack));
  Sdl::Key(SDL_SCANCODE_LCTRL, true);
  Frame();
  EXPECT_TRUE(core::KeyPressed(core::Action::Attack)) << "LEFT_CTRL";
  EXPECT_FALSE(core::KeyPressed(core::Action::Attack, true));
  Sdl::Key(SDL_SCANCODE_LCTRL, false);
  // The Ctrl release and the button press fall into the same poll, so Attack stays pressed without
  // a gap while its source changes.
  Sdl::MouseButton(SDL_BUTTON_LEFT, true);
  Frame();
  EXPECT_TRUE(core::KeyPressed(core::Action::Attack)) << "the left mouse button";
  EXPECT_TRUE(core::KeyPressed(core::Action::Attack, true)) << "LEFT_CTRL a frame ago";
  Sdl::MouseButton(SDL_BUTTON_LEFT, false);
  Frame();
  EXPECT_FALSE(core::KeyPressed(core::Action::Attack));

  // A key holds one action, so this replaces what the right button did before, and AltAttack no
  // longer answers to it.
  console.ExecuteLine("bind mouse1 jump");
  Sdl::MouseButton(SDL_BUTTON_RIGHT, true);
  Frame();
  EXPECT_TRUE(core::KeyPressed(core::Action::Jump));
  EXPECT_FALSE(core::KeyPressed(core::Action::AltAttack));
}

TEST_F(InputTest, MouseSmoothingFollowsTheFilter) {
  Start();
  struct Row {
    float filter;
    std::vector<int> moves;
    std::vector<int> mousex;
    const char* reason;
  };
  // With filter 1 the last four movements weigh 1/2, 1/4, 1/8 and 1/16, together 0.9375. An empty
  // history acts as if filled with the first movement, so a steady 16 gives 15 at once. After -16
  // and then 0 the result is -16 * (1/4 + 1/8 + 1/16) = -7. The jolt of 16 gives 8, 4, 2, 1 and
  // has then left the history.
  const std::vector<Row> rows = {
      {1.0f, {16, 16, 16, 16}, {15, 15, 15, 15}, "a steady 16 comes out as trunc(16 * 0.9375)"},
      {1.0f, {0, 0, 16, 0, 0, 0, 0}, {0, 0, 8, 4, 2, 1, 0}, "a single jolt fades"},
      {1.0f, {-16, 0}, {-15, -7}, "negative movement truncates toward zero"},
      {0.0f, {16, -3, 5}, {16, -3, 5}, "no filter: the raw movement"},
  };
  for (const Row& row : rows) {
    core::cvar::m_filter->floatValue = 0.0f;
    Frame();  // empties the history between rows
    core::cvar::m_filter->floatValue = row.filter;
    for (size_t i = 0; i < row.moves.size(); ++i) {
      // Vertical movement is twice the horizontal, so swapped axes would show up.
      Sdl::MouseMove(row.moves[i], 2 * row.moves[i]);
      const core::InputState& state = Frame();
      EXPECT_EQ(state.mousex, row.mousex[i]) << row.reason << ", frame " << i;
      if (row.filter == 0.0f) {
        EXPECT_EQ(state.mousey, 2 * row.moves[i]) << row.reason;
      }
    }
  }
}

TEST_F(InputTest, NothingChangesWhileNotReady) {
  Start();
  Sdl::Key(SDL_SCANCODE_E, true);
  Frame();
  core::ReleaseInput();
  EXPECT_FALSE(core::IsInputReady());
  // This release happens while input is down, so the key can only read as up later if the
  // restarted input asks for the present key state.
  Sdl::Key(SDL_SCANCODE_E, false);
  EXPECT_EQ(Frame().keys[18], 0x80) << "the state keeps its last contents";
  EXPECT_TRUE(core::InitInput());
  EXPECT_TRUE(core::InitInput()) << "a second start while ready is harmless";
  EXPECT_EQ(Frame().keys[18], 0) << "fresh devices read what is held now";
  // The kept 0x80 moves into prevkeys on the first poll after the restart, so the key still shows
  // a normal release.
  EXPECT_EQ(core::Input().prevkeys[18], 0x80);
}

// The joystick is attached before Start so that it is present when input initialises. Smoothing is
// switched off because sticks, d-pad and hat write to mousex and mousey, where the tests expect
// unfiltered numbers.
class ControllerInputTest : public InputTest {
 protected:
  void StartWithPad() {
    sdl.AttachJoystick(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    console.ExecuteLine("m_filter 0");
    Start();
  }
  void StartWithHatJoystick() {
    sdl.AttachJoystick(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 6, 1);
    console.ExecuteLine("m_filter 0");
    Start();
  }
};

TEST_F(ControllerInputTest, StickDeflectionGivesLevelsOnTheDirectionKeys) {
  StartWithPad();
  struct Row {
    Sint16 x, y;
    int left, right, up, down;
    const char* reason;
  };
  // The level goes 0, 1, 2, 4 by quarters of the deflection, and 3 does not occur: 10000 lies in
  // the second quarter and gives 1, 20000 in the third and gives 2, 24574 already gives 4.
  const Row rows[] = {
      {-32768, 0, 4, 0, 0, 0, "fully left (axis value 0)"},
      {32767, 0, 0, 4, 0, 0, "fully right"},
      {8191, 0, 0, 0, 0, 0, "a quarter is still the dead zone"},
      {8192, 0, 0, 1, 0, 0, "just past a quarter"},
      {16383, 0, 0, 2, 0, 0, "past a half"},
      {-24574, 0, 4, 0, 0, 0, "past three quarters"},
      {0, -32768, 0, 0, 4, 0, "pushed up is negative on the axis"},
      {0, 20000, 0, 0, 0, 2, "pulled down"},
      {-20000, -10000, 2, 0, 1, 0, "a diagonal sets both"},
  };
  for (const Row& row : rows) {
    sdl.SetAxis(0, row.x);
    sdl.SetAxis(1, row.y);
    const core::InputState& state = Frame();
    EXPECT_EQ(state.keys[core::kKeyControllerLeft], row.left) << row.reason;
    EXPECT_EQ(state.keys[core::kKeyControllerRight], row.right) << row.reason;
    EXPECT_EQ(state.keys[core::kKeyControllerUp], row.up) << row.reason;
    EXPECT_EQ(state.keys[core::kKeyControllerDown], row.down) << row.reason;
  }
}

TEST_F(ControllerInputTest, RightStickAndDpadStandInForTheMouse) {
  StartWithPad();
  Sdl::MouseMove(5, 6);
  EXPECT_EQ(Frame().mousex, 5) << "a centred stick leaves the mouse alone";
  EXPECT_EQ(core::Input().mousey, 6);
  sdl.SetAxis(2, 32767);
  sdl.SetAxis(3, -5000);
  // The stick replaces the mouse instead of adding to it: this 5 does not appear in the expected
  // 31, which is 32767 / 1024 cut to a whole number. Likewise -5000 / 1024 = -4.88 becomes -4.
  Sdl::MouseMove(5, 6);
  EXPECT_EQ(Frame().mousex, 31) << "(65534 - 0x7FFF) / 1024";
  EXPECT_EQ(core::Input().mousey, -4) << "truncated toward zero";
  // Both axes go back to the centre so that only the d-pad acts on the next frame.
  sdl.SetAxis(2, 0);
  sdl.SetAxis(3, 0);
  sdl.SetButton(11, true);  // d-pad up
  sdl.SetButton(14, true);  // d-pad right
  EXPECT_EQ(Frame().mousex, 20) << "the right-up diagonal";
  EXPECT_EQ(core::Input().mousey, 20);
}

TEST_F(ControllerInputTest, HatDirectionsOfAPlainJoystick) {
  StartWithHatJoystick();
  struct Row {
    Uint8 hat;
    int x, y;
    const char* reason;
  };
  // Angles are in hundredths of a degree, clockwise from up. Outside the dead band only the sign
  // of sine and cosine counts: 225 degrees gives -20 on both axes, not 20 * -0.707 = -14.
  const Row rows[] = {
      {SDL_HAT_UP, 0, 20, "0 hundredths: cosine 1"},
      {SDL_HAT_RIGHT, 20, 0, "9000: sine 1, the cosine inside the dead band"},
      {SDL_HAT_LEFTDOWN, -20, -20, "22500"},
      {SDL_HAT_CENTERED, 0, 0, "centred: the mouse's own movement"},
  };
  for (const Row& row : rows) {
    sdl.SetHat(0, row.hat);
    const core::InputState& state = Frame();
    EXPECT_EQ(state.mousex, row.x) << row.reason;
    EXPECT_EQ(state.mousey, row.y) << row.reason;
  }
}

TEST_F(ControllerInputTest, ButtonsAreControllerKeysAndBindable) {
  StartWithPad();
  console.ExecuteLine("bind CONTROLLER1 JUMP");
  sdl.SetButton(0, true);   // a
  // Button 10 arrives at the sixth controller key, so SDL button numbers are not simply offsets
  // from kKeyController1.
  sdl.SetButton(10, true);  // right shoulder
  const core::InputState& state = Frame();
  EXPECT_EQ(state.keys[core::kKeyController1], 1);
  EXPECT_EQ(state.keys[core::kKeyController1 + 5], 1)
      << "CONTROLLER6 reads, though it cannot be bound";
  EXPECT_TRUE(core::KeyPressed(core::Action::Jump));
  sdl.SetButton(0, false);
  Frame();
  EXPECT_FALSE(core::KeyPressed(core::Action::Jump));
  EXPECT_TRUE(core::KeyPressed(core::Action::Jump, true));
}

}  // namespace
