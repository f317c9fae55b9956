// Our event records and the pump that fills them. The pump turns window-system events
// into these records and never waits; what an event means is the shell's decision
// (core/Shell.h). Keys carry both the window system's scancode and the engine's
// virtual-key code (the Windows VK numbering the console and bindings were written for).
#pragma once

#include <cstdint>

namespace platform {

enum class EventType : uint8_t {
  KeyDown,          // scancode, virtualKey, isRepeat
  KeyUp,            // scancode, virtualKey
  Char,             // codePoint: one Unicode character of typed text
  MouseMove,        // x, y: window pixels from the top left; dx, dy: motion since last
  MouseButtonDown,  // button, x, y
  MouseButtonUp,    // button, x, y
  MouseWheel,       // wheel: +1 per notch away from the user, -1 toward
  FocusGained,      // the window got the keyboard focus
  FocusLost,        // the window lost it
  Close,            // the window was asked to close: its close button, CloseApp, SIGTERM
  ShowRequest,      // a second start asked this instance to show its window
  Quit,             // PostQuit was called and nothing else is pending
};

// SDL's numbering: after the middle and right buttons, the two side buttons and up to
// three more on mice that have them.
enum class MouseButton : uint8_t {
  Left = 1, Middle = 2, Right = 3, X1 = 4, X2 = 5, X3 = 6, X4 = 7, X5 = 8
};

// One event. Only the fields named beside its type mean something; the rest are zero.
struct Event {
  EventType type = EventType::Quit;
  bool isRepeat = false;
  MouseButton button = MouseButton::Left;
  int scancode = 0;     // the window system's (SDL) scancode, 0..511
  int virtualKey = 0;   // engine key code, 0 when the key has none
  uint32_t codePoint = 0;
  int x = 0, y = 0;
  int dx = 0, dy = 0;
  int wheel = 0;
};

// Takes the next pending event; false at once when none is pending. Never waits.
// Signals and requests from other processes are turned into events here as well.
bool PollEvent(Event* event);

// Queues an event as if the window system had sent it (CloseApp posts Close this way;
// tests drive the headless shell with it). Main thread only.
void PostEvent(const Event& event);

// After this, PollEvent returns Quit once nothing else is pending.
void PostQuit();

// Every event taken by PollEvent is shown to the listener first (input devices keep
// their per-frame state this way). One listener; null removes it. Main thread only.
using EventListener = void (*)(const Event& event, void* user);
void SetEventListener(EventListener listener, void* user);

// SIGTERM and SIGINT become a Close event, SIGUSR1 (sent by a second start) a
// ShowRequest. Call once at start, before anything else may send them.
void InstallSignalHandlers();

// True while a SIGTERM or SIGINT waits for PollEvent. Loops of their own that run before
// the event loop (the settings window) end on it; the signal stays pending.
bool IsCloseSignalPending();

// The engine's virtual-key code of an SDL scancode, 0 when it has none (Windows VK
// numbering: letters 'A'..'Z', digits '0'..'9', 0x1B Escape, 0x25..0x28 arrows...).
int VirtualKeyFromScancode(int scancode);

}  // namespace platform
