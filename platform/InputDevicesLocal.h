// What the input device files of platform/ share.
#pragma once

namespace platform {

// The DirectInput scan code of a physical key given as an SDL scan code; 0 for keys
// DirectInput had no code for. Never returns a code at or above 0xF0 (mouse and
// controller codes start there).
int DirectInputCodeOfScancode(int scancode);

}  // namespace platform
