// The one game window with its OpenGL context, in place of the Win32 window and WGL.
// The window is a borderless popup at (0, 0); the context is an OpenGL compatibility
// context (double buffered, RGBA8, depth 24, stencil 8, never multisampled). What to do
// when the window gains or loses the focus is the shell's decision, not this layer's.
//
// Headless mode (tests): no window system is touched; the window "exists", showing it
// queues a FocusGained event, the context is a stand-in and buffer swaps do nothing.
#pragma once

#include <cstdint>

namespace platform {

void SetHeadless(bool isHeadless);
bool IsHeadless();

enum class WindowError { None, NoVideo, NoWindow };

// Starts the video system and creates the hidden window. NoVideo: there is no display
// or it refused us (SDL's offscreen and dummy drivers count as none unless named in
// SDL_VIDEODRIVER); NoWindow: the window could not be made. The reason goes to stderr.
WindowError CreateGameWindow(const char* utf8Title, int width, int height);

// Destroys the context (if any) and the window, and stops the video system. Safe to
// call when nothing was created.
void DestroyGameWindow();

bool HasGameWindow();

// Creates the GL context on the window and makes it current. False when the driver
// cannot give one; the reason goes to stderr.
bool CreateGLContext();
void DestroyGLContext();

// Further GL contexts on the game window, each with state of its own (enables, matrices,
// bindings, front face) but sharing textures, buffers and programs with the window's
// context; framebuffer objects are never shared. A handle names any context, the
// window's included; null is none.
struct GLContextTag;
using GLContextHandle = GLContextTag*;

// A new context sharing objects with the window's, made current on the window. Null
// (reason to stderr, the window's context current again) when the driver refuses, and
// always headless or before the window's context exists.
GLContextHandle CreateSharedGLContext();
// Destroys a context made by CreateSharedGLContext; when it was current, none is.
void DestroySharedGLContext(GLContextHandle context);
// Makes the context current on the game window; null releases the current one. False
// when the driver refused (reason to stderr).
bool MakeGLContextCurrent(GLContextHandle context);
// The context current on this thread, and the window's own (null when none).
GLContextHandle CurrentGLContext();
GLContextHandle WindowGLContext();

// The address of a GL entry point of the current context, null when absent. Headless:
// always null.
void* GetGLProcAddress(const char* name);

// Presents the back buffer. Costs a frame's wait when the driver syncs to the display.
void SwapWindowBuffers();

// Frames presented since start, the headless window's included (tests count them).
uint32_t SwapCount();

// Shows the window, raises it and gives it the keyboard focus. Without a window
// manager (a bare X server such as Xvfb) the window is focused directly, so it still
// becomes active.
void ShowAndFocusWindow();

// Restores the window if it was minimised and shows it in front with the keyboard
// focus again, as ShowAndFocusWindow does (a second start asked for it).
void ShowAndRaiseWindow();

// Minimised on focus loss; shown at (0, 0) with the given size on focus gain.
void MinimizeWindow();
void RestoreWindow(int width, int height);

void HideMouseCursor();
// Moves the system cursor to x, y of the window (pixels from the top left). In the
// relative mouse mode of the running game this only sets the position SDL keeps: no
// motion event comes of it. Does nothing without a window.
void WarpMouse(int x, int y);

// The display's gamma ramps, 256 entries of 0..65535 each, through the window. False
// when the window system refuses them (no window, a visual without ramps); the ramp
// asked for last is kept either way, and headless it is only kept.
bool SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue);

// The ramp asked for last; all zero before the first request.
void LastGammaRamp(uint16_t* red, uint16_t* green, uint16_t* blue);

}  // namespace platform
