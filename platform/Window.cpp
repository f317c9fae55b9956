// The game window and its GL context on SDL2.
#include "platform/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/DisplayModes.h"
#include "platform/Event.h"
#include "platform/VideoLocal.h"

namespace platform {
namespace {

bool headless = false;
bool hasHeadlessWindow = false;
SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;
uint32_t swapCount = 0;  // frames presented since start
// The full-screen mode asked for; the window is created in it, or switched when it exists.
bool isFullscreenWanted = false;
SDL_DisplayMode fullscreenMode = {};
uint16_t lastGammaRamp[3][256] = {};

void ReportSdlError(const char* what) { std::fprintf(stderr, "%s: %s\n", what, SDL_GetError()); }

// The attributes must be set before the window is made: SDL picks the X visual from them.
void SetContextAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Multisampling belongs to the off-screen main target, never to the window.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
}

// Applies the wanted mode to the existing window; false when SDL refused it.
bool ApplyFullscreen() {
  if (SDL_SetWindowDisplayMode(window, &fullscreenMode) != 0 ||
      SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) {
    ReportSdlError("Display mode not changed");
    return false;
  }
  return true;
}

Event FocusGainedEvent() {
  Event event;
  event.type = EventType::FocusGained;
  return event;
}

}  // namespace

// With no display to reach, SDL falls back to a driver that draws nowhere. A window there
// is one nobody sees or closes, so it counts as no display, unless asked for by name.
bool IsDrawingNowhere() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return true;
  const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
  if (chosen && chosen[0] != '\0') return false;
  return SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
}

void SetHeadless(bool isHeadless) { headless = isHeadless; }
bool IsHeadless() { return headless; }

WindowError CreateGameWindow(const char* utf8Title, int width, int height) {
  if (headless) {
    hasHeadlessWindow = true;
    return WindowError::None;
  }
  // The game keeps the display awake itself; SDL's default already does, said here
  // because the window procedure used to swallow the screen-saver command for it.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  // A focus loss minimises the window; SDL must not do it a second time on its own.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    ReportSdlError("Video start failed");
    return WindowError::NoVideo;
  }
  if (IsDrawingNowhere()) {
    std::fprintf(stderr, "Video start failed: no display\n");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return WindowError::NoVideo;
  }
  SetContextAttributes();
  uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
  if (isFullscreenWanted) flags |= SDL_WINDOW_FULLSCREEN;
  window = SDL_CreateWindow(utf8Title, 0, 0, width, height, flags);
  if (!window) {
    ReportSdlError("Window creation failed");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return WindowError::NoWindow;
  }
  // The mode changes when the window is first shown.
  if (isFullscreenWanted && SDL_SetWindowDisplayMode(window, &fullscreenMode) != 0) {
    ReportSdlError("Display mode not set");
  }
  return WindowError::None;
}

void DestroyGameWindow() {
  DestroyGLContext();
  hasHeadlessWindow = false;
  if (window) {
    SDL_DestroyWindow(window);
    window = nullptr;
  }
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool HasGameWindow() { return window != nullptr || hasHeadlessWindow; }

bool CreateGLContext() {
  if (headless) return hasHeadlessWindow;
  if (!window) return false;
  context = SDL_GL_CreateContext(window);
  if (!context) {
    ReportSdlError("GL context creation failed");
    return false;
  }
  if (SDL_GL_MakeCurrent(window, context) != 0) {
    ReportSdlError("GL context not made current");
    DestroyGLContext();
    return false;
  }
  // Frames run back to back; the swap may wait for the display if the driver wants.
  return true;
}

void DestroyGLContext() {
  if (!context) return;
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(context);
  context = nullptr;
}

GLContextHandle CreateSharedGLContext() {
  if (headless || !window || !context) return nullptr;
  // SDL shares with the context current at creation: the window's.
  if (SDL_GL_MakeCurrent(window, context) != 0) {
    ReportSdlError("GL context not made current");
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  SDL_GLContext shared = SDL_GL_CreateContext(window);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  if (!shared) {
    ReportSdlError("Shared GL context creation failed");
    SDL_GL_MakeCurrent(window, context);
    return nullptr;
  }
  return reinterpret_cast<GLContextHandle>(shared);
}

void DestroySharedGLContext(GLContextHandle shared) {
  if (!shared || reinterpret_cast<SDL_GLContext>(shared) == context) return;
  if (SDL_GL_GetCurrentContext() == reinterpret_cast<SDL_GLContext>(shared)) SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(reinterpret_cast<SDL_GLContext>(shared));
}

bool MakeGLContextCurrent(GLContextHandle handle) {
  if (!window) return handle == nullptr;
  if (SDL_GL_MakeCurrent(window, reinterpret_cast<SDL_GLContext>(handle)) != 0) {
    ReportSdlError("GL context not made current");
    return false;
  }
  return true;
}

GLContextHandle CurrentGLContext() {
  if (!window) return nullptr;
  return reinterpret_cast<GLContextHandle>(SDL_GL_GetCurrentContext());
}

GLContextHandle WindowGLContext() { return reinterpret_cast<GLContextHandle>(context); }

void* GetGLProcAddress(const char* name) {
  if (headless || !context) return nullptr;
  return SDL_GL_GetProcAddress(name);
}

void SwapWindowBuffers() {
  if (window && context) {
    SDL_GL_SwapWindow(window);
    ++swapCount;
  } else if (hasHeadlessWindow) {
    ++swapCount;
  }
}

uint32_t SwapCount() { return swapCount; }

void ShowAndFocusWindow() {
  if (headless) {
    if (hasHeadlessWindow) PostEvent(FocusGainedEvent());
    return;
  }
  if (!window) return;
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
  // With no window manager nobody hands out the focus; ask the X server for it. With a
  // window manager this is the same request the manager would grant anyway.
  SDL_SetWindowInputFocus(window);
}

void ShowAndRaiseWindow() {
  if (window) SDL_RestoreWindow(window);
  // The focus too: a window that lost it stays inactive until somebody hands it back,
  // and with no window manager nobody else would.
  ShowAndFocusWindow();
}

void MinimizeWindow() {
  if (window) SDL_MinimizeWindow(window);
}

void RestoreWindow(int width, int height) {
  if (!window) return;
  SDL_RestoreWindow(window);
  SDL_SetWindowPosition(window, 0, 0);
  SDL_SetWindowSize(window, width, height);
}

bool EnterFullscreen(const FullscreenRequest& request) {
  if (headless) return true;
  // A format of 4 bytes a pixel: SDL's name for a 32-bit mode is a 24-bit one in 4 bytes.
  // A rate of 0 leaves the rate to SDL, which keeps the desktop's where it can.
  SDL_DisplayMode wanted = {};
  wanted.format = request.bitsPerPixel == 32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_UNKNOWN;
  wanted.w = request.width;
  wanted.h = request.height;
  wanted.refresh_rate = request.refreshRate;
  fullscreenMode = wanted;
  isFullscreenWanted = true;
  return window ? ApplyFullscreen() : true;
}

void LeaveFullscreen() {
  if (window && SDL_SetWindowFullscreen(window, 0) != 0) ReportSdlError("Desktop mode not restored");
}

void HideMouseCursor() {
  if (window) SDL_ShowCursor(SDL_DISABLE);
}

void WarpMouse(int x, int y) {
  if (window) SDL_WarpMouseInWindow(window, x, y);
}

bool SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
  std::copy(red, red + 256, lastGammaRamp[0]);
  std::copy(green, green + 256, lastGammaRamp[1]);
  std::copy(blue, blue + 256, lastGammaRamp[2]);
  if (headless) return true;
  return window && SDL_SetWindowGammaRamp(window, red, green, blue) == 0;
}

void LastGammaRamp(uint16_t* red, uint16_t* green, uint16_t* blue) {
  std::copy(lastGammaRamp[0], lastGammaRamp[0] + 256, red);
  std::copy(lastGammaRamp[1], lastGammaRamp[1] + 256, green);
  std::copy(lastGammaRamp[2], lastGammaRamp[2] + 256, blue);
}

}  // namespace platform
