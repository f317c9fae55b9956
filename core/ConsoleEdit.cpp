// The console's line editing: the toggle key, typed characters, the input line's keys,
// the history walk over the command lines of the log and Tab completion over the
// sorted entry list. The log lines and entries themselves are Console.cpp's.
#include <cstring>
#include <iterator>
#include <string>

#include "core/Console.h"
#include "core/Log.h"

namespace core {

namespace {

constexpr int kKeyBackspace = 0x08;
constexpr int kKeyTab = 0x09;
constexpr int kKeyEnter = 0x0D;
constexpr int kKeyEscape = 0x1B;
constexpr int kKeyPageUp = 0x21;
constexpr int kKeyPageDown = 0x22;
constexpr int kKeyLeft = 0x25;
constexpr int kKeyUp = 0x26;
constexpr int kKeyDown = 0x28;
constexpr int kKeyGrave = 0xC0;  // left of "1" on a US keyboard

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const char* text) {
  std::string trimmed = text ? text : "";
  size_t first = 0;
  while (first < trimmed.size() && IsBlankOrTab(trimmed[first])) ++first;
  size_t last = trimmed.size();
  while (last > first && IsBlankOrTab(trimmed[last - 1])) --last;
  return trimmed.substr(first, last - first);
}

// Cut to the input line's length: a history line may be any log line's length.
std::string InputFrom(const std::string& text) { return text.substr(0, kConsoleInputLength); }

}  // namespace

void Console::Toggle() {
  if (!cvar::n_enableconsole || cvar::n_enableconsole->Float() == 0.0f) return;
  if (slideDirection != 0) {
    slideDirection = -slideDirection;
  } else if (isOpen) {
    slideDirection = -1;
  } else {
    slideDirection = 1;
    isOpen = true;
  }
}

bool Console::OnKey(int code, bool isVirtualKey) {
  if (isVirtualKey && code == kKeyGrave) {
    Toggle();
    return true;
  }
  if (!isOpen || slideDirection == -1) return false;
  // Every key but Tab ends a Tab cycle; Tab takes the saved cursor back.
  const ConsoleEntry* const savedTabCursor = tabCursor;
  tabCursor = nullptr;
  if (!isVirtualKey) {
    // The grave accent's character follows its toggle key: swallowed. The shell passes
    // only 0x20 .. 0x7D; anything else is refused here too, so the line stays printable.
    if (code == '`' || code < 0x20 || code > 0x7D) return true;
    if (static_cast<int>(inputLine.size()) < kConsoleInputLength) inputLine += static_cast<char>(code);
    return true;
  }
  if (code == kKeyTab) {
    tabCursor = savedTabCursor;
    if (!inputLine.empty()) CompleteInput();
    return true;
  }
  OnVirtualKey(code);
  return true;
}

void Console::OnVirtualKey(int code) {
  switch (code) {
    case kKeyBackspace:
    case kKeyLeft:
      if (!inputLine.empty()) inputLine.pop_back();
      break;
    case kKeyEnter:
      if (!inputLine.empty()) {
        const std::string line = inputLine;  // verbatim, "%" and all
        AppendLine(line, true);
        WriteLogParams("Console input: %s", line.c_str());
        (void)ExecuteLine(line.c_str());
        inputLine.clear();
      }
      break;
    case kKeyEscape:
      inputLine.clear();
      break;
    case kKeyPageUp:
      if (viewPosition > 1) --viewPosition;
      break;
    case kKeyPageDown:
      if (viewPosition < LineCount()) ++viewPosition;
      break;
    case kKeyUp:
      HistoryBack();
      break;
    case kKeyDown:
      HistoryForward();
      break;
    default:
      break;
  }
}

void Console::HistoryBack() {
  if (lines.empty()) return;
  auto start = std::prev(lines.end());
  if (historyCursor) {
    for (auto it = lines.begin(); it != lines.end(); ++it) {
      if (&*it == historyCursor) start = it;
    }
  }
  inputLine = start->isCommand ? InputFrom(start->text) : std::string();
  if (start == lines.begin()) {
    historyCursor = &*start;
    return;
  }
  auto it = historyCursor ? std::prev(start) : start;
  for (;;) {
    if (it->isCommand) {
      historyCursor = &*it;
      inputLine = InputFrom(it->text);
      return;
    }
    if (it == lines.begin()) break;
    --it;
  }
  historyCursor = &*start;
}

void Console::HistoryForward() {
  if (!historyCursor) return;
  inputLine.clear();
  auto it = lines.begin();
  while (it != lines.end() && &*it != historyCursor) ++it;
  if (it == lines.end()) {
    historyCursor = nullptr;
    return;
  }
  for (++it; it != lines.end() && !it->isCommand; ++it) {
  }
  if (it == lines.end()) {
    historyCursor = nullptr;
    return;
  }
  inputLine = InputFrom(it->text);
  historyCursor = std::next(it) == lines.end() ? nullptr : &*it;
}

void Console::CompleteInput() {
  const ConsoleEntry* const entry = Complete(inputLine.c_str());
  if (!entry) {
    inputLine.clear();
    tabCursor = nullptr;
    return;
  }
  inputLine = InputFrom(entry->name + " ");
  tabCursor = entry;
}

// An exact name from the Tab cursor on steps past the cursor itself; otherwise the
// first name from there that sorts at or after the text on its length, else the head.
const ConsoleEntry* Console::Complete(const char* text) const {
  const std::string wanted = Trimmed(text);
  const ConsoleEntry* const start = tabCursor ? tabCursor : head;
  for (const ConsoleEntry* entry = start; entry; entry = entry->next) {
    if (entry->name == wanted) return entry == tabCursor ? entry->next : entry;
  }
  for (const ConsoleEntry* entry = start; entry; entry = entry->next) {
    if (std::strncmp(entry->name.c_str(), wanted.c_str(), wanted.size()) >= 0) return entry;
  }
  return head;
}

}  // namespace core
