// The console's entries, its tokenizer and line executor, and its log lines. The
// commands are in ConsoleCommands.cpp, config.cfg in ConsoleConfig.cpp.
#include "core/Console.h"

#include <cassert>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/CLocale.h"
#include "core/ConsoleLocal.h"

namespace core {

namespace cvar {
#define KORVEL_DEFINE_CVAR(name, value, isSaved, description) ConsoleEntry* name = nullptr;
// The same list drives these definitions, the registration and the pointer lookup, so the three
// stay in step. Both arguments are the same macro because float and string variables are alike
// reached through a ConsoleEntry pointer.
KORVEL_CONSOLE_VARIABLES(KORVEL_DEFINE_CVAR, KORVEL_DEFINE_CVAR)
#undef KORVEL_DEFINE_CVAR
}  // namespace cvar

namespace {

Console* current = nullptr;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Changes ASCII letters only and ignores the locale, so bytes of Windows-1251 text pass through
// unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Finds each entry by the spelling of its identifier, so the variables must be registered first. A
// null console sets the pointers back to null.
void SetVariablePointers(Console* console) {
#define KORVEL_SET_CVAR(name, value, isSaved, description) \
  cvar::name = console ? console->FindEntry(#name) : nullptr;
  KORVEL_CONSOLE_VARIABLES(KORVEL_SET_CVAR, KORVEL_SET_CVAR)
#undef KORVEL_SET_CVAR
}

void RegisterVariables(Console& console, const std::string& exeFolder) {
  ConsoleEntry* entry = nullptr;
// Insert marks a new variable as saved; isSaved from the list then has the last word.
#define KORVEL_REGISTER_FLOAT(name, value, isSaved, description) \
  entry = console.RegisterFloatVar(#name, value, description);   \
  entry->archive = isSaved;
// A null default in the list stands for the program's folder, which is known only at run time.
#define KORVEL_REGISTER_STRING(name, value, isSaved, description)                    \
  entry = console.RegisterStringVar(#name, value ? value : exeFolder.c_str(), description); \
  entry->archive = isSaved;
  KORVEL_CONSOLE_VARIABLES(KORVEL_REGISTER_FLOAT, KORVEL_REGISTER_STRING)
#undef KORVEL_REGISTER_FLOAT
#undef KORVEL_REGISTER_STRING
}

}  // namespace

int ConsoleEntry::ClampedInt(int low, int high) const {
  // NaN fails both comparisons, so it needs its own test. The limits are checked before the cast
  // because converting a float outside the range of int is undefined. With limits 0 and 3, -1
  // gives 0, 2.9 gives 2 and 50 gives 3.
  if (std::isnan(floatValue) || floatValue <= float(low)) return low;
  if (floatValue >= float(high)) return high;
  return int(floatValue);
}

float ConsoleEntry::ClampedFloat(float low, float high) const {
  if (std::isnan(floatValue) || floatValue <= low) return low;
  return floatValue >= high ? high : floatValue;
}

void GetToken(const char* text, char* out, int outSize, int& pos) {
  assert(out && outSize > 0);
  const int length = int(std::strlen(text));
  int start = pos;
  int end = pos;
  if (pos < length && text[pos] == '"') {
    start = ++pos;
    end = start;
    while (end < length && text[end] != '"') ++end;
  } else {
    while (end < length && !IsBlank(text[end])) ++end;
  }
  // pos can already lie past the end of the text, left there by the step after the last token. The
  // token is then empty and no byte of text is read.
  if (start >= length) end = start;
  const int tokenLength = end - start;
  const int kept = tokenLength < outSize - 1 ? tokenLength : outSize - 1;
  std::memcpy(out, text + start, size_t(kept));
  out[kept] = '\0';
  // The extra 1 skips the separator or the closing quote. In "map e1" the first token ends at 3
  // and pos becomes 4; the second ends at 6 and pos becomes 7, past the length, so the next call
  // gives an empty token.
  if (tokenLength > 0) pos = end + 1;
}

Console::Console(std::string_view exeFolder) : exeFolder(exeFolder) {
  assert(!current && "one console at a time");
  RegisterConsoleCommands(*this);
  RegisterVariables(*this, this->exeFolder);
  // Comes after the registration, since the lookup would otherwise find nothing and leave the
  // pointers null.
  SetVariablePointers(this);
  current = this;
}

Console::~Console() {
  if (current == this) {
    current = nullptr;
    // The variable pointers go to null before their entries are deleted below, so none is left
    // pointing at freed memory.
    SetVariablePointers(nullptr);
  }
  while (head) {
    ConsoleEntry* next = head->next;
    delete head;
    head = next;
  }
}

Console* Console::Current() { return current; }

ConsoleEntry* Console::Insert(const char* name, EntryType type, const char* description) {
  auto* entry = new ConsoleEntry;
  entry->name = name;
  entry->type = type;
  entry->description = description;
  const bool isVariable = type != EntryType::Command;
  entry->modified = isVariable;
  entry->archive = isVariable;
  // link points at the pointer to be changed, be it head or some entry's next, so inserting at the
  // front needs no special case.
  ConsoleEntry** link = &head;
  while (*link && std::strcmp((*link)->name.c_str(), name) <= 0) link = &(*link)->next;
  entry->next = *link;
  *link = entry;
  return entry;
}

ConsoleEntry* Console::RegisterFloatVar(const char* name, float value, const char* description) {
  if (ConsoleEntry* existing = FindEntry(name)) return existing;
  ConsoleEntry* entry = Insert(name, EntryType::Float, description);
  entry->floatValue = value;
  return entry;
}

ConsoleEntry* Console::RegisterStringVar(const char* name, const char* value,
                                         const char* description) {
  if (ConsoleEntry* existing = FindEntry(name)) return existing;
  ConsoleEntry* entry = Insert(name, EntryType::String, description);
  entry->stringValue = value ? value : "";
  return entry;
}

void Console::RegisterCommand(const char* name, CommandHandler handler, const char* description) {
  if (FindEntry(name)) return;
  Insert(name, EntryType::Command, description)->handler = handler;
}

ConsoleEntry* Console::FindEntry(const char* name) const {
  if (!name) return nullptr;
  for (ConsoleEntry* entry = head; entry; entry = entry->next) {
    if (entry->name == name) return entry;
  }
  return nullptr;
}

char* Console::Argv(int index) {
  static char empty[1];
  // Callers get a writable pointer to this shared buffer, so the terminator is put back at each
  // call.
  empty[0] = '\0';
  // argv still holds tokens of earlier lines beyond argc, and this test keeps them from showing up
  // as parameters of the current one.
  if (index < 0 || index >= kConsoleTokenCount || index > argc) return empty;
  return argv[index];
}

// line = blank* token (separator token)* blank*, with "//" ending the line
void Console::Tokenize(const char* text) {
  // Starts at -1 because the name is counted too: "bind a b" ends with argc 2, its number of
  // parameters.
  argc = -1;
  int pos = 0;
  char token[kConsoleTokenSize];
  for (;;) {
    GetToken(text, token, kConsoleTokenSize, pos);
    if (token[0] == '\0') break;
    ++argc;
    if (argc < kConsoleTokenCount) std::memcpy(argv[argc], token, sizeof token);
  }
}

bool Console::ExecuteLine(const char* line) {
  std::string text = line ? line : "";
  // The cut is made before the line is split into tokens, so "//" ends the line inside quotes as
  // well.
  if (const size_t comment = text.find("//"); comment != std::string::npos) text.resize(comment);
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  size_t last = text.size();
  while (last > first && IsBlank(text[last - 1])) --last;
  // Leading blanks have to go: GetToken would return an empty token for them, and Tokenize would
  // take the line as empty.
  text = text.substr(first, last - first);

  Tokenize(text.c_str());
  // Blank lines and pure comments count as accepted, so a config file full of them reports
  // nothing.
  if (argc < 0) return true;
  // FindEntry compares exactly, so typed names match in any case as long as the entry is
  // registered in lower case.
  for (char* c = argv[0]; *c; ++c) *c = LowerAscii(*c);
  ConsoleEntry* entry = FindEntry(argv[0]);
  if (!entry) {
    Printf("Unknown function or variable: %s", argv[0]);
    return false;
  }
  if (entry->type == EntryType::Command) return entry->handler(*this);
  if (argc == 0) {
    if (entry->type == EntryType::Float) {
      Printf("%s = %f", entry->name.c_str(), double(entry->floatValue));
    } else {
      Printf("%s = %s", entry->name.c_str(), entry->String());
    }
    return true;
  }
  if (argc != 1) {
    Printf("set var: expected 1 parameter");
    return false;
  }
  // Set only once the parameter count is right, so a refused line of that sort does not make
  // readers act on an unchanged value.
  entry->modified = true;
  if (entry->type == EntryType::String) {
    entry->stringValue = argv[1];
    return true;
  }
  // As atof read it: text without a number gives 0, a number with text after it the
  // number. Both still assign, but are reported so a config file can name the line.
  bool isWhole = false;
  entry->floatValue = float(ParseDoubleC(argv[1], &isWhole));
  if (!isWhole) {
    Printf("set var: %s is not a number, read as %f", argv[1], double(entry->floatValue));
    return false;
  }
  return true;
}

void Console::Printf(const char* format, ...) {
  char buffer[kConsolePrintfSize];
  va_list args;
  va_start(args, format);
  VFormatC(buffer, sizeof buffer, format, args);
  va_end(args);
  AppendLine(buffer, false);
}

void Console::AppendLine(std::string_view text, bool isCommand) {
  lines.push_back(ConsoleLine{std::string(text), isCommand});
  // Must be tested before lineCount grows. A view at 12 of 12 moves on to 13, while one scrolled
  // back to 5 stays at 5.
  const bool isFollowing = viewPosition == lineCount;
  ++lineCount;
  if (isFollowing) viewPosition = lineCount;
  historyCursor = nullptr;
}

const std::string& Console::LastLine() const {
  // An empty log still needs a string that outlives the call, because the result is a reference.
  static const std::string none;
  return lines.empty() ? none : lines.back().text;
}

}  // namespace core
