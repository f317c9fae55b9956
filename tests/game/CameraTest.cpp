// The camera rig and its zones: zones entered and left as the hero moves (only wholly
// inside or wholly outside counts), the stack of active zones with its limit of 10, a
// zone deleted while on it, the stack emptied by a scene clear, each mode's bone
// settings, a camera object of another class left alone, the zones' saved settings; the
// rig's smoothing, its boom clamped and shortened by a wall, its pitch, and its rest
// while the console is open.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "EffectFixture.h"
#include "core/ConsoleVars.h"
#include "game/Camera.h"
#include "game/ScriptVariables.h"
#include "scene/SerialStream.h"

namespace {

using core::vec3_t;
using game::CameraZoneController;
using game::WatchCameraController;

std::string Text(const vec3_t& v) {
  char text[96];
  core::FormatC(text, sizeof text, "%.2f,%.2f,%.2f", v.x + 0.0f, v.y + 0.0f, v.z + 0.0f);
  return text;
}

class CameraRigTest : public test::EffectTest {
 protected:
  void SetUp() override {
    test::EffectTest::SetUp();
    game::ChainCameraStackClear(hooks);
    Scene().SetHooks(hooks);
    game::SetFieldOfViewSetter([this](float fieldOfViewDeg) { fieldOfView = fieldOfViewDeg; });
  }
  void TearDown() override {
    game::SetFieldOfViewSetter(nullptr);
    test::EffectTest::TearDown();
    game::ClearCameraStack();
  }
  // The rig "camera" of two bones at position, its EM_CREATE delivered: it is the
  // scene's camera object and follows "hero".
  WatchCameraController* MakeRig(vec3_t position) {
    rig = MakeBody("camera", 2, position, 4.0f);
    rig->bones[1].parentIndex = 0;  // the camera on the pivot
    rig->UpdateBones(Scene().GetTime() + 1);
    rig->CreateController("_watch_camera", nullptr);
    Post(rig, scene::EM_CREATE);
    Scene().DispatchMessages();
    return ControllerOf<WatchCameraController>(rig);
  }
  // A zone whose box is bone 0's at centre with half size half.
  CameraZoneController* MakeZone(const char* name, vec3_t centre, vec3_t half, int mode = game::kCameraFollow) {
    scene::GAME_OBJECT* object = MakeBody(name, 1, centre, 1.0f);
    (void)object->SetBoneBBox(0, half.Len(), half);
    object->UpdateBones(Scene().GetTime() + 1);
    object->CreateController("_cam_zone", nullptr);
    auto* zone = ControllerOf<CameraZoneController>(object);
    if (zone) zone->mode = mode;
    Post(object, scene::EM_CREATE);
    Scene().DispatchMessages();
    return zone;
  }
  // The hero to x (y 0, z 100), then two frames: the zones' timers post, then they test.
  void MoveHero(float x) {
    PlaceHero(vec3_t(x, 0, 100));
    Frame(16);
    Frame(16);
  }
  std::string NewLog() {
    const std::string text = LogText();
    std::string added = text.substr(std::min(text.size(), logMark));
    logMark = text.size();
    return added;
  }
  static std::string Stack() {
    std::string names;
    const game::CameraStack& stack = game::ActiveCameraZones();
    for (int i = 0; i < stack.count; ++i) names += std::string(names.empty() ? "" : " ") + stack.zones[i]->owner->name;
    return names;
  }
  vec3_t BonePosition(int bone) const {
    vec3_t position;
    (void)rig->GetBonePosition(bone, position);
    return position;
  }
  vec3_t BoneRotation(int bone) const {
    vec3_t rotation;
    (void)rig->GetBoneRotation(bone, rotation);
    return rotation;
  }

  scene::GAME_OBJECT* rig = nullptr;
  float fieldOfView = 0.0f;
  size_t logMark = 0;
};

// Zone A spans x -300 .. 300, zone B 200 .. 600; the hero's sphere has radius 15.
TEST_F(CameraRigTest, ZonesAreEnteredWhollyInsideAndLeftWhollyOutsideTheLastEnteredOnTop) {
  ASSERT_NE(MakeRig(vec3_t(0, 0, 1000)), nullptr);
  CameraZoneController* a = MakeZone("zone_a", vec3_t(0, 0, 100), vec3_t(300, 300, 300));
  CameraZoneController* b = MakeZone("zone_b", vec3_t(400, 0, 100), vec3_t(200, 300, 300), game::kCameraFixedFollow);
  ASSERT_TRUE(a && b);
  a->fieldOfView = 60.0f;
  b->fieldOfView = 70.0f;
  b->distance = 300.0f;
  MoveHero(-1000);
  NewLog();
  struct Row {
    float x;
    const char* stack;
    const char* log;
    const char* reason;
  };
  const Row rows[] = {
      {-290, "", "", "across A's wall: nothing"},
      {-100, "zone_a", "Setup new cam zone_a\n", "wholly inside A"},
      {250, "zone_a zone_b", "Setup new cam zone_b\n", "inside both: B on top"},
      {290, "zone_a zone_b", "", "across A's wall, inside B"},
      {450, "zone_b", "Remove cam zone_a\n", "out of A: B stays on top, applied again"},
      {210, "zone_b zone_a", "Setup new cam zone_a\n", "across B's wall, wholly inside A: A on top"},
      {-100, "zone_a", "Remove cam zone_b\n", "out of B"},
      {-1000, "", "Remove cam zone_a\nreturn to no cam\n", "out of both"},
  };
  for (const Row& row : rows) {
    MoveHero(row.x);
    EXPECT_EQ(Stack(), row.stack) << row.x << ": " << row.reason;
    EXPECT_EQ(NewLog(), row.log) << row.x << ": " << row.reason;
  }
  auto* camera = ControllerOf<WatchCameraController>(rig);
  EXPECT_EQ(camera->mode, game::kCameraFollow);
  EXPECT_EQ(fieldOfView, 60.0f) << "the last zone's field of view stays";

  MoveHero(450);
  EXPECT_EQ(camera->mode, game::kCameraFixedFollow);
  EXPECT_EQ(fieldOfView, 70.0f);
  EXPECT_EQ(camera->presetDistance, 300.0f);
  EXPECT_EQ(a->active, 0);
  EXPECT_EQ(b->active, 1);
}

TEST_F(CameraRigTest, EachModeSetsTheRigsBones) {
  WatchCameraController* camera = MakeRig(vec3_t(0, 0, 1000));
  // The rig's own step would move its bones again: it rests while the hero is not the
  // camera.
  Scene().isPlayerView = false;
  struct Row {
    int mode;
    const char* pivot;
    const char* pivotTurn;
    const char* boom;
    const char* boomTurn;
  };
  const Row rows[] = {
      {game::kCameraFollow, "1.00,2.00,3.00", "4.00,5.00,6.00", "0.00,0.00,200.00", "7.00,8.00,9.00"},
      {game::kCameraWatch, "100.00,200.00,300.00", "4.00,5.00,6.00", "10.00,11.00,12.00", "7.00,8.00,9.00"},
      {game::kCameraFixedFollow, "1.00,2.00,3.00", "15.00,25.00,35.00", "0.00,0.00,400.00", "0.00,0.00,0.00"},
      {game::kCameraStatic, "100.00,200.00,300.00", "15.00,25.00,35.00", "0.00,0.00,0.00", "0.00,0.00,0.00"},
      {5, "1.00,2.00,3.00", "4.00,5.00,6.00", "10.00,11.00,12.00", "7.00,8.00,9.00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    (void)rig->SetBonePosition(0, vec3_t(1, 2, 3));
    (void)rig->SetBoneRotation(0, vec3_t(4, 5, 6));
    (void)rig->SetBonePosition(1, vec3_t(10, 11, 12));
    (void)rig->SetBoneRotation(1, vec3_t(7, 8, 9));
    CameraZoneController zone;
    zone.mode = row.mode;
    zone.cameraPosition = vec3_t(100, 200, 300);
    zone.cameraAngles = vec3_t(15, 25, 35);
    zone.fieldOfView = 45.0f;
    zone.distance = 900.0f;
    camera->resetSmoothing = 0;
    game::PushCameraZone(zone);
    EXPECT_EQ(Text(BonePosition(0)), row.pivot);
    EXPECT_EQ(Text(BoneRotation(0)), row.pivotTurn);
    EXPECT_EQ(Text(BonePosition(1)), row.boom);
    EXPECT_EQ(Text(BoneRotation(1)), row.boomTurn);
    EXPECT_EQ(camera->mode, row.mode);
    EXPECT_EQ(camera->presetDistance, 900.0f);
    EXPECT_EQ(camera->resetSmoothing, 1);
    EXPECT_EQ(fieldOfView, 45.0f);
    game::RemoveCameraZone(zone);
  }
}

TEST_F(CameraRigTest, AnEleventhZoneIsNotPushedAndSaysSoOnceUntilItHasLeft) {
  MakeRig(vec3_t(0, 0, 1000));
  Scene().isPlayerView = false;
  std::unique_ptr<CameraZoneController> zones[11];
  for (auto& zone : zones) zone = std::make_unique<CameraZoneController>();
  for (int i = 0; i < 10; ++i) game::PushCameraZone(*zones[i]);
  EXPECT_EQ(game::ActiveCameraZones().count, 10);
  NewLog();
  game::PushCameraZone(*zones[10]);
  zones[10]->active = 1;  // as the zone's own test sets it
  game::PushCameraZone(*zones[10]);
  EXPECT_EQ(game::ActiveCameraZones().count, 10);
  EXPECT_EQ(game::ActiveCameraZones().zones[9], zones[9].get());
  EXPECT_EQ(NewLog(), "Camera zone  not set up: 10 zones are active already.\n");
  // Once a place is free it goes on.
  game::RemoveCameraZone(*zones[0]);
  game::PushCameraZone(*zones[10]);
  EXPECT_EQ(game::ActiveCameraZones().zones[9], zones[10].get());
}

// The scene empties the stack only when cleared: a zone object deleted while on top
// would otherwise stay there for the next push or removal to read.
TEST_F(CameraRigTest, AZoneDeletedWhileOnTopTakesItselfOffAndAClearEmptiesTheStack) {
  MakeRig(vec3_t(0, 0, 1000));
  CameraZoneController* a = MakeZone("zone_a", vec3_t(0, 0, 100), vec3_t(300, 300, 300));
  MakeZone("zone_b", vec3_t(400, 0, 100), vec3_t(200, 300, 300));
  MoveHero(-100);
  MoveHero(250);
  ASSERT_EQ(Stack(), "zone_a zone_b");
  Scene().DeleteObjectNow(Find("zone_b"));
  EXPECT_EQ(Stack(), "zone_a");
  game::RemoveCameraZone(*a);
  EXPECT_EQ(Stack(), "");

  // A zone that no object owns stays on the stack through the clear of every object;
  // the clear's hook empties it.
  CameraZoneController loose;
  game::PushCameraZone(loose);
  ASSERT_EQ(game::ActiveCameraZones().count, 1);
  Scene().Delete(scene::kDeleteAll);
  Scene().DispatchMessages();
  EXPECT_EQ(game::ActiveCameraZones().count, 0);
}

TEST_F(CameraRigTest, ACameraObjectOfAnotherClassIsLeftAlone) {
  // The fixture's hero is the camera object, with a controller of another class.
  CameraZoneController zone;
  zone.fieldOfView = 30.0f;
  NewLog();
  game::PushCameraZone(zone);
  EXPECT_EQ(NewLog(),
            "Setup new cam \n"
            "A WatchCameraController was expected, the object has a DefaultController: left alone.\n");
  EXPECT_EQ(fieldOfView, 0.0f) << "nothing applied";
  game::RemoveCameraZone(zone);
  hero->SetController(nullptr);
  game::PushCameraZone(zone);
  EXPECT_EQ(NewLog(), "Remove cam \nSetup new cam \nCamera hero has no WatchCameraController: left alone.\n");
  game::RemoveCameraZone(zone);
}

TEST_F(CameraRigTest, ZoneSettingsWrittenReadAndWrittenAgainAreTheSameAndBadOnesAreRefused) {
  CameraZoneController written;
  written.cameraPosition = vec3_t(1, 2, 3);
  written.cameraAngles = vec3_t(4, 5, 6);
  written.mode = game::kCameraStatic;
  written.fieldOfView = 75.0f;
  written.distance = 640.0f;
  scene::SerialStream first;
  written.Serialize(&first);
  ASSERT_EQ(first.Size(), CameraZoneController::kSavedSize);
  CameraZoneController read;
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  read.Serialize(&first);
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  EXPECT_EQ(Text(read.cameraAngles), "4.00,5.00,6.00");
  EXPECT_EQ(read.mode, game::kCameraStatic);
  EXPECT_EQ(read.distance, 640.0f);
  scene::SerialStream second;
  read.Serialize(&second);
  EXPECT_EQ(second.ToHex(), first.ToHex());

  MakeRig(vec3_t(0, 0, 1000));
  Scene().isPlayerView = false;
  struct Row {
    float fieldOfView;
    float distance;
    bool isApplied;
  };
  const Row rows[] = {{90.0f, 200.0f, true}, {0.0f, 200.0f, false}, {180.0f, 200.0f, false},
                      {90.0f, NAN, false},    {NAN, 200.0f, false}};
  for (const Row& row : rows) {
    fieldOfView = -1.0f;
    CameraZoneController zone;
    zone.fieldOfView = row.fieldOfView;
    zone.distance = row.distance;
    NewLog();
    game::PushCameraZone(zone);
    EXPECT_EQ(fieldOfView != -1.0f, row.isApplied) << row.fieldOfView << " " << row.distance;
    EXPECT_EQ(NewLog().find("settings out of range") != std::string::npos, !row.isApplied);
    game::RemoveCameraZone(zone);
  }
}

TEST_F(CameraRigTest, TheSmoothedPointJumpsFromAfarStandsWithinTenAndElseEasesIn) {
  WatchCameraController camera;
  struct Row {
    float offset;
    uint32_t frameMs;
    float after;
    const char* reason;
  };
  const Row rows[] = {
      {1200.0f, 16, 1200.0f, "over 1000: jumps"},
      {8.0f, 16, 0.0f, "within 10: stands"},
      {100.0f, 10, 12.0f, "0.012 of the way per millisecond"},
      {1000.0f, 50, 600.0f, "1000 is not over 1000"},
  };
  for (const Row& row : rows) {
    camera.resetSmoothing = 0;
    camera.smoothedTarget = vec3_t();
    camera.SmoothFollow(vec3_t(row.offset, 0, 0), row.frameMs);
    EXPECT_NEAR(camera.smoothedTarget.x, row.after, 1e-3f) << row.reason;
  }
  camera.resetSmoothing = 1;
  camera.SmoothFollow(vec3_t(5, 6, 7), 16);
  EXPECT_EQ(Text(camera.smoothedTarget), "5.00,6.00,7.00");
  EXPECT_EQ(camera.resetSmoothing, 0);
}

TEST_F(CameraRigTest, AZoneOf2000StartsTheBoomAt1400) {
  WatchCameraController* camera = MakeRig(vec3_t(0, 0, 1000));
  PlaceHero(vec3_t(0, 0, 100));
  CameraZoneController zone;
  zone.mode = game::kCameraFixedFollow;
  zone.distance = 2000.0f;
  game::PushCameraZone(zone);  // one step at once
  EXPECT_EQ(camera->targetDistance, 2000.0f);
  Frame(16);
  Frame(16);
  EXPECT_EQ(camera->currentDistance, 1400.0f);
  EXPECT_EQ(Text(BonePosition(1)), "0.00,0.00,2000.00") << "a fixed boom is the preset's";
  EXPECT_EQ(Text(BonePosition(0)), "0.00,0.00,260.00") << "the pivot 160 above the hero";
  game::RemoveCameraZone(zone);
}

// The pillar of the test room stands at x 900 .. 1100, y -100 .. 100. With the pivot
// pitched to 90 and the yaw at 360 (no walker: 0, + 180 of the offset, + 180), the boom
// points along -y. (At a yaw of 180 the pivot's angles would read back as another triple
// of the same turn, with x past 90.)
TEST_F(CameraRigTest, AWallBehindThePivotShortensTheBoomAndThePitchIsHeldTo25To95) {
  WatchCameraController* camera = MakeRig(vec3_t(0, 0, 1000));
  camera->yawOffset = 180.0f;
  (void)rig->SetBoneRotation(0, vec3_t(90, 0, 0));
  PlaceHero(vec3_t(1000, 200, 100));
  for (int i = 0; i < 4; ++i) Frame(16);
  const scene::Bone* boom = rig->FindBone(1);
  EXPECT_EQ(Text(vec3_t(boom->world.m[8], boom->world.m[9], boom->world.m[10])), "0.00,-1.00,0.00");
  EXPECT_EQ(Text(BonePosition(0)), "1000.00,200.00,260.00");
  EXPECT_NEAR(camera->currentDistance, 95.0f, 1e-3f) << "the wall 100 behind, less 5";
  EXPECT_NEAR(BonePosition(1).z, 95.0f, 1e-3f);

  struct Row {
    float startPitch;
    int mouseY;
    float pitch;
  };
  const Row rows[] = {{60.0f, -100, 80.0f}, {60.0f, -1000, 95.0f}, {60.0f, 1000, 25.0f}, {60.0f, 0, 60.0f}};
  for (const Row& row : rows) {
    (void)rig->SetBoneRotation(0, vec3_t(row.startPitch, 0, 0));
    game::Variables()->input.mousey = row.mouseY;
    Frame(16);  // one step: the timer's tick of the frame before
    game::Variables()->input.mousey = 0;
    EXPECT_NEAR(BoneRotation(0).x, row.pitch, 1e-3f) << row.mouseY;
  }
}

TEST_F(CameraRigTest, TheRigRestsWhileTheConsoleIsOpen) {
  WatchCameraController* camera = MakeRig(vec3_t(0, 0, 1000));
  PlaceHero(vec3_t(0, 0, 100));
  Frame(16);
  Frame(16);
  ASSERT_EQ(Text(BonePosition(0)), "0.00,0.00,260.00");
  core::cvar::n_enableconsole->floatValue = 1.0f;
  console->Toggle();
  ASSERT_TRUE(console->IsOpen());
  PlaceHero(vec3_t(500, 0, 100));
  Frame(16);
  Frame(16);
  EXPECT_EQ(Text(BonePosition(0)), "0.00,0.00,260.00");
  EXPECT_EQ(camera->mode, game::kCameraFollow);
}

}  // namespace
