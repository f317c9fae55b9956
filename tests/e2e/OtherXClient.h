// What another X client can do to the game's display. Kept apart from the tests: Xlib's
// macros (None, Bool, Status) clash with GoogleTest's names.
#pragma once

#include <string>

// Takes the keyboard focus away from every window of the display, as a program the
// user switches to would. False when the display cannot be opened.
bool TakeKeyboardFocus(const std::string& display);
