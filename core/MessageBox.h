// The engine's message box: Windows-1251 texts in, shown on the display when someone
// can answer it; otherwise (unattended runs, no display) the caption and text go to
// the log, and with it to stderr. Never blocks an unattended run.
#pragma once

#include "platform/MessageBox.h"

namespace core {

using platform::MessageIcon;

// Waits for OK when a box is shown. Main thread only (the box is modal).
void ShowMessageBox(const char* text, const char* caption, MessageIcon icon);

}  // namespace core
