// Display modes of the primary display, in place of the Win32 display settings. A mode
// number is SDL's index of the mode on the display. SDL changes a mode only for a
// window: the full-screen mode asked for here is kept, and the game window is created
// full screen in it (or switched at once when it exists already). Leaving full screen
// gives the desktop mode back.
//
// Which mode to ask for, and when, is the engine's decision (core/DisplayModes.h).
// Headless mode (tests): there are no modes and no switch is made.
#pragma once

#include <cstdint>

namespace platform {

struct DisplayMode {
  uint32_t number = 0;   // SDL's index of the mode on the primary display
  int width = 0;         // pixels
  int height = 0;
  int bitsPerPixel = 0;  // 8 per byte of a pixel: SDL calls a 32-bit desktop mode 24 bits
  int refreshRate = 0;   // Hz; 0 when the driver does not say
};

// What the game window is made full screen in. A refresh rate of 0 names no rate (the
// display's own choice for that size).
struct FullscreenRequest {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  int refreshRate = 0;
};

// Holds SDL's video system open while modes are asked for, so a walk over every mode
// number connects to the display once. Cheap to make once; not for per-frame use.
class DisplayModeQuery {
 public:
  DisplayModeQuery();
  ~DisplayModeQuery();
  DisplayModeQuery(const DisplayModeQuery&) = delete;
  DisplayModeQuery& operator=(const DisplayModeQuery&) = delete;

  // Mode `number` of the primary display; false past the last one, or with no display.
  bool Get(uint32_t number, DisplayMode* mode) const;

 private:
  bool isOpen = false;
};

// Makes the game window full screen in the mode closest to the request: at once when
// the window exists, else when it is created. False when SDL refused the change (the
// reason goes to stderr); the window then stays as it was.
bool EnterFullscreen(const FullscreenRequest& request);

// The window leaves full screen; the desktop mode comes back.
void LeaveFullscreen();

}  // namespace platform
