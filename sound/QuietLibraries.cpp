// Keeps the sound libraries' own diagnostics off the terminal. On a machine without a
// sound card, opening a device makes ALSA print a dozen "ALSA lib ..." lines and OpenAL
// Soft its "(EE)" lines, all to stderr, ahead of the game's one message that there is
// no sound card. The game's message says what matters; the libraries are silenced.
//
// ALSA is reached through dlopen, as OpenAL Soft reaches it: the game does not link
// ALSA, and where it is not installed there is nothing to silence. The library stays
// loaded, so the handler stays in place when OpenAL Soft loads it in turn.
#include <dlfcn.h>

#include <cstdlib>

#include "sound/SoundLocal.h"

namespace sound {
namespace {

using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietSoundLibraries() {
  // OpenAL Soft reads its log level once, at its first call; a level the user set wins.
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  static const bool isAlsaQuiet = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return false;
    const auto setHandler = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    return setHandler && setHandler(IgnoreAlsaError) == 0;
  }();
  (void)isAlsaQuiet;
}

}  // namespace sound
