// Modal message boxes, in place of the Win32 MessageBox. When nobody can answer (no
// display, or the unattended setting for tests and scripts) no box is shown and the
// caller logs the text instead; a box never blocks an unattended run.
#pragma once

namespace platform {

enum class MessageIcon { Error, Warning, Information };

// Unattended when SetUnattended(true) was called, when KORVEL_UNATTENDED is set to
// anything but "0" or "", or when there is no display (DISPLAY and WAYLAND_DISPLAY unset).
void SetUnattended(bool isUnattended);
bool IsUnattended();

// Shows the box and waits for OK. Texts are UTF-8. False when no box was shown
// (unattended, or the window system refused); the caller then reports the text.
bool ShowNativeMessageBox(const char* utf8Text, const char* utf8Caption, MessageIcon icon);

}  // namespace platform
