// What the files of platform/ that use SDL's video system share.
#pragma once

namespace platform {

// True when SDL's video runs on a driver that draws nowhere (no display was reached):
// that counts as no display, unless SDL_VIDEODRIVER named the driver.
bool IsDrawingNowhere();

}  // namespace platform
