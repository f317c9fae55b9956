// Display modes from SDL. The full-screen switch itself lives with the window
// (Window.cpp), because SDL changes a mode only for a window.
#include "platform/DisplayModes.h"

#include <SDL.h>

#include "platform/VideoLocal.h"
#include "platform/Window.h"

namespace platform {

DisplayModeQuery::DisplayModeQuery() {
  if (IsHeadless() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
  if (IsDrawingNowhere()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return;
  }
  isOpen = true;
}

DisplayModeQuery::~DisplayModeQuery() {
  if (isOpen) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool DisplayModeQuery::Get(uint32_t number, DisplayMode* mode) const {
  if (!isOpen || number >= static_cast<uint32_t>(SDL_GetNumDisplayModes(0))) return false;
  SDL_DisplayMode sdlMode;
  if (SDL_GetDisplayMode(0, static_cast<int>(number), &sdlMode) != 0) return false;
  mode->number = number;
  mode->width = sdlMode.w;
  mode->height = sdlMode.h;
  mode->bitsPerPixel = 8 * SDL_BYTESPERPIXEL(sdlMode.format);
  mode->refreshRate = sdlMode.refresh_rate;
  return true;
}

}  // namespace platform
