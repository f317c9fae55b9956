#include "core/Shell.h"

#include <cstring>
#include <utility>

#include "core/Log.h"
#include "core/MessageBox.h"
#include "core/Random.h"
#include "platform/Clock.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"

namespace core {
namespace {

template <class Hook, class... Args>
void Call(const Hook& hook, Args&&... args) {
  if (hook) hook(std::forward<Args>(args)...);
}

template <class Result, class Hook, class... Args>
Result CallOr(Result fallback, const Hook& hook, Args&&... args) {
  return hook ? hook(std::forward<Args>(args)...) : fallback;
}

constexpr const char* kFirstLevel = "Start.XML";
constexpr const char* kErrorCaption = "ERROR";

}  // namespace

Shell::Shell(ShellHooks hooks, ShellSettings settings)
    : hooks(std::move(hooks)), settings(std::move(settings)) {}

bool IsSettingsRequested(const char* commandLine) {
  return commandLine && std::strcmp(commandLine, "/s") == 0;
}

void CloseApp() {
  platform::Event close;
  close.type = platform::EventType::Close;
  platform::PostEvent(close);
}

int Shell::Run(const char* commandLine) {
  platform::InstallSignalHandlers();
  if (settings.isSingleInstance &&
      platform::ClaimSingleInstance() == platform::InstanceClaim::Second) {
    return 0;  // the first instance was asked to show its window
  }
  // A dialog ended by SIGTERM or SIGINT ends the program as the signals do elsewhere.
  if (CallOr(1, hooks.runSettingsDialog, IsSettingsRequested(commandLine)) != 1) {
    return platform::IsCloseSignalPending() ? 0 : 1;
  }
  if (!CallOr(true, hooks.switchToFullscreen, &settings.width, &settings.height)) return 1;
  OpenLog(settings.baseDir.c_str());
  savedGameSpeed = CallOr(1.0f, hooks.gameSpeed);
  savedVolume = CallOr(1.0f, hooks.soundVolume);
  if (!CreateGLWindow()) return 0;
  EnsureInput();
  Call(hooks.registerScriptFunctions);
  Call(hooks.setDefaultCamera);

  RunMessageLoop();

  WriteLogParams("Main loop ended after %u frames.", frameCount);
  Call(hooks.deleteAllObjects);
  KillGLWindow();
  if (settings.isSingleInstance) platform::ReleaseSingleInstance();
  return 0;
}

void Shell::RunMessageLoop() {
  bool isFirstEmptyPass = true;
  platform::Event event;
  for (;;) {
    if (platform::PollEvent(&event)) {
      if (event.type == platform::EventType::Quit) return;
      HandleEvent(event);
      continue;
    }
    if (isActive && isRenderReady) RunFrame();
    if (isFirstEmptyPass) {
      // The first scene loads from the loop, never while the engine is being built,
      // and whether or not the window was active yet.
      isFirstEmptyPass = false;
      Call(hooks.loadLevel, kFirstLevel);
    }
  }
}

void Shell::RunFrame() {
  Call(hooks.setViewport, viewport);
  Call(hooks.updateCursorPicker);
  Call(hooks.sceneFrame);
  if (!CallOr(false, hooks.isSwapSkipped)) platform::SwapWindowBuffers();
  ++frameCount;
}

bool Shell::CreateGLWindow() {
  SeedRandom(platform::Milliseconds());
  switch (platform::CreateGameWindow(settings.title.c_str(), settings.width, settings.height)) {
    case platform::WindowError::None:
      break;
    case platform::WindowError::NoVideo:
      ShowMessageBox("Failed To Register The Window Class.", kErrorCaption, MessageIcon::Warning);
      return false;
    case platform::WindowError::NoWindow:
      KillGLWindow();
      ShowMessageBox("Window Creation Error.", kErrorCaption, MessageIcon::Warning);
      return false;
  }
  platform::HideMouseCursor();
  viewport = ViewRect{0, 0, settings.width, settings.height};
  Call(hooks.setPickerViewport, viewport);

  isRenderStarted = true;
  isRenderReady = CallOr(true, hooks.startRenderDevice, viewport);
  if (!isRenderReady) {
    // The device has shown why. Its other parts assume a working device, so no frame
    // may run: end through the normal shutdown road as soon as the queue is empty.
    WriteLog("Render device did not start; the program ends without running a frame.");
    platform::PostQuit();
  }

  platform::ShowAndFocusWindow();
  if (isRenderReady) Call(hooks.setViewport, viewport);
  platform::HideMouseCursor();
  return true;
}

void Shell::KillGLWindow() {
  if (isRenderStarted) {
    Call(hooks.stopRenderDevice);
    isRenderStarted = false;
    isRenderReady = false;
  }
  // Destroying the window takes its focus on the way out, after the device has gone:
  // the display mode comes back and the speed, the volume and the input are let go.
  if (hasFocus) OnFocusLost();
  platform::DestroyGameWindow();
}

void Shell::EnsureInput() {
  if (!isInputReady) isInputReady = CallOr(true, hooks.initInput);
}

void Shell::OnFocusGained() {
  WriteLogParams("Window got the focus after %u frames.", frameCount);
  isActive = true;
  hasFocus = true;
  if (!CallOr(true, hooks.switchToFullscreen, &settings.width, &settings.height)) {
    WriteLog("Display mode not switched.");
  }
  platform::RestoreWindow(settings.width, settings.height);
  Call(hooks.setGameSpeed, savedGameSpeed);
  Call(hooks.setMasterVolume, savedVolume);
  EnsureInput();
}

void Shell::OnFocusLost() {
  WriteLogParams("Window lost the focus after %u frames.", frameCount);
  isActive = false;
  hasFocus = false;
  Call(hooks.restoreDisplayMode);
  platform::MinimizeWindow();
  savedGameSpeed = CallOr(savedGameSpeed, hooks.gameSpeed);
  savedVolume = CallOr(savedVolume, hooks.soundVolume);
  Call(hooks.setGameSpeed, 0.0f);
  Call(hooks.setMasterVolume, 0.0f);
  Call(hooks.releaseInput);
  isInputReady = false;
}

void Shell::HandleEvent(const platform::Event& event) {
  using platform::EventType;
  using platform::MouseButton;
  switch (event.type) {
    case EventType::FocusGained:
      if (!hasFocus) OnFocusGained();
      break;
    case EventType::FocusLost:
      if (hasFocus) OnFocusLost();
      break;
    case EventType::Close:
      platform::PostQuit();
      break;
    case EventType::ShowRequest:
      WriteLogParams("Another start asked for the window after %u frames.", frameCount);
      platform::ShowAndRaiseWindow();
      break;
    case EventType::KeyDown:
      if (event.virtualKey == 0) break;  // a key the engine has no code for
      Call(hooks.consoleKey, event.virtualKey, true);
      Call(hooks.onEscape, event.virtualKey);
      break;
    case EventType::Char:
      // "~" (126) and above never reach the console: the grave key toggles it instead.
      if (event.codePoint >= 32 && event.codePoint <= 125) {
        Call(hooks.consoleKey, static_cast<int>(event.codePoint), false);
      }
      break;
    case EventType::MouseMove:
      Call(hooks.setCursor, event.x, viewport.bottom - event.y - viewport.top);
      Call(hooks.moveCursor, event.dx, -event.dy);
      break;
    case EventType::MouseButtonDown:
    case EventType::MouseButtonUp: {
      const bool isDown = event.type == EventType::MouseButtonDown;
      if (event.button == MouseButton::Left) {
        Call(hooks.sendToHovered, isDown ? kLeftButtonDownId : kLeftButtonUpId);
      } else if (event.button == MouseButton::Right) {
        Call(hooks.sendToHovered, isDown ? kRightButtonDownId : kRightButtonUpId);
      }
      break;
    }
    case EventType::KeyUp:
    case EventType::MouseWheel:
    case EventType::Quit:
      break;
  }
}

}  // namespace core
