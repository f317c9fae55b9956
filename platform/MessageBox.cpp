// Message boxes on SDL's simple message box (X11 or Wayland, no toolkit needed).
#include "platform/MessageBox.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>

namespace platform {
namespace {

std::atomic<bool> unattendedSet{false};

// Looks at the first character only, so "false" or "no" counts as set just as "1" does.
bool IsSetAndNotZero(const char* value) { return value && value[0] != '\0' && value[0] != '0'; }

uint32_t SdlFlags(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error: return SDL_MESSAGEBOX_ERROR;
    case MessageIcon::Warning: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
  }
}

}  // namespace

// Passing false only withdraws this flag; the environment can still make the run unattended.
void SetUnattended(bool isUnattended) { unattendedSet.store(isUnattended); }

bool IsUnattended() {
  if (unattendedSet.load()) return true;
  if (IsSetAndNotZero(std::getenv("KORVEL_UNATTENDED"))) return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // An empty variable counts as unset, and one display is enough: DISPLAY=":0" without
  // WAYLAND_DISPLAY gives false.
  return !(display && display[0]) && !(wayland && wayland[0]);
}

bool ShowNativeMessageBox(const char* utf8Text, const char* utf8Caption, MessageIcon icon) {
  if (IsUnattended()) return false;
  // SDL returns 0 on success. Null texts become empty strings, and the null parent leaves the box
  // unattached to any window.
  return SDL_ShowSimpleMessageBox(SdlFlags(icon), utf8Caption ? utf8Caption : "",
                                  utf8Text ? utf8Text : "", nullptr) == 0;
}

}  // namespace platform
