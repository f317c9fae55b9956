// The event pump: SDL events, our own posted events and the signals, turned into
// platform::Event records. Order of a poll: signals first (a SIGTERM is a close
// request however busy the queue), then events we posted, then SDL's; Quit only when
// nothing else is pending, as the Windows quit message behaves.
#include "platform/Event.h"

#include <SDL.h>

#include <csignal>
#include <deque>

namespace platform {
namespace {

volatile std::sig_atomic_t closeSignalled = 0;
volatile std::sig_atomic_t showSignalled = 0;

std::deque<Event> posted;  // main thread only
bool isQuitPosted = false;
EventListener listener = nullptr;
void* listenerUser = nullptr;

extern "C" void OnCloseSignal(int) { closeSignalled = 1; }
extern "C" void OnShowSignal(int) { showSignalled = 1; }

Event MakeEvent(EventType type) {
  Event event;
  event.type = type;
  return event;
}

// The input devices read eight mouse buttons; the ones past them mean nothing here.
constexpr uint8_t kLastMouseButton = uint8_t(MouseButton::X5);

// Decodes one UTF-8 sequence at text[*index]; malformed bytes yield U+FFFD.
uint32_t NextCodePoint(const char* text, int* index) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const unsigned char lead = bytes[(*index)++];
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  uint32_t code = lead & (0x3F >> extra);
  for (; extra > 0; --extra) {
    const unsigned char next = bytes[*index];
    if ((next & 0xC0) != 0x80) return 0xFFFD;
    code = (code << 6) | (next & 0x3F);
    ++*index;
  }
  return code;
}

// Text input can carry several characters in one SDL event; they are queued one by one.
void QueueText(const char* text) {
  int index = 0;
  while (text[index] != '\0') {
    Event event = MakeEvent(EventType::Char);
    event.codePoint = NextCodePoint(text, &index);
    posted.push_back(event);
  }
}

// One SDL event into ours; false for the kinds the engine does not use.
bool Translate(const SDL_Event& sdl, Event* out) {
  switch (sdl.type) {
    case SDL_QUIT:
      *out = MakeEvent(EventType::Close);
      return true;
    case SDL_WINDOWEVENT:
      switch (sdl.window.event) {
        case SDL_WINDOWEVENT_CLOSE: *out = MakeEvent(EventType::Close); return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: *out = MakeEvent(EventType::FocusGained); return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: *out = MakeEvent(EventType::FocusLost); return true;
        default: return false;
      }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      *out = MakeEvent(sdl.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp);
      out->scancode = sdl.key.keysym.scancode;
      out->virtualKey = VirtualKeyFromScancode(sdl.key.keysym.scancode);
      out->isRepeat = sdl.key.repeat != 0;
      return true;
    case SDL_TEXTINPUT:
      QueueText(sdl.text.text);
      if (posted.empty()) return false;
      *out = posted.front();
      posted.pop_front();
      return true;
    case SDL_MOUSEMOTION:
      *out = MakeEvent(EventType::MouseMove);
      out->x = sdl.motion.x;
      out->y = sdl.motion.y;
      out->dx = sdl.motion.xrel;
      out->dy = sdl.motion.yrel;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Dropped rather than taken as another button, which would fire the weapon or
      // click in menus.
      if (sdl.button.button < SDL_BUTTON_LEFT || sdl.button.button > kLastMouseButton) {
        return false;
      }
      *out = MakeEvent(sdl.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseButtonDown
                                                       : EventType::MouseButtonUp);
      out->button = MouseButton(sdl.button.button);  // our numbering is SDL's
      out->x = sdl.button.x;
      out->y = sdl.button.y;
      return true;
    case SDL_MOUSEWHEEL:
      if (sdl.wheel.y == 0) return false;
      *out = MakeEvent(EventType::MouseWheel);
      out->wheel = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -sdl.wheel.y : sdl.wheel.y;
      return true;
    default:
      return false;
  }
}

bool TakeEvent(Event* event) {
  if (closeSignalled) {
    closeSignalled = 0;
    *event = MakeEvent(EventType::Close);
    return true;
  }
  if (showSignalled) {
    showSignalled = 0;
    *event = MakeEvent(EventType::ShowRequest);
    return true;
  }
  if (!posted.empty()) {
    *event = posted.front();
    posted.pop_front();
    return true;
  }
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_Event sdl;
    while (SDL_PollEvent(&sdl)) {
      if (Translate(sdl, event)) return true;
    }
  }
  if (isQuitPosted) {
    isQuitPosted = false;  // taken once, like the quit message
    *event = MakeEvent(EventType::Quit);
    return true;
  }
  return false;
}

}  // namespace

bool PollEvent(Event* event) {
  if (!TakeEvent(event)) return false;
  if (listener) listener(*event, listenerUser);
  return true;
}

void PostEvent(const Event& event) { posted.push_back(event); }

void PostQuit() { isQuitPosted = true; }

void SetEventListener(EventListener newListener, void* user) {
  listener = newListener;
  listenerUser = user;
}

bool IsCloseSignalPending() { return closeSignalled != 0; }

void InstallSignalHandlers() {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnCloseSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  action.sa_handler = OnShowSignal;
  sigaction(SIGUSR1, &action, nullptr);
  // SDL would install its own SIGTERM handler at start and turn it into SDL_QUIT; ours
  // already does the job and must stay in place.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

}  // namespace platform
