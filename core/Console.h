// The console: every console command and variable of the engine, the console's log
// lines, the tokens of the line being executed, and config.cfg; its line editing
// (ConsoleEdit.cpp) and its display with the two text drawers and the notify lines
// (ConsoleDraw.cpp). One Console exists at a time; it is made first in main and
// destroyed last. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>

#include "core/ConsoleVars.h"
#include "core/QuadDraw.h"

namespace core {

class Console;

enum class EntryType : int32_t { Float = 0, String = 1, Command = 2 };

// A command reads the tokens of its line from the console. It returns false when it
// refused the line, after printing why, so that a config file can report the line.
using CommandHandler = bool (*)(Console& console);

struct ConsoleEntry {
  std::string name;
  EntryType type = EntryType::Float;
  float floatValue = 0.0f;    // Float only
  std::string stringValue;    // String only; Windows-1251 text
  CommandHandler handler = nullptr;  // Command only
  bool modified = false;      // set by registration and every assignment; readers clear it
  bool archive = false;       // written to config.cfg
  const char* description = nullptr;  // static text or null
  ConsoleEntry* next = nullptr;       // the list is sorted by name in byte order

  float Float() const { return floatValue; }
  const char* String() const { return stringValue.c_str(); }

  // For values that a hand-edited config.cfg or the settings dialog can make
  // nonsensical (a -1 list selection, a negative size): the value truncated to an
  // integer and held to [low, high]; NaN gives low.
  int ClampedInt(int low, int high) const;
  // The value held to [low, high]; NaN gives low.
  float ClampedFloat(float low, float high) const;
};

// One line of the console's log; command lines are echoed input and form the history.
struct ConsoleLine {
  std::string text;
  bool isCommand = false;
};

// What the console asks of the program around it. Each is optional; a command whose
// hook is missing says it cannot act yet.
struct ConsoleHooks {
  std::function<void()> closeApp = nullptr;  // "quit": close the main window
  // "map": delete every object of the scene, then load this level file.
  std::function<void(const char* levelFile)> loadMap = nullptr;
  // "spawn": clone the pool object of this name into the dynamic list below the eye;
  // false when there is no such object.
  std::function<bool(const char* poolObjectName)> spawnItem = nullptr;
};

constexpr int kConsoleTokenCount = 8;
constexpr int kConsoleTokenSize = 64;     // 63 characters and the terminator
constexpr int kConsolePrintfSize = 1024;  // a formatted line, with the terminator
constexpr int kConfigLineSize = 1024;     // a line of config.cfg, with the terminator
constexpr int kCommandCount = 10;
constexpr const char* kConfigFileName = "config.cfg";

// The display: a 1024 x 768 space with y up, whatever the screen.
constexpr int kConsoleInputLength = 63;   // characters of the input line; more are refused
constexpr int kConsoleHeight = 388;       // the open console, in units from the top
constexpr uint32_t kNotifyLifeMs = 2000;  // a notify line older than this goes after its draw
constexpr int kNotifyShownCount = 48;     // notify lines drawn (and expired) per frame
constexpr uint32_t kCursorBlinkMs = 500;

// One timed line of the upper left corner. kind: 0 and 1 white, 2 red, 3 black; any
// other kind keeps the colour of the line before it.
struct NotifyLine {
  std::string text;
  uint32_t createdMs = 0;  // platform clock
  int32_t kind = 0;
};

// Splits console lines and material texts. A token is a quoted run up to the next
// double quote (or the end), or a run up to the next blank or tab. pos moves past the
// token and one character after it; an empty token leaves pos where it was. So one
// separator divides tokens and a second one in a row gives an empty token. The token
// is cut to outSize - 1 characters; pos moves past all of it anyway.
void GetToken(const char* text, char* out, int outSize, int& pos);

class Console {
 public:
  // Registers the 10 commands, then the 56 variables with their defaults; exeFolder
  // (no trailing separator) is the default of base_dir.
  explicit Console(std::string_view exeFolder);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The console of the running program, or null before it is made and after it is gone.
  static Console* Current();

  // A name that exists already keeps its entry untouched; the result is that entry.
  ConsoleEntry* RegisterFloatVar(const char* name, float value, const char* description);
  ConsoleEntry* RegisterStringVar(const char* name, const char* value, const char* description);
  void RegisterCommand(const char* name, CommandHandler handler, const char* description);

  // Exact, case-sensitive. Walks the list: not for per-frame use.
  ConsoleEntry* FindEntry(const char* name) const;
  ConsoleEntry* FirstEntry() const { return head; }

  // Parses and executes one line: a command with its parameters, a variable alone
  // (prints its value) or a variable and its new value. "//" starts a comment. Returns
  // false when the line was refused (the reason is the last log line).
  bool ExecuteLine(const char* line);

  // The tokens of the line being executed: argc parameters after the name, -1 for an
  // empty line; Argv(0) is the name. Tokens past the eighth are counted, not kept.
  int Argc() const { return argc; }
  char* Argv(int index);

  // Appends a formatted line (cut to 1023 characters) to the log.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AppendLine(std::string_view text, bool isCommand);
  const std::list<ConsoleLine>& Lines() const { return lines; }
  const std::string& LastLine() const;
  int LineCount() const { return lineCount; }
  // 1-based number of the line shown at the bottom; equals LineCount while following.
  int viewPosition = 0;
  // The history cursor of the line editor; every new log line clears it.
  const ConsoleLine* historyCursor = nullptr;

  // Clears every key binding, then runs every line of folder/config.cfg; without the
  // file the default bindings apply. Lines that are refused are logged with their
  // number. Afterwards base_dir is the current folder, as it always was, and that folder
  // is the resource search list's game folder and its first PATH entry.
  void LoadConfig(std::string_view folder);
  // The lines of a config file already read; name is for the log lines.
  void ExecuteConfigText(std::string_view text, std::string_view name);

  // Writes the bindings and every saved variable to folder/config.cfg through a
  // temporary file renamed over the old one, so a crash keeps the old settings.
  [[nodiscard]] bool SaveConfig(std::string_view folder) const;

  const std::string& ExeFolder() const { return exeFolder; }

  void SetHooks(ConsoleHooks newHooks) { hooks = std::move(newHooks); }
  const ConsoleHooks& Hooks() const { return hooks; }

  // Set by the "screenshot" command (and the screenshot key); the frame that writes the
  // picture clears it.
  bool isScreenshotRequested = false;

  // Line editing (ConsoleEdit.cpp).
  // The grave key (virtual key 0xC0) toggles the console; other keys are taken only
  // while it is open and not closing. Characters (isVirtualKey false, 0x20 .. 0x7D)
  // join the input line; Backspace, Left, Tab, Enter, Escape, Page Up and Down, Up and
  // Down edit it. Returns whether the key was taken.
  bool OnKey(int code, bool isVirtualKey);
  // Only with n_enableconsole non-zero: a still console starts opening or closing, a
  // moving one turns round.
  void Toggle();
  // The entry Tab completion gives for text from the current Tab cursor, or null.
  const ConsoleEntry* Complete(const char* text) const;
  const std::string& InputLine() const { return inputLine; }
  bool IsOpen() const { return isOpen; }
  int SlidePosition() const { return slidePosition; }

  // Display (ConsoleDraw.cpp). Each needs the window's context current.
  // Loads the three textures and the widths on first use and sets the 2D state with
  // "con_font" bound.
  void Begin2D(QuadDraw& draw);
  // Once a frame after Begin2D: screenshot key, notify lines (while isPlayerView),
  // cursor blink, slide by frameMs (the frame's real time; 0 counts 1), background,
  // log rows and input line. nowMs is the platform clock of this frame.
  void Draw(QuadDraw& draw, uint32_t nowMs, uint32_t frameMs, bool isPlayerView);
  // Fixed-width text with "con_font": column and row count cells of 8 x 16 units from
  // the lower left; glyphs size high and size / 2 wide, the text's right end where
  // 16-unit glyphs would end. size -1 is the line height.
  void DrawString(QuadDraw& draw, float column, float row, float size, const char* text);
  // Proportional text with "microtech" from (x, y): align 0 left, 1 right, else centred
  // on x (2 wraps); wrap <= 0 for none, maxLines <= 0 for no limit. The lines used.
  int DrawText(QuadDraw& draw, float x, float y, float size, const char* text, int align, float wrap,
               int maxLines);
  // A timed line, formatted into 1024 bytes, stamped with the platform clock.
  void Notify(int kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
  const std::list<NotifyLine>& NotifyLines() const { return notifyLines; }
  // 16, or 22 when the render device runs in mode 0.
  int lineHeight = 16;
  // The proportional font's advances in 1/32 of the size; 0 without "microtech.dat".
  uint8_t glyphWidths[256] = {};

 private:
  ConsoleEntry* Insert(const char* name, EntryType type, const char* description);
  void Tokenize(const char* text);
  void OnVirtualKey(int code);
  void HistoryBack();
  void HistoryForward();
  void CompleteInput();
  void LoadDisplayResources(QuadDraw& draw);
  void DrawNotifyLines(QuadDraw& draw, uint32_t nowMs);
  void DrawRows(QuadDraw& draw, float offsetY);
  void DrawFixedGlyph(QuadDraw& draw, unsigned char c, float column, float row, float size, float offsetY);

  std::string inputLine;  // at most kConsoleInputLength characters
  const ConsoleEntry* tabCursor = nullptr;
  bool isOpen = false;
  int slideDirection = 0;  // 1 opening, -1 closing, 0 still
  int slidePosition = 0;   // 0 .. kConsoleHeight
  bool isCursorOn = false;
  uint32_t blinkChangedMs = 0;
  bool isScreenshotLatched = false;
  std::list<NotifyLine> notifyLines;
  bool hasDisplayResources = false;
  uint32_t backTexture = 0;   // "con_back"
  uint32_t fixedFont = 0;     // "con_font"
  uint32_t propFont = 0;      // "microtech"

  ConsoleEntry* head = nullptr;
  std::list<ConsoleLine> lines;
  int lineCount = 0;
  int argc = -1;
  char argv[kConsoleTokenCount][kConsoleTokenSize] = {};
  std::string exeFolder;
  ConsoleHooks hooks;
};

}  // namespace core
