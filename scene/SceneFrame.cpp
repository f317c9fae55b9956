// One frame of the scene, in its fixed order: input and quick keys, the clock, monsters
// pushed apart, the fixed physics steps, messages, the camera object, the eye's room
// and the sound listener, visibility and drawing, a pending save, the 2D layers, the
// statistics and a screenshot.
//
// Time: d real ms since the last frame become d * m_gamespeed game ms (50 * speed past
// 50 ms, so the game slows down below 20 fps instead of jumping). Physics eats the
// accumulated time in steps of 1000 / 30 ms; frame times of 1000 ms or more (a negative
// speed wraps to such a time) never reach the accumulator.
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/CLocale.h"
#include "core/Console.h"
#include "core/FileWrite.h"
#include "core/Log.h"
#include "scene/HookCall.h"
#include "scene/Scene.h"

namespace scene {

namespace {

constexpr uint32_t kSlowFrameMs = 50;         // beyond it a frame counts as 50 * speed
constexpr int kPhysicsStepThresholdMs = 33;   // a step runs for each 33 below the accumulator
constexpr int kPhysicsStepTimeMs = 1000;      // n steps take n * 1000 / 30 ms
constexpr int kPhysicsRate = 30;
constexpr uint32_t kAccumulatorLimitMs = 1000;
constexpr uint32_t kStatisticsWindowMs = 1000;

// Engine texts, Windows-1251.
constexpr const char* kRoomChanged = "\xCF\xE5\xF0\xE5\xF8\xEB\xE8 \xE2 \xEA\xEE\xEC\xED\xE0\xF2\xF3 %d";
constexpr const char* kEnvironmentChanged = "\xC7\xE2\xF3\xEA\xEE\xE2\xEE\xE5 \xEE\xEA\xF0\xF3\xE6\xE5\xED\xE8\xE5: %d";
constexpr const char* kGameSaved = "\xC8\xE3\xF0\xE0 \xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE0 \xF3\xF1\xEF\xE5\xF8\xED\xEE";
constexpr const char* kSaveFailed = "\xCE\xF8\xE8\xE1\xEA\xE0 \xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xFF \xE8\xE3\xF0\xFB";

float GameSpeed() { return core::cvar::m_gamespeed ? core::cvar::m_gamespeed->Float() : 1.0f; }

bool IsOn(const core::ConsoleEntry* entry) { return entry && entry->Float() != 0.0f; }

// A double through a 64-bit integer, truncated: NaN counts 0, and values beyond the
// integer's range stop at its ends instead of being undefined.
int64_t TruncateToInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// The eye in the world from a view matrix V: -(R^T t), t = (V12, V13, V14).
core::vec3_t EyeFromView(const core::Matrix4x4& view) {
  const float* v = view.m;
  return core::vec3_t(-(v[0] * v[12] + v[1] * v[13] + v[2] * v[14]), -(v[4] * v[12] + v[5] * v[13] + v[6] * v[14]),
                      -(v[8] * v[12] + v[9] * v[13] + v[10] * v[14]));
}

}  // namespace

uint32_t ScaledFrameTime(uint32_t realMs, float gameSpeed) {
  int64_t scaled = TruncateToInt64(static_cast<double>(realMs) * static_cast<double>(gameSpeed));
  // 1000 / d in float, as the frame always divided; d = 0 gives infinity, never below 20.
  const float framesPerSecond = 1000.0f / static_cast<float>(realMs);
  if (framesPerSecond < 1000.0f / static_cast<float>(kSlowFrameMs)) {
    const float perFrame = static_cast<float>(scaled) * framesPerSecond;
    scaled = TruncateToInt64(static_cast<double>(perFrame) * 0.05);
  }
  return static_cast<uint32_t>(scaled);  // a negative time wraps, as it always did
}

int PhysicsStepCount(int accumulatorMs) {
  return accumulatorMs > kPhysicsStepThresholdMs ? (accumulatorMs - 1) / kPhysicsStepThresholdMs : 0;
}

int ConsumePhysicsSteps(int accumulatorMs, int stepCount) {
  return accumulatorMs - stepCount * kPhysicsStepTimeMs / kPhysicsRate;
}

void Scene::Frame() {
  CallHook(hooks.pollInput);
  QuickKeys();
  StepClock();
  CallHook(hooks.pushApartMonsters);
  StepPhysics();
  uint32_t mark = Clock();
  stages.phys += static_cast<int>(mark - lastClockMs);

  DispatchMessages();
  if (GameSpeed() == 0.0f) isPaused = true;
  uint32_t now = Clock();
  stages.ai += static_cast<int>(now - mark);
  mark = now;

  FollowCamera();
  now = Clock();
  stages.player += static_cast<int>(now - mark);
  mark = now;

  const core::Matrix4x4 view = hooks.viewMatrix ? hooks.viewMatrix() : core::Matrix4x4();
  eyePosition = EyeFromView(view);
  CallHook(hooks.keepEye, core::vec3_t(view.m[12], view.m[13], view.m[14]), eyePosition);
  FindEyeRoom();
  UpdateListener(view);
  CallHook(hooks.updateSound, lastClockMs);
  const char* const effect = isPlayerView && core::cvar::r_effect ? core::cvar::r_effect->String() : "_glow";
  CallHook(hooks.beginFrame, effect);
  now = Clock();
  stages.calc += static_cast<int>(now - mark);
  mark = now;

  CallHook(hooks.renderFrame);
  WritePendingSave();
  if (isPlayerView) DrawInterfaceLayer();
  DrawLayers();
  stages.render += static_cast<int>(Clock() - mark);

  CountFrame();
  DrawTexts();
  TakeScreenshot();
  if (swapSkipCount > 0) --swapSkipCount;
}

// Quick save and quick load fire on the press, not while the key is held.
void Scene::QuickKeys() {
  const auto isPressedEdge = [this](int action) {
    return AskHook(hooks.isActionPressed, false, action, false) && !AskHook(hooks.isActionPressed, false, action, true);
  };
  if (AskHook(hooks.isSaveEnabled, false) && isPressedEdge(kQuickSaveAction)) {
    isSaveRequested = true;
    saveSlot = kQuickSaveSlot;
  }
  if (AskHook(hooks.isMenuEnabled, false) && isPressedEdge(kQuickLoadAction)) QuickLoad();
}

void Scene::StepClock() {
  previousClockMs = lastClockMs;
  lastClockMs = Clock();
  frameTimeMs = ScaledFrameTime(lastClockMs - previousClockMs, GameSpeed());
  gameTimeMs += frameTimeMs;
  if (frameTimeMs < kAccumulatorLimitMs) physicsAccumulatorMs += static_cast<int>(frameTimeMs);
}

void Scene::StepPhysics() {
  const int stepCount = PhysicsStepCount(physicsAccumulatorMs);
  for (int step = 0; step < stepCount; ++step) CallHook(hooks.processPhysics, false);
  physicsAccumulatorMs = ConsumePhysicsSteps(physicsAccumulatorMs, stepCount);
  CallHook(hooks.setPhysicsInterpolation, static_cast<float>(physicsAccumulatorMs) * (1.0f / 33.0f));
}

// The view rides on the camera object's bone 1; a camera of one bone carries it on bone
// 0, and one without bones leaves the view alone.
void Scene::FollowCamera() {
  if (!cameraObject) return;
  const uint32_t handle = cameraObject->Handle();
  LINK::UpdateTree(cameraObject, gameTimeMs);
  // The update may have deleted the camera (freed only now that the walk is over).
  if (!cameraObject || handle == 0 || services->NodeFromHandle(handle) != cameraObject) return;
  const Bone* const bone = cameraObject->BoneCount() >= 2 ? cameraObject->FindBone(1) : cameraObject->FindBone(0);
  if (bone) CallHook(hooks.setViewFromMatrix, bone->world);
}

void Scene::FindEyeRoom() {
  if (areas.RoomCount() == 0) return;
  const int room = areas.FindRoom(eyePosition);
  const int current = areas.currentRoom;
  if (room == current || !areas.IsRoomIndex(room)) return;
  WriteLogParams(kRoomChanged, room);
  const int environment = areas.GetRoom(room).soundEnvironment;
  if (!areas.IsRoomIndex(current) || areas.GetRoom(current).soundEnvironment != environment) {
    WriteLogParams(kEnvironmentChanged, environment);
    CallHook(hooks.setRoomEnvironment, environment);
  }
  areas.currentRoom = room;
}

void Scene::UpdateListener(const core::Matrix4x4& view) {
  const float* v = view.m;
  core::vec3_t at(-v[2], -v[6], -v[10]);
  core::vec3_t up(v[1], v[5], v[9]);
  at.normalize();  // a zero vector stays zero
  up.normalize();
  CallHook(hooks.setListener, eyePosition, at, up);
}

void Scene::WritePendingSave() {
  if (!isSaveRequested) return;
  const bool isSaved = SaveGame(saveSlot);
  Notify(isSaved ? kGameSaved : kSaveFailed, isSaved ? kNotifyInfo : kNotifyError);
  isSaveRequested = false;
}

void Scene::DrawLayers() {
  CallHook(hooks.begin2D);
  if (cameraObject && cameraObject->objectClass == kPlayerClass) CallHook(hooks.drawHud, *cameraObject);
  CallHook(hooks.begin2D);
  CallHook(hooks.drawConsole);
}

void Scene::CountFrame() {
  ++framesInWindow;
  const uint32_t elapsed = lastClockMs - fpsWindowStartMs;
  if (elapsed <= kStatisticsWindowMs) return;
  char text[128];
  core::FormatC(text, sizeof text, "%.1f fps",
                static_cast<float>(framesInWindow) * 1000.0f / static_cast<float>(elapsed));
  fpsText = text;
  fpsWindowStartMs = lastClockMs;
  framesInWindow = 0;
  if (IsOn(core::cvar::n_drawcounters)) {
    core::FormatC(text, sizeof text, "Time: phys = %d, ai = %d, player = %d, calc = %d, render = %d", stages.phys,
                  stages.ai, stages.player, stages.calc, stages.render);
    Notify(text, kNotifyInfo);
    if (cameraObject) {
      const Bone* const bone = cameraObject->FindBone(0);
      const core::vec3_t position = bone ? bone->position : core::vec3_t();
      core::FormatC(text, sizeof text, "Camera position x = %.4f,  y = %.4f,  z = %.4f", position.x, position.y,
                    position.z);
      Notify(text, kNotifyError);
    }
    core::FormatC(text, sizeof text, "Active monster in game: %d", LiveMonsterCount());
    Notify(text, kNotifyMonsters);
  }
  stages = StageTimes{};
}

void Scene::DrawTexts() {
  if (!hooks.drawString) return;
  if (IsOn(core::cvar::n_drawfps)) {
    hooks.drawString(127.0f - static_cast<float>(fpsText.size()), 47.5f, fpsText.c_str(), core::vec3_t(1, 1, 1),
                     AskHook(hooks.lineHeight, 0.0f));
  }
  if (IsOn(core::cvar::n_ingame)) {
    const uint32_t seconds = AskHook(hooks.playTimeMs, 0u) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, seconds % 60 < 10 ? "%u:0%u" : "%u:%u", seconds / 60, seconds % 60);
    hooks.drawString(72.0f, 47.5f, text, core::vec3_t(1, 0, 0.5f), 67.0f);
  }
}

std::tm Scene::LocalTime(int* milliseconds) const {
  std::tm localTime{};
  if (milliseconds) *milliseconds = 0;
  if (hooks.localTime) return hooks.localTime();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  localtime_r(&now.tv_sec, &localTime);
  if (milliseconds) *milliseconds = static_cast<int>(now.tv_nsec / 1000000);
  return localTime;
}

void Scene::TakeScreenshot() {
  core::Console* const console = core::Console::Current();
  if (!console || !console->isScreenshotRequested) return;
  console->isScreenshotRequested = false;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  if (!AskHook(hooks.grabScreen, false, width, height, pixels)) {
    WriteLog("Screenshot: the screen cannot be grabbed yet; nothing written.");
    return;
  }
  const std::string name = ScreenshotName(LocalTime(nullptr), screenshotNumber);
  const std::vector<uint8_t> file = MakeTga(width, height, pixels);
  char text[300];
  if (core::WriteFileReplacing(name, file.data(), file.size())) {
    std::snprintf(text, sizeof text, "Writing %s", name.c_str());
    Notify(text, kNotifyInfo);
  } else {
    std::snprintf(text, sizeof text, "Error writing %s", name.c_str());
    Notify(text, kNotifyError);
  }
  // The notify line fades; the console keeps the name of the file for the one who asked.
  console->Printf("%s", text);
  ++screenshotNumber;
}

std::vector<uint8_t> MakeTga(int width, int height, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  file.push_back(static_cast<uint8_t>(width & 0xFF));
  file.push_back(static_cast<uint8_t>((width >> 8) & 0xFF));
  file.push_back(static_cast<uint8_t>(height & 0xFF));
  file.push_back(static_cast<uint8_t>((height >> 8) & 0xFF));
  file.push_back(32);  // bits per pixel
  file.push_back(0);   // descriptor: rows from the bottom up, no alpha bits named
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

std::string ScreenshotName(const std::tm& localTime, int number) {
  char name[96];
  std::snprintf(name, sizeof name, "screen__%d-%.2d-%.2d__%.2d-%.2d-%.2d__%d.tga", localTime.tm_year + 1900,
                localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min, localTime.tm_sec,
                number);
  return name;
}

}  // namespace scene
