// The single-instance rule, in place of looking for the window of class "OpenGL": the
// first instance holds a lock on a file of the user's runtime folder, one file per
// display, so games on different X displays (parallel test runs) never meet. The file
// holds the holder's process id; a second start sends it SIGUSR1, which its pump turns
// into a ShowRequest event (platform/Event.h).
#pragma once

namespace platform {

enum class InstanceClaim {
  First,      // we hold the lock until ReleaseSingleInstance or exit
  Second,     // another instance holds it and was asked to show its window
  Unchecked,  // the lock file could not be made; we run anyway
};

// Folder: $XDG_RUNTIME_DIR, else /tmp. Name: "korvel-<uid>-<display>.lock".
// Call InstallSignalHandlers first, so a request never finds us without a handler.
InstanceClaim ClaimSingleInstance();

void ReleaseSingleInstance();

}  // namespace platform
