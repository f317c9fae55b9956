#include "core/DisplayModes.h"

#include "core/Log.h"

namespace core {

int FixedResolutionIndex(int width, int height) {
  for (int index = 0; index < kFixedResolutionCount; ++index) {
    if (kFixedResolutions[index].width == width && kFixedResolutions[index].height == height) return index;
  }
  return -1;
}

DisplayDriver PlatformDisplayDriver() {
  DisplayDriver driver;
  driver.getMode = [](uint32_t number, platform::DisplayMode* mode) {
    const platform::DisplayModeQuery query;
    return query.Get(number, mode);
  };
  driver.enterFullscreen = platform::EnterFullscreen;
  driver.leaveFullscreen = platform::LeaveFullscreen;
  return driver;
}

bool SwitchToFullscreen(ChosenDisplayMode& chosen, const DisplayDriver& driver, int* windowWidth,
                        int* windowHeight) {
  platform::DisplayMode mode;
  if (!driver.getMode || !driver.getMode(chosen.number, &mode)) return true;
  chosen.width = mode.width;
  chosen.height = mode.height;
  *windowWidth = mode.width;
  *windowHeight = mode.height;
  // The rate is named only when the display gave one; 0 leaves it to the display.
  const platform::FullscreenRequest request{mode.width, mode.height, mode.bitsPerPixel, mode.refreshRate};
  if (driver.enterFullscreen && !driver.enterFullscreen(request)) {
    // Nobody was told before: the game went on in the old mode without a word. It still
    // goes on (a false result would end the program), but the log says why it looks odd.
    WriteLogParams("Display mode %dx%d, %d bits, %d Hz could not be set; the display keeps its mode.",
                   request.width, request.height, request.bitsPerPixel, request.refreshRate);
  }
  return true;
}

void RestoreDisplayMode(const DisplayDriver& driver) {
  if (driver.leaveFullscreen) driver.leaveFullscreen();
}

}  // namespace core
