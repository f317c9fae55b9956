/*
 * Checks the order in which PollEvent hands out posted events, signals and the quit request, what
 * a listener gets to see, and the table from SDL scan codes to virtual keys. The queue and the
 * listener belong to the process, not to a test. So the tests that post events also drain them and
 * take their listener off, or the next test would start with leftovers.
 */
#include "platform/Event.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

using platform::Event;
using platform::EventType;

// Polls until nothing is left and returns the types in the order of delivery.
std::vector<EventType> Drain() {
  std::vector<EventType> types;
  Event event;
  while (platform::PollEvent(&event)) types.push_back(event.type);
  return types;
}

Event Make(EventType type) {
  Event event;
  event.type = type;
  return event;
}

TEST(EventTest, QuitComesOnlyAfterEverythingPendingAndOnlyOnce) {
  // Quit is posted first on purpose: its place at the end of the result then comes from the
  // queue's rule and not from the order of posting.
  platform::PostQuit();
  platform::PostEvent(Make(EventType::FocusGained));
  platform::PostEvent(Make(EventType::Close));
  EXPECT_EQ(Drain(), (std::vector<EventType>{EventType::FocusGained, EventType::Close, EventType::Quit}));
  EXPECT_TRUE(Drain().empty());
}

TEST(EventTest, SignalsBecomeCloseAndShowRequestAheadOfQueuedEvents) {
  platform::InstallSignalHandlers();
  platform::PostEvent(Make(EventType::KeyDown));
  // std::raise returns only after the handler has run, so both signals are pending before the
  // drain. SIGUSR1 is raised first and yet Close is expected first: the order between the two is
  // fixed and does not follow their arrival.
  std::raise(SIGUSR1);
  std::raise(SIGTERM);
  EXPECT_EQ(Drain(), (std::vector<EventType>{EventType::Close, EventType::ShowRequest, EventType::KeyDown}));
  std::raise(SIGINT);
  EXPECT_EQ(Drain(), (std::vector<EventType>{EventType::Close}));
}

TEST(EventTest, ListenerSeesEveryEventTakenBeforeTheCaller) {
  std::vector<EventType> seen;
  platform::SetEventListener(
      [](const Event& event, void* user) { static_cast<std::vector<EventType>*>(user)->push_back(event.type); },
      &seen);
  platform::PostEvent(Make(EventType::MouseWheel));
  platform::PostEvent(Make(EventType::Char));
  const std::vector<EventType> taken = Drain();
  // The listener holds the address of seen, so it must be gone before that local vector is.
  platform::SetEventListener(nullptr, nullptr);
  EXPECT_EQ(seen, taken);
  // Without the count, two empty lists would also compare equal.
  EXPECT_EQ(seen.size(), 2u);
}

TEST(EventTest, ScancodesMapToTheVirtualKeysTheConsoleAndBindingsUse) {
  struct Row {
    int scancode;
    int virtualKey;
    const char* reason;
  } const rows[] = {
      {SDL_SCANCODE_A, 'A', "letters start the run"},
      {SDL_SCANCODE_Z, 'Z', "and end it"},
      {SDL_SCANCODE_1, '1', "digits run 1..9"},
      {SDL_SCANCODE_0, '0', "0 comes after 9 among scancodes but first among key codes"},
      {SDL_SCANCODE_F1, 0x70, "function keys"},
      {SDL_SCANCODE_F12, 0x7B, "last function key"},
      {SDL_SCANCODE_ESCAPE, 0x1B, "Escape opens the main menu"},
      {SDL_SCANCODE_GRAVE, 0xC0, "the key left of 1 toggles the console"},
      {SDL_SCANCODE_RETURN, 0x0D, "Enter runs the console line"},
      {SDL_SCANCODE_KP_ENTER, 0x0D, "so does the keypad's"},
      {SDL_SCANCODE_BACKSPACE, 0x08, "Backspace edits the line"},
      {SDL_SCANCODE_UP, 0x26, "history back"},
      {SDL_SCANCODE_DOWN, 0x28, "history forward"},
      {SDL_SCANCODE_PAGEUP, 0x21, "console scroll"},
      {SDL_SCANCODE_LSHIFT, 0x10, "both shifts are one key code"},
      {SDL_SCANCODE_RSHIFT, 0x10, "both shifts are one key code"},
      {SDL_SCANCODE_KP_5, 0x65, "keypad digits"},
      {SDL_SCANCODE_UNKNOWN, 0, "no key"},
      {SDL_SCANCODE_AUDIOPLAY, 0, "media keys have no engine code"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::VirtualKeyFromScancode(row.scancode), row.virtualKey) << row.reason;
  }
}

}  // namespace
