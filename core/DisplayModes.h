// The display modes the game runs in: eight fixed resolutions, always 32 bits a pixel,
// the chosen mode the settings dialog leaves behind, and the switch into that mode and
// back to the desktop. The shell switches at start-up and at every focus gain, and
// restores the desktop at every focus loss; the window takes the mode's size.
//
// The display itself is reached through DisplayDriver, the platform's calls by default,
// so tests can run the switch over a display of their own.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/DisplayModes.h"

namespace core {

struct Resolution {
  int width;
  int height;
};

// By index: the value of r_mode, and 1 << index the bit in a resolution mask.
constexpr int kFixedResolutionCount = 8;
constexpr Resolution kFixedResolutions[kFixedResolutionCount] = {
    {640, 480}, {800, 600}, {1024, 768}, {1152, 864},
    {1280, 960}, {1600, 1200}, {1920, 1440}, {2048, 1536}};

// The index of a fixed resolution, -1 for any other size.
int FixedResolutionIndex(int width, int height);

// Set by the settings dialog; zero until then, which names the display's first mode.
struct ChosenDisplayMode {
  uint32_t number = 0;  // the mode's number on the display
  int width = 0;        // pixels; refreshed from the display at every switch
  int height = 0;
};

struct DisplayDriver {
  std::function<bool(uint32_t number, platform::DisplayMode* mode)> getMode;
  std::function<bool(const platform::FullscreenRequest& request)> enterFullscreen;
  std::function<void()> leaveFullscreen;
};

// The real display. Each getMode connects to the display anew unless the window holds
// it already: fine for a switch, too slow for a walk over every mode.
DisplayDriver PlatformDisplayDriver();

// Switches the display to the chosen mode, read again by its number: its width and
// height become the chosen size and, through windowWidth and windowHeight, the window's.
// A mode the display no longer has changes nothing. A refused change is logged and the
// game goes on in whatever mode the display is in, so this always returns true.
bool SwitchToFullscreen(ChosenDisplayMode& chosen, const DisplayDriver& driver, int* windowWidth,
                        int* windowHeight);

// Leaves full screen; the desktop mode comes back.
void RestoreDisplayMode(const DisplayDriver& driver);

}  // namespace core
