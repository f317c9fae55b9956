// The application shell: the program's entry after main has built the engine-wide
// objects, the game window with its GL device, the message loop that never waits and
// runs a frame whenever no event is pending and the window is active, the window
// procedure's decisions (focus, keys, mouse, close) and the shutdown road.
//
// The shell sits in core/ and reaches the subsystems above it (scene, renderer,
// cursor picker, sound, console, input devices) only through ShellHooks, which main
// fills in. The window system is reached through platform/.
//
// Focus changes, requests from another start and the end of the loop are logged with
// the number of frames run so far: log.out then tells a game frozen without the focus
// from a slow one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Event.h"

namespace core {

// A window rectangle in pixels: (0, 0, width, height) for the game window.
struct ViewRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Message ids the mouse buttons send to the hovered object.
constexpr int kLeftButtonDownId = 8;
constexpr int kLeftButtonUpId = 9;
constexpr int kRightButtonDownId = 17;
constexpr int kRightButtonUpId = 18;

// Everything the shell asks of the rest of the engine. An empty hook does nothing;
// one that returns bool counts as success, one that returns a number as 0.
struct ShellHooks {
  // Start-up settings dialog: 1 for OK; anything else ends the program with code 1.
  std::function<int(bool isSettingsAsked)> runSettingsDialog;
  // Switches the display to the chosen mode and sets the window's size to the mode's
  // (left as it is when the mode is unknown); false ends the program with code 1.
  std::function<bool(int* width, int* height)> switchToFullscreen;
  std::function<void()> restoreDisplayMode;

  // The console variables the focus handling saves and restores.
  std::function<float()> gameSpeed;              // m_gamespeed
  std::function<void(float speed)> setGameSpeed;  // GameSpeed(speed)
  std::function<float()> soundVolume;            // snd_volume
  std::function<void(float gain)> setMasterVolume;  // the sound manager's master gain

  // Console key input: virtual-key codes (isVirtualKey true) and characters 32..125.
  std::function<bool(int code, bool isVirtualKey)> consoleKey;

  // Input devices. initInput is only called while they are not ready, so a second
  // call at focus gain cannot re-create devices that already run.
  std::function<bool()> initInput;
  std::function<void()> releaseInput;

  // Cursor picker.
  std::function<void(const ViewRect& viewport)> setPickerViewport;
  std::function<void(int x, int y)> setCursor;  // y counts from the bottom
  // Mouse motion in pixels, dy upwards: the mouse runs in relative mode, so the cursor
  // is what the motions add up to.
  std::function<void(int dx, int dy)> moveCursor;
  std::function<void()> updateCursorPicker;
  std::function<void(int messageId)> sendToHovered;
  std::function<void(int keyCode)> onEscape;

  // Render device. startRenderDevice shows its own message on failure; the shell then
  // runs no frame and ends through the shutdown road.
  std::function<bool(const ViewRect& viewport)> startRenderDevice;
  std::function<void()> stopRenderDevice;
  std::function<void(const ViewRect& viewport)> setViewport;  // GL viewport and stored size
  std::function<void()> setDefaultCamera;

  // Scene.
  std::function<void(const char* fileName)> loadLevel;
  std::function<void()> sceneFrame;
  // Asked after each scene frame: true holds that frame back (drawn, not presented).
  // The scene's swap-skip counter answers it, so the frames after a level load are not
  // shown while the loader drew its progress into the front buffer.
  std::function<bool()> isSwapSkipped;
  std::function<void()> deleteAllObjects;

  // Registers the script functions "CloseApp" and "ShellExecute".
  std::function<void()> registerScriptFunctions;
};

struct ShellSettings {
  std::string title = "Korvel";  // window title, UTF-8
  int width = 1024;              // the window's size until a display switch gives the mode's
  int height = 768;
  std::string baseDir = ".";     // where "log.out" goes
  bool isSingleInstance = true;  // tests run several shells side by side
};

class Shell {
 public:
  Shell(ShellHooks hooks, ShellSettings settings);
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // The entry: start-up, message loop, shutdown. Returns the process exit code:
  // 0 after a normal end, a second instance or a window failure; 1 when the settings
  // dialog was not confirmed or the display could not be switched.
  int Run(const char* commandLine);

  // 1 on success; on failure the message was shown and the window is gone.
  bool CreateGLWindow();
  void KillGLWindow();

  // The window procedure: what each event does.
  void HandleEvent(const platform::Event& event);

  // One frame: viewport, cursor picker, scene frame, buffer swap.
  void RunFrame();

  bool IsActive() const { return isActive; }
  uint32_t FrameCount() const { return frameCount; }

 private:
  void OnFocusGained();
  void OnFocusLost();
  void EnsureInput();
  void RunMessageLoop();

  ShellHooks hooks;
  ShellSettings settings;
  ViewRect viewport;
  bool isActive = false;        // frames run only while set
  bool hasFocus = false;        // destroying a focused window takes its focus first
  bool isInputReady = false;
  bool isRenderStarted = false;  // Init was tried: Shutdown must run
  bool isRenderReady = false;    // Init succeeded: frames may run
  float savedGameSpeed = 1.0f;
  float savedVolume = 1.0f;
  uint32_t frameCount = 0;
};

// True when the command line asks for the settings dialog: exactly "/s".
bool IsSettingsRequested(const char* commandLine);

// The script function CloseApp: asks the window to close, as its close button would.
void CloseApp();

}  // namespace core
