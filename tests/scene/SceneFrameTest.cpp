// The scene frame on a clock the test steps: frame time and game speed, the physics
// accumulator, the paused flag, quick keys, the room lines, statistics and screenshots.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RandomLevel.h"
#include "SceneFixture.h"
#include "core/ResourceList.h"
#include "scene/Scene.h"

namespace {

using core::vec3_t;
using scene::Scene;

// Checks the arithmetic of frame time and physics steps on plain functions, then the whole frame
// on a scene whose clock moves only when a test calls Frame. Each frame turns real milliseconds
// into game time, feeds the physics accumulator, delivers messages and handles requests such as
// saves and screenshots; hooks record what it asked for. The row tables that run frames build on
// one another: counts, logs and the last room carry over, so their order matters. Tests that
// change hooks after SetUp call MakeScene again.
TEST(SceneClock, ScaledFrameTimeFollowsTheFrameRules) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    uint32_t realMs;
    float speed;
    uint32_t frameMs;
    const char* reason;
  };
  // The base is realMs x speed. When 1000 / realMs is below 20, it is multiplied by (1000 /
  // realMs) x 0.05, which cancels the frame length and leaves about 50 x speed: 100 x 10 x 0.05 =
  // 50. The result is truncated, not rounded, so 49.99 gives 49.
  const Row rows[] = {
      {16, 1.0f, 16, "a plain frame"},
      {50, 1.0f, 50, "50 ms: 1000 / 50 is 20, not below it"},
      {51, 1.0f, 50, "just past 50 ms counts 50"},
      {100, 1.0f, 50, "a slow frame counts 50"},
      {60, 1.0f, 49, "1000 / 60 in float makes the product fall just short of 1000"},
      {90, 1.0f, 49, "the same for 90"},
      {0, 1.0f, 0, "d = 0: 1000 / 0 is infinite, the first rule stands"},
      {16, 0.0f, 0, "speed 0 stops time"},
      {16, 0.5f, 8, "half speed"},
      {100, 2.0f, 100, "speed 2 at 100 ms frames: 50 x 2"},
      {60, 2.0f, 99, "speed 2 at 60 ms: 120 x (1000 / 60) x 0.05 truncated"},
      {70, 0.5f, 25, "half speed at 70 ms"},
      {16, -1.0f, 0xFFFFFFF0u, "a negative speed wraps through the 64-bit integer"},
      {100, -1.0f, 0xFFFFFFCEu, "a negative slow frame wraps too: -50"},
      {16, nan, 0, "NaN counts 0"},
      {100, nan, 0, "NaN in a slow frame counts 0"},
      {16, 1e30f, 0xFFFFFFFFu, "a speed beyond the integer stops at its end"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(scene::ScaledFrameTime(row.realMs, row.speed), row.frameMs) << row.reason;
  }
}

TEST(SceneClock, PhysicsStepsEatThirtyThreeAtATime) {
  struct Row {
    int accumulator;
    int steps;
    int left;
  };
  // A step is due only when more than 33 is left, so 33 gives none and 34 gives one. The steps
  // then take steps x 1000 / 30 in whole numbers: one takes 33, three take 100 and thirty take
  // 1000. That is why 100 leaves 0 and 999 leaves -1.
  const Row rows[] = {{0, 0, 0}, {33, 0, 33}, {34, 1, 1}, {66, 1, 33}, {67, 2, 1}, {100, 3, 0}, {999, 30, -1}};
  for (const Row& row : rows) {
    const int steps = scene::PhysicsStepCount(row.accumulator);
    EXPECT_EQ(steps, row.steps) << row.accumulator;
    EXPECT_EQ(scene::ConsumePhysicsSteps(row.accumulator, steps), row.left) << row.accumulator;
  }
}

using SceneFrameTest = test::SceneTest;

TEST_F(SceneFrameTest, FramesAdvanceGameTimeAndStepPhysicsWithTheRemainderAsFactor) {
  Frame(34);
  EXPECT_EQ(Scene().GetTime(), 34u);
  EXPECT_EQ(physicsSteps, 1);
  EXPECT_EQ(Scene().PhysicsAccumulator(), 1);
  EXPECT_FLOAT_EQ(interpolation, 1.0f / 33.0f);
  // The 1 left over plus 33 makes 34, just enough for another step; 33 alone would give none.
  Frame(33);
  EXPECT_EQ(physicsSteps, 2) << "34: one more step";
  Frame(20);
  EXPECT_EQ(physicsSteps, 2) << "21 in the accumulator: no step";
  EXPECT_FLOAT_EQ(interpolation, 21.0f / 33.0f);
  // 200 ms is a slow frame and counts 200 x 5 x 0.05 = 50, so the clock ends at 137.
  Frame(200);
  EXPECT_EQ(Scene().FrameTime(), 50u) << "a slow frame";
  EXPECT_EQ(Scene().GetTime(), 34u + 33 + 20 + 50);
}

TEST_F(SceneFrameTest, FrameTimesOfAThousandOrMoreNeverReachTheAccumulator) {
  // 999 / 16 is 62.4375, so 16 ms gives exactly 999. A rounded speed could truncate to 998 and
  // miss the limit under test.
  core::cvar::m_gamespeed->floatValue = 999.0f / 16.0f;  // exact in binary
  Frame(16);
  EXPECT_EQ(Scene().FrameTime(), 999u);
  EXPECT_EQ(Scene().PhysicsAccumulator(), 999 - 30 * 1000 / 30) << "999 took 30 steps";
  // Kept at -1 here: the next two frames must leave it alone, one for being 1000 long and one for
  // being negative.
  const int left = Scene().PhysicsAccumulator();
  core::cvar::m_gamespeed->floatValue = 1000.0f / 16.0f;
  Frame(16);
  EXPECT_EQ(Scene().FrameTime(), 1000u);
  EXPECT_EQ(Scene().PhysicsAccumulator(), left) << "1000 is left out";
  EXPECT_EQ(Scene().GetTime(), 1999u);

  // -16 becomes 0xFFFFFFF0 as an unsigned frame time. Added to 1999 it wraps to 1983, and as a
  // number far above 1000 it stays out of the accumulator.
  core::cvar::m_gamespeed->floatValue = -1.0f;
  Frame(16);
  EXPECT_EQ(Scene().GetTime(), 1983u) << "a negative speed runs the clock back by wrapping";
  EXPECT_EQ(Scene().PhysicsAccumulator(), left);
}

TEST_F(SceneFrameTest, SpeedZeroStandsTimeStillSetsPausedAndStillDeliversMessages) {
  scene::GAME_OBJECT* object = MakeObject("box");
  Scene().Add(object, scene::kListDynamic);
  Frame(50);
  const uint32_t time = Scene().GetTime();
  const int steps = physicsSteps;
  core::cvar::m_gamespeed->floatValue = 0.0f;
  // Posted while time stands still, so the record below shows that delivery does not depend on
  // game time moving.
  Post(object, scene::EM_NOTIFY);
  Frame(50);
  EXPECT_EQ(Scene().GetTime(), time);
  EXPECT_EQ(physicsSteps, steps);
  EXPECT_TRUE(Scene().isPaused);
  EXPECT_EQ(events, (test::EventRecord{"box 12"}));
  Scene().isPaused = false;  // the hero's weapons read and clear it
  Frame(50);
  EXPECT_TRUE(Scene().isPaused) << "set again every paused frame";
  core::cvar::m_gamespeed->floatValue = 1.0f;
  // Cleared by hand, so a true value afterwards could only come from the frame at normal speed.
  Scene().isPaused = false;
  Frame(50);
  EXPECT_FALSE(Scene().isPaused);
}

TEST_F(SceneFrameTest, QuickKeysFireOnThePressOnlyAndOnlyWhenEnabled) {
  bool isDown = false;
  bool wasDown = false;
  bool isEnabled = false;
  int loads = 0;
  // Both keys share one state, so a single press must count once for the save and once for the
  // load. Any other action asked for fails the test.
  hooks.isActionPressed = [&](int action, bool prev) {
    EXPECT_TRUE(action == scene::kQuickSaveAction || action == scene::kQuickLoadAction);
    return prev ? wasDown : isDown;
  };
  hooks.isSaveEnabled = [&] { return isEnabled; };
  hooks.isMenuEnabled = [&] { return isEnabled; };
  // With this hook and saveGame set, the frame calls them in place of its own load and save, so
  // the test counts calls and needs no save files.
  hooks.quickLoad = [&] { ++loads; };
  int saves = 0;
  hooks.saveGame = [&](int slot) {
    EXPECT_EQ(slot, scene::kQuickSaveSlot);
    ++saves;
    return true;
  };
  MakeScene();
  struct Row {
    bool isEnabled, isDown, wasDown;
    int saves, loads;
    const char* reason;
  };
  // The counts are running totals: a row that expects nothing new repeats the numbers of the row
  // before.
  const Row rows[] = {
      {true, true, false, 1, 1, "the press"},
      {true, true, true, 1, 1, "held: nothing more"},
      {true, false, true, 1, 1, "the release"},
      {false, true, false, 1, 1, "disabled: a press does nothing"},
      {true, true, false, 2, 2, "enabled again"},
  };
  for (const Row& row : rows) {
    isEnabled = row.isEnabled;
    isDown = row.isDown;
    wasDown = row.wasDown;
    Frame(16);
    EXPECT_EQ(saves, row.saves) << row.reason;
    EXPECT_EQ(loads, row.loads) << row.reason;
  }
  EXPECT_EQ(notes.back(), "0 \xC8\xE3\xF0\xE0 \xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE0 \xF3\xF1\xEF\xE5\xF8\xED\xEE");
}

TEST_F(SceneFrameTest, ASaveThatCannotBeWrittenIsReportedAsFailed) {
  // A file where the save folder should be: neither the folder nor the save can be made.
  core::GetResourceList().SetGameFolder(root.string());
  test::WriteFileBytes(root / "saves", std::string("in the way"));
  Scene().isSaveRequested = true;
  Frame(16);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "2 \xCE\xF8\xE8\xE1\xEA\xE0 \xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xFF \xE8\xE3\xF0\xFB");
  // The request is dropped even though the save failed; otherwise every later frame would try
  // again and repeat the error.
  EXPECT_FALSE(Scene().isSaveRequested);
}

TEST_F(SceneFrameTest, RoomLinesComeOnAChangeOnlyAndTheEnvironmentWhenItDiffers) {
  core::Matrix4x4 view;
  std::vector<int> environments;
  hooks.viewMatrix = [&] { return view; };
  hooks.setRoomEnvironment = [&](int environment) { environments.push_back(environment); };
  MakeScene();
  // Three boxes in a row along x, each 10 wide. The first two share environment 5 and the third
  // has 7, so a change of room and a change of environment can be told apart.
  Scene().areas.CreateRooms(3);
  Scene().areas.GetRoom(0).bounds = test::BoxPlanes(vec3_t(0, 0, 0), vec3_t(10, 10, 10));
  Scene().areas.GetRoom(1).bounds = test::BoxPlanes(vec3_t(10, 0, 0), vec3_t(20, 10, 10));
  Scene().areas.GetRoom(2).bounds = test::BoxPlanes(vec3_t(20, 0, 0), vec3_t(30, 10, 10));
  Scene().areas.GetRoom(0).soundEnvironment = 5;
  Scene().areas.GetRoom(1).soundEnvironment = 5;
  Scene().areas.GetRoom(2).soundEnvironment = 7;
  // The eye is the negated translation of an unturned view.
  const auto eyeAt = [&](float x) {
    view.Identity();
    view.m[12] = -x;
    // With y and z at -5 the eye stands at height and depth 5, in the middle of the rooms, and x
    // alone decides which room it is in.
    view.m[13] = -5;
    view.m[14] = -5;
  };
  const std::string roomLine = "\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB5\xD1\x88\xD0\xBB\xD0\xB8 \xD0\xB2 "
                               "\xD0\xBA\xD0\xBE\xD0\xBC\xD0\xBD\xD0\xB0\xD1\x82\xD1\x83 ";  // UTF-8 in log.out
  const std::string environmentLine =
      "\xD0\x97\xD0\xB2\xD1\x83\xD0\xBA\xD0\xBE\xD0\xB2\xD0\xBE\xD0\xB5 "
      "\xD0\xBE\xD0\xBA\xD1\x80\xD1\x83\xD0\xB6\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5: ";
  struct Row {
    float x;
    std::string lines;
    std::vector<int> environments;
    const char* reason;
  };
  // The lines are those of one frame, while the environments are the full list of hook calls so
  // far. The room at x = 15 adds a line but leaves the list at {5}.
  const Row rows[] = {
      {5, roomLine + "0\n" + environmentLine + "5\n", {5}, "the first room found sets its environment"},
      {6, "", {5}, "same room: nothing"},
      {15, roomLine + "1\n", {5}, "a room of the same environment: only the room line"},
      {25, roomLine + "2\n" + environmentLine + "7\n", {5, 7}, "another environment"},
      {26, "", {5, 7}, "staying: nothing"},
  };
  size_t logged = LogText().size();
  for (const Row& row : rows) {
    eyeAt(row.x);
    Frame(16);
    const std::string log = LogText();
    // The log grows through the whole test, so just the part added since the last row is compared.
    EXPECT_EQ(log.substr(logged), row.lines) << row.reason;
    logged = log.size();
    EXPECT_EQ(environments, row.environments) << row.reason;
  }
  EXPECT_FLOAT_EQ(Scene().EyePosition().x, 26.0f);
}

TEST_F(SceneFrameTest, TheDeviceKeepsTheViewTranslationAndTheEyeBeforeTheFrameStarts) {
  core::Matrix4x4 view;
  view.Rotate(90.0f, 0.0f, 0.0f, 1.0f);  // x turns to y
  view.m[12] = 1.0f;
  view.m[13] = 2.0f;
  view.m[14] = 3.0f;
  std::vector<std::string> calls;
  hooks.viewMatrix = [&] { return view; };
  hooks.keepEye = [&](const vec3_t& translation, const vec3_t& eye) {
    // to_string prints six decimals, which hides the tiny remainder that the cosine of 90 degrees
    // leaves in a float matrix.
    calls.push_back("keep " + std::to_string(translation.x) + " " + std::to_string(translation.y) + " " +
                    std::to_string(translation.z) + " eye " + std::to_string(eye.x) + " " + std::to_string(eye.y) +
                    " " + std::to_string(eye.z));
  };
  hooks.beginFrame = [&](const char*) { calls.push_back("begin"); };
  MakeScene();
  Frame(16);
  // eye = -(R^T t): x = -(m0 t0 + m1 t1 + m2 t2) = -2, y = -(m4 t0 + m5 t1 + m6 t2) = 1.
  ASSERT_EQ(calls.size(), 2u);
  // For this turn m1 is 1, m4 is -1 and m0 and m5 vanish, so x = -(1 x 2) = -2, y = -(-1 x 1) = 1
  // and z = -3. Negating the translation alone would give -1, -2, -3.
  EXPECT_EQ(calls[0], "keep 1.000000 2.000000 3.000000 eye -2.000000 1.000000 -3.000000");
  EXPECT_EQ(calls[1], "begin");
}

TEST_F(SceneFrameTest, StatisticsComeOnTheFirstFramePastASecond) {
  core::cvar::n_drawcounters->floatValue = 1.0f;
  hooks.liveMonsterCount = [] { return 3; };
  MakeScene();
  scene::GAME_OBJECT* camera = MakeObject("camera", 2, vec3_t(1, 2, 3));
  Scene().Add(camera, scene::kListDynamic);
  Scene().SetCamObject(camera);
  for (int i = 0; i < 4; ++i) Frame(250);
  EXPECT_TRUE(notes.empty()) << "1000 ms exactly is not past the second";
  EXPECT_EQ(Scene().FpsText(), "");
  // The window is measured in real time: 5 frames / 1.25 s = 4.0. In game time each of these slow
  // frames counts 50 ms, which would make 250 in all.
  Frame(250);
  EXPECT_EQ(Scene().FpsText(), "4.0 fps") << "five frames in 1250 ms";
  EXPECT_EQ(notes, (std::vector<std::string>{"0 Time: phys = 0, ai = 0, player = 0, calc = 0, render = 0",
                                             "2 Camera position x = 1.0000,  y = 2.0000,  z = 3.0000",
                                             "1 Active monster in game: 3"}));
  notes.clear();
  // Another 1000 ms exactly must stay silent. Had the 250 ms past the first second been carried
  // over, the fourth frame would report.
  for (int i = 0; i < 4; ++i) Frame(250);
  EXPECT_TRUE(notes.empty()) << "the window restarted";
}

TEST_F(SceneFrameTest, ACameraOfOneBoneCarriesTheViewOnBoneZeroAndOneWithoutBonesNone) {
  std::vector<float> viewX;
  hooks.setViewFromMatrix = [&](const core::Matrix4x4& world) { viewX.push_back(world.m[12]); };
  MakeScene();
  scene::GAME_OBJECT* two = MakeObject("two", 2, vec3_t(4, 0, 0));
  (void)two->SetBonePosition(1, vec3_t(1, 0, 0));
  // Bone 1 hangs on bone 0, so its place in the world is 4 + 1 = 5. A camera of two bones looks
  // from bone 1, which the first value below shows.
  two->bones[1].parentIndex = 0;
  scene::GAME_OBJECT* one = MakeObject("one", 1, vec3_t(7, 0, 0));
  scene::GAME_OBJECT* none = MakeObject("none", 0);
  for (scene::GAME_OBJECT* object : {two, one, none}) {
    Scene().Add(object, scene::kListDynamic);
    Scene().SetCamObject(object);
    Frame(16);
  }
  // Three frames ran but two values came: for the object without bones the hook is not called at
  // all.
  EXPECT_EQ(viewX, (std::vector<float>{5.0f, 7.0f}));
}

class ScreenshotTest : public test::SceneTest {
 protected:
  void SetUp() override {
    test::SceneTest::SetUp();
    // The current folder belongs to the whole process, so it is kept here and put back in
    // TearDown; later tests would otherwise start in this test's folder.
    previousFolder = std::filesystem::current_path();
    std::filesystem::current_path(root);  // screenshots go to the current folder
  }
  void TearDown() override {
    std::filesystem::current_path(previousFolder);
    test::SceneTest::TearDown();
  }
  std::filesystem::path previousFolder;
};

TEST_F(ScreenshotTest, TheFrameWritesTheGrabAsTgaNamedByLocalTimeAndNumber) {
  hooks.grabScreen = [](int& width, int& height, std::vector<uint8_t>& pixels) {
    // 258 has two different bytes, 02 and 01, so a width written high byte first would show in the
    // header.
    width = 0x102;
    height = 1;
    pixels.assign(static_cast<size_t>(width) * 4, 0x7F);
    return true;
  };
  hooks.localTime = [] {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 0;
    time.tm_mday = 7;
    time.tm_hour = 6;
    time.tm_min = 5;
    time.tm_sec = 9;
    return time;
  };
  MakeScene();
  console->isScreenshotRequested = true;
  Frame(16);
  EXPECT_FALSE(console->isScreenshotRequested);
  Frame(16);
  EXPECT_EQ(notes.size(), 1u) << "no request: no picture";
  console->isScreenshotRequested = true;
  Frame(16);

  const std::string first = ReadText(root / "screen__2026-01-07__06-05-09__0.tga");
  ASSERT_EQ(first.size(), 18u + 0x102 * 4);
  // The length is given because the header is full of zeros, at which a plain literal would end.
  // In a TGA, 2 is uncompressed true colour, then come the width 02 01, the height 01 00 and 0x20
  // for 32 bits per pixel.
  const std::string header("\0\0\2\0\0\0\0\0\0\0\0\0\x02\x01\x01\0\x20\0", 18);
  EXPECT_EQ(first.substr(0, 18), header);
  EXPECT_EQ(first[18], '\x7F');
  EXPECT_TRUE(std::filesystem::exists(root / "screen__2026-01-07__06-05-09__1.tga")) << "same second, next number";
  EXPECT_EQ(notes, (std::vector<std::string>{"0 Writing screen__2026-01-07__06-05-09__0.tga",
                                             "0 Writing screen__2026-01-07__06-05-09__1.tga"}));
  EXPECT_EQ(console->LastLine(), "Writing screen__2026-01-07__06-05-09__1.tga") << "the console names the file";
}

TEST_F(ScreenshotTest, AFolderInTheWayIsReportedAndWithoutGrabNothingIsWritten) {
  bool canGrab = false;
  // Size and pixels are filled in even when the grab fails, so the return value alone has to stop
  // the write.
  hooks.grabScreen = [&](int& width, int& height, std::vector<uint8_t>& pixels) {
    width = height = 1;
    pixels.assign(4, 0);
    return canGrab;
  };
  hooks.localTime = [] { return std::tm{}; };
  MakeScene();
  console->isScreenshotRequested = true;
  Frame(16);
  EXPECT_FALSE(console->isScreenshotRequested);
  EXPECT_NE(LogText().find("Screenshot: the screen cannot be grabbed yet"), std::string::npos);
  // A failed grab uses up no number, while the failed write below does: there the counter goes to
  // 1 although no picture exists.
  EXPECT_EQ(Scene().ScreenshotNumber(), 0);

  canGrab = true;
  // A zeroed tm gives year 1900, month 0 + 1 = 01 and day 00. The name must be known in advance to
  // block its temporary with a folder.
  const std::string name = "screen__1900-01-00__00-00-00__0.tga";
  std::filesystem::create_directory(root / (name + ".tmp"));
  console->isScreenshotRequested = true;
  Frame(16);
  EXPECT_EQ(notes, (std::vector<std::string>{"2 Error writing " + name}));
  EXPECT_EQ(console->LastLine(), "Error writing " + name);
  EXPECT_FALSE(std::filesystem::exists(root / name));
  EXPECT_EQ(Scene().ScreenshotNumber(), 1);
}

}  // namespace
