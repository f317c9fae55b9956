// The cursor picker on a scene of spy objects and a fake clock: what the pick posts
// (every frame, on entering and leaving), which object wins (depth, order, interface
// over 3D, selectable, bones), the 300 ms click rule, the disabled cursor and Escape,
// the controller's stick and button, the relative mouse and the pick ray.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "objects/CursorPicker.h"
#include "scene/SceneFixture.h"

namespace {

using objects::CursorPicker;

// Lays out objects with boxes, moves a cursor over them and compares the messages the picker
// posts, written as object name and message number, with the expected ones. The picker gets its
// clock, view, field of view and input through hooks that read this fixture's fields, so a test
// steers it by changing them. Update does the whole round of stick, pick and button, while some
// tests call single stages such as Pick or SendToHovered. The picker just queues its messages;
// they reach events in the next Frame, so a comparison comes after one.
class CursorPickerTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    objects::PickerHooks pickerHooks;
    pickerHooks.clockMs = [this] { return buttonClockMs; };
    pickerHooks.viewMatrix = [this] { return view; };
    pickerHooks.fieldOfViewDeg = [this] { return fovDeg; };
    // The return type is written out because a lambda would otherwise return a copy of the input,
    // not a reference to the field.
    pickerHooks.input = [this]() -> const core::InputState& { return input; };
    // Requests to move the system cursor are recorded, so the tests leave the real one alone.
    pickerHooks.warpCursor = [this](int x, int y) { warps.push_back({x, y}); };
    picker = std::make_unique<CursorPicker>(Scene(), pickerHooks);
    // The first viewport also centres the cursor, at (512, 384), where the relative mouse test
    // starts.
    picker->SetViewport(0, 0, 1024, 768);
  }
  void TearDown() override {
    // The picker was built on the scene, so it goes before the scene is torn down.
    picker.reset();
    SceneTest::TearDown();
  }

  // A selectable interface object whose box spans centre +- half in the 1024 x 768
  // layer (y downwards), at depth z.
  scene::GAME_OBJECT* Button(const char* name, float x, float y, float halfWidth, float halfHeight, float z) {
    scene::GAME_OBJECT* const object = MakeObject(name, 1, core::vec3_t(x, y, z));
    (void)object->SetBoneBBox(0, 1.0, core::vec3_t(halfWidth, halfHeight, 1));
    // Brings the box to its place at once, since several tests pick before a Frame has run.
    object->UpdateBones(1);
    object->Selectable(true);
    // The place in this list decides between equal depths, so the order of the Button calls
    // matters.
    Scene().Add(object, scene::kListInterface);
    return object;
  }
  // The cursor over interface point (ix, iy): the window's y counts from the bottom.
  void PointAt(int ix, int iy) { picker->SetCursor(ix, 768 - iy); }
  // One picker update, then a frame that delivers what it posted; the events since.
  std::vector<std::string> UpdateAndDeliver() {
    // Cleared first, so the result holds what this one update caused.
    events.clear();
    picker->Update();
    Frame(10);
    return events;
  }

  std::unique_ptr<CursorPicker> picker;
  uint32_t buttonClockMs = 50000;
  core::Matrix4x4 view;
  float fovDeg = 90.0f;
  core::InputState input{};
  std::vector<std::pair<int, int>> warps;
};

using Events = std::vector<std::string>;

TEST_F(CursorPickerTest, MouseoverComesEveryFrameAndKillfocusBeforeSetfocus) {
  Button("a", 100, 100, 50, 20, 0);
  Button("b", 300, 100, 50, 20, 0);
  // In the events 2 is over, 10 gaining the focus and 11 losing it. Each row starts from the
  // object hovered in the row before, so their order can't be changed.
  const struct {
    int ix, iy;
    Events expected;
    const char* reason;
  } frames[] = {
      {100, 100, {"a 2", "a 10"}, "entering a: over, then focus"},
      {120, 110, {"a 2"}, "staying on a: over every frame, no focus"},
      {100, 100, {"a 2"}, "again"},
      {300, 100, {"b 2", "a 11", "b 10"}, "to b: over b, a loses the focus before b gets it"},
      {600, 500, {"b 11"}, "off every object: b loses the focus"},
      {600, 500, {}, "nothing under the cursor: nothing"},
  };
  for (const auto& row : frames) {
    PointAt(row.ix, row.iy);
    EXPECT_EQ(UpdateAndDeliver(), row.expected) << row.reason;
  }
}

TEST_F(CursorPickerTest, TheSmallerDepthWinsAndTheEarlierObjectOnEqualDepths) {
  const struct {
    float depthA, depthB;
    const char* hovered;
    const char* reason;
  } cases[] = {
      {5, 3, "b", "b is nearer"},
      {3, 5, "a", "a is nearer"},
      {3, 3, "a", "equal depths: the earlier in the list stays"},
      {9999, 20000, "a", "below 10000 counts"},
      {10000, 10001, nullptr, "10000 and deeper are never hovered"},
      {-50, 10000, "a", "negative depths count"},
  };
  for (const auto& row : cases) {
    // The deletion is carried out in the next Frame; without it the buttons of the last row would
    // still compete for the pick.
    Scene().Delete(scene::kDeleteInterface);
    Frame(10);
    ASSERT_TRUE(Scene().InterfaceObjects().empty());
    Button("a", 200, 200, 100, 100, row.depthA);
    Button("b", 250, 250, 100, 100, row.depthB);
    // Box a spans 100 to 300 and box b 150 to 350 on both axes, so this point lies in both and
    // depth alone decides.
    PointAt(230, 230);
    picker->Pick(false);
    const scene::GAME_OBJECT* const hovered = Scene().HoveredObject();
    // EXPECT_STREQ accepts two null pointers as equal, which covers the row where nothing is
    // hovered.
    EXPECT_STREQ(hovered ? hovered->name : nullptr, row.hovered) << row.reason;
  }
}

TEST_F(CursorPickerTest, TheBoxEdgesCountAndObjectsThatCannotBePickedAreSkipped) {
  scene::GAME_OBJECT* const button = Button("a", 200, 200, 50, 20, 0);
  const struct {
    int ix, iy;
    bool isHovered;
    // The box runs from 150 to 250 across and from 180 to 220 down, with both ends included.
    const char* reason;
  } cases[] = {
      {250, 200, true, "right edge"},        {251, 200, false, "one past it"},
      {150, 180, true, "top-left corner"},   {149, 180, false, "left of it"},
      {200, 220, true, "bottom edge"},       {200, 221, false, "below it"},
  };
  for (const auto& row : cases) {
    PointAt(row.ix, row.iy);
    picker->Pick(false);
    EXPECT_EQ(Scene().HoveredObject() == button, row.isHovered) << row.reason;
  }
  PointAt(200, 200);
  // The cursor stays where it is: the pick must drop the object it was hovering, not keep the old
  // answer.
  button->Selectable(false);
  picker->Pick(false);
  EXPECT_EQ(Scene().HoveredObject(), nullptr) << "not selectable";
  // An object without bones under a selectable one is passed over, not read.
  scene::GAME_OBJECT* const boneless = MakeObject("boneless", 0);
  boneless->Selectable(true);
  Scene().Add(boneless, scene::kListInterface);
  picker->Pick(false);
  EXPECT_EQ(Scene().HoveredObject(), nullptr);
  // With both in the list, the one without bones must not end the search or win it.
  button->Selectable(true);
  picker->Pick(false);
  EXPECT_EQ(Scene().HoveredObject(), button);
}

TEST_F(CursorPickerTest, AnInterfaceObjectBeatsA3DHit) {
  // A box 100 ahead of the eye (the view looks down -z), in the middle of the picture.
  scene::GAME_OBJECT* const crate = MakeObject("crate", 1, core::vec3_t(0, 0, -100));
  (void)crate->SetBoneBBox(0, 20.0, core::vec3_t(10, 10, 10));
  crate->UpdateBones(1);
  crate->Selectable(true);
  Scene().Add(crate, scene::kListDynamic);
  // The exact middle, where counting y from the top or from the bottom gives the same 384. The
  // crate and the later button therefore share one cursor position.
  picker->SetCursor(512, 384);
  picker->Update();
  ASSERT_EQ(Scene().HoveredObject(), crate) << "the ray through the middle hits the crate";
  // Taking the front of an empty queue is undefined, so this is an assertion and not just an
  // expectation.
  ASSERT_FALSE(Scene().Queue().empty());
  const scene::message& over = Scene().Queue().front();
  EXPECT_EQ(over.message_id, scene::EM_MOUSEOVER);
  // The message carries the point as raw float bits in its integer fields: x in lparam, y in
  // rparam and z in i[0].
  EXPECT_NEAR(std::bit_cast<float>(over.rparam), 0.0f, 0.01f);
  EXPECT_NEAR(std::bit_cast<float>(over.i[0]), -90.0f, 0.01f) << "the hit point's z: the box's front face";
  // Delivers the crate's messages. It holds the focus from here, which is why the button's arrival
  // later sends it an 11.
  Frame(10);

  scene::GAME_OBJECT* const button = Button("button", 512, 384, 50, 50, 0);
  events.clear();
  picker->Update();
  EXPECT_EQ(Scene().HoveredObject(), button);
  const scene::message& first = Scene().Queue().front();
  EXPECT_EQ(first.p_target, button->Handle());
  EXPECT_EQ(std::bit_cast<float>(first.lparam), 512.0f) << "the interface point";
  EXPECT_EQ(std::bit_cast<float>(first.rparam), 384.0f);
  // An interface object replaces x and y of the point but not z, so this is still the crate's -90
  // and not the button's own depth of 0.
  EXPECT_NEAR(std::bit_cast<float>(first.i[0]), -90.0f, 0.01f) << "the 3D hit's z stays";
  Frame(10);
  EXPECT_EQ(events, (Events{"button 2", "crate 11", "button 10"}));
}

TEST_F(CursorPickerTest, APressWithin300MsOfTheLastOneIsDropped) {
  Button("a", 100, 100, 50, 50, 0);
  PointAt(100, 100);
  // One pick is enough for all rows: SendToHovered goes to the object found last and doesn't
  // search again.
  picker->Pick(false);
  const struct {
    uint32_t atMs;
    int id;
    bool isSent;
    // A dropped press doesn't restart the wait. At 1300 the last one counted is that of 1000, so
    // it is sent; measured from the dropped one at 1299 it would be 1 ms and lost.
    const char* reason;
  } presses[] = {
      {1000, 8, true, "the first press"},
      {1200, 9, false, "released 200 ms after: dropped"},
      {1299, 9, false, "299 ms: dropped"},
      {1300, 9, true, "300 ms after the last one considered: sent"},
      {1500, 17, false, "the right button obeys the same rule"},
      {1600, 17, true, "300 ms"},
      {1600, 18, false, "at once: dropped"},
      {5000, 18, true, "long after"},
  };
  buttonClockMs = 0;
  for (const auto& row : presses) {
    buttonClockMs = row.atMs;
    events.clear();
    picker->SendToHovered(row.id);
    Frame(10);
    EXPECT_EQ(events, row.isSent ? Events{"a " + std::to_string(row.id)} : Events{}) << row.reason;
  }
  // A press over nothing is considered all the same: the next one waits for it.
  PointAt(900, 700);
  picker->Pick(false);
  // A full second after the last press sent, so this one is counted though nothing is there to
  // receive it. Were it ignored, the press at 6200 would be 1200 ms after the one at 5000 and
  // would go out.
  buttonClockMs = 6000;
  picker->SendToHovered(8);
  PointAt(100, 100);
  picker->Pick(false);
  buttonClockMs = 6200;
  events.clear();
  picker->SendToHovered(8);
  Frame(10);
  EXPECT_EQ(events, Events{}) << "200 ms after a press over nothing";
}

TEST_F(CursorPickerTest, CursorTypeMinusOnePostsOnlyTheEscapeNotice) {
  // The name matters: the Escape notice is addressed to "mainmenu" by name, not to a handle, so
  // this button receives it.
  Button("mainmenu", 100, 100, 50, 50, 0);
  PointAt(100, 100);
  Scene().SetCursorType(scene::kCursorDisable);
  EXPECT_EQ(UpdateAndDeliver(), Events{}) << "no pick, no over, no focus";
  events.clear();
  picker->SendToHovered(8);
  picker->SendToHovered(9);
  // Tried before the real key, so that a notice for any key would show in the events.
  picker->OnEscape('A');
  Frame(10);
  EXPECT_EQ(events, Events{}) << "no clicks; other keys are no Escape";
  picker->OnEscape(27);
  // The queue was emptied by the Frame above, so its single entry comes from OnEscape.
  ASSERT_EQ(Scene().Queue().size(), 1u);
  const scene::message& notice = Scene().Queue().front();
  EXPECT_STREQ(notice.targetname, "mainmenu");
  EXPECT_EQ(notice.lparam, 0);
  Frame(10);
  EXPECT_EQ(events, Events{"mainmenu 12"});

  Scene().SetCursorType(0);
  // The focus message shows that nothing was kept as hovered while the cursor was disabled: the
  // object is entered anew.
  EXPECT_EQ(UpdateAndDeliver(), (Events{"mainmenu 2", "mainmenu 10"})) << "picking again";
}

TEST_F(CursorPickerTest, TheStickMovesAtLeastOnePixelAFrameAndStaysInTheWindow) {
  picker->SetCursor(1000, 300);
  const struct {
    int key;
    uint8_t deflection;
    uint32_t frameMs;
    int x, y;
    // The step is the frame time divided by 4 and rounded down, times the deflection, but at least
    // 1: 47 ms at 1 gives 11, and 100 ms at 4 gives 100. The rows build on each other, since the
    // cursor is not put back.
    const char* reason;
  } frames[] = {
      {core::kKeyControllerRight, 1, 1, 1001, 300, "a 1 ms frame still moves 1 px"},
      {core::kKeyControllerRight, 1, 40, 1011, 300, "40 ms: 10 px"},
      {core::kKeyControllerRight, 2, 40, 1023, 300, "20 px more, stopped at the last column"},
      {core::kKeyControllerRight, 4, 40, 1023, 300, "and kept there"},
      {core::kKeyControllerUp, 1, 47, 1023, 311, "up is y up: 47 ms is 11 px"},
      {core::kKeyControllerDown, 4, 100, 1023, 211, "down, 4 x 25"},
      {core::kKeyControllerLeft, 4, 1000, 23, 211, "left, 4 x 250"},
      {core::kKeyControllerLeft, 4, 1000, 0, 211, "the first column"},
      {core::kKeyControllerDown, 4, 1000, 0, 0, "the bottom row"},
  };
  for (const auto& row : frames) {
    // Cleared for each row so that one direction is held at a time.
    input = core::InputState{};
    input.keys[row.key] = row.deflection;
    warps.clear();
    // Runs before the update because the step is taken from the scene's last frame time.
    Frame(row.frameMs);  // the scene's real frame time
    picker->Update();
    EXPECT_EQ(picker->CursorX(), row.x) << row.reason;
    EXPECT_EQ(picker->CursorY(), row.y) << row.reason;
    ASSERT_EQ(warps.size(), 1u) << row.reason;
    EXPECT_EQ(warps[0], std::make_pair(row.x, 768 - row.y)) << "the system cursor follows, y from the top";
  }
  input = core::InputState{};
  warps.clear();
  picker->Update();
  EXPECT_TRUE(warps.empty()) << "no stick: no warp";
}

TEST_F(CursorPickerTest, TheControllersFirstButtonClicksOnItsEdges) {
  Button("a", 100, 100, 50, 50, 0);
  PointAt(100, 100);
  // The first two numbers are the button in this frame and the one before: 1 after 0 sends 8, 0
  // after 1 sends 9, and no change sends neither. The times lie 1000 ms apart so that the 300 ms
  // rule drops nothing.
  const struct {
    uint8_t now, before;
    uint32_t atMs;
    Events expected;
  } frames[] = {
      {1, 0, 1000, {"a 2", "a 10", "a 8"}},
      {1, 1, 2000, {"a 2"}},
      {0, 1, 3000, {"a 2", "a 9"}},
      {0, 0, 4000, {"a 2"}},
  };
  for (const auto& row : frames) {
    input = core::InputState{};
    input.keys[core::kKeyController1] = row.now;
    input.prevkeys[core::kKeyController1] = row.before;
    buttonClockMs = row.atMs;
    EXPECT_EQ(UpdateAndDeliver(), row.expected) << row.atMs;
  }
}

TEST_F(CursorPickerTest, TheRelativeMouseAddsUpAndIsClampedToTheWindow) {
  EXPECT_EQ(picker->CursorX(), 512) << "the first viewport puts the cursor in its middle";
  EXPECT_EQ(picker->CursorY(), 384);
  // The steps build on the row before: 512 + 10 is 522 and 384 - 20 is 364. Clamping keeps x
  // within 0 to 1023 and y within 0 to 767.
  const struct {
    int dx, dy;
    int x, y;
    const char* reason;
  } moves[] = {
      {10, -20, 522, 364, "steps add up"},
      {-5, 3, 517, 367, ""},
      {1000, 0, 1023, 367, "the last column"},
      {1, 1000, 1023, 767, "the top row (y from the bottom)"},
      {-2000000000, -2000000000, 0, 0, "huge motions clamp without wrapping"},
      {-1, -1, 0, 0, "and stay"},
  };
  for (const auto& row : moves) {
    picker->MoveCursor(row.dx, row.dy);
    EXPECT_EQ(picker->CursorX(), row.x) << row.reason;
    EXPECT_EQ(picker->CursorY(), row.y) << row.reason;
  }
  // The limits follow the new viewport, so the last column is 639 and the top row 479.
  picker->SetViewport(0, 0, 640, 480);
  picker->SetCursor(700, 500);
  EXPECT_EQ(picker->CursorX(), 639) << "a smaller window clamps";
  EXPECT_EQ(picker->CursorY(), 479);
}

TEST_F(CursorPickerTest, TheRayRunsFromTheEyeThroughTheCursorAndPlacesTheCursorObject) {
  scene::GAME_OBJECT* const cursor = MakeObject("cursor", 1);
  Scene().Add(cursor, scene::kListInterface);
  // The scene takes the added object as its cursor; the loop below reads the position that
  // BuildRay gives it.
  ASSERT_EQ(Scene().CursorObject(), cursor);
  // The near point lies 2 ahead of the eye. At 90 degrees the half height there is 2 x tan 45 = 2,
  // and the half width 4/3 of that. Column 768 is halfway from the middle to the right edge, hence
  // 4/3.
  const struct {
    int x, y;
    core::vec3_t nearPoint;
    float cursorX, cursorY;
  } cases[] = {
      {512, 384, {0, 0, -2}, 512, 384},
      {1024, 768, {2 * 4.0f / 3.0f, 2, -2}, 1024, 0},
      {0, 0, {-2 * 4.0f / 3.0f, -2, -2}, 0, 768},
      {768, 384, {4.0f / 3.0f, 0, -2}, 768, 384},
  };
  for (const auto& row : cases) {
    // BuildRay takes the point as given: 1024 and 768 are the window's outer edges, one past what
    // SetCursor would allow.
    picker->BuildRay(row.x, row.y);
    EXPECT_NEAR(picker->NearPoint().x, row.nearPoint.x, 1e-5) << row.x;
    EXPECT_NEAR(picker->NearPoint().y, row.nearPoint.y, 1e-5) << row.y;
    EXPECT_NEAR(picker->NearPoint().z, row.nearPoint.z, 1e-5);
    EXPECT_EQ(cursor->bones[0].position.x, row.cursorX);
    // The ray counts y from the bottom, the object from the top, so 768 there becomes 0 here.
    EXPECT_EQ(cursor->bones[0].position.y, row.cursorY) << "interface y counts downwards";
  }
  // The eye and the near point come back through the view's inverse.
  view.Identity();
  view.m[14] = -50.0f;  // the world moved 50 away: the eye sits at z 50
  picker->BuildRay(512, 384);
  EXPECT_NEAR(picker->EyePoint().z, 50.0f, 1e-5);
  // The near point is still 2 ahead of the eye along -z: 50 - 2 is 48.
  EXPECT_NEAR(picker->NearPoint().z, 48.0f, 1e-5);
}

}  // namespace
