/*
 * Sets the X input focus to None over a short-lived connection of its own.
 */
#include "OtherXClient.h"

#include <X11/Xlib.h>

bool TakeKeyboardFocus(const std::string& display) {
  Display* connection = XOpenDisplay(display.c_str());
  if (!connection) return false;
  // With focus None the server discards keystrokes until a client sets a new focus.
  XSetInputFocus(connection, None, RevertToNone, CurrentTime);
  // Xlib queues requests; this returns once the server has processed the focus change.
  XSync(connection, False);
  XCloseDisplay(connection);
  return true;
}
