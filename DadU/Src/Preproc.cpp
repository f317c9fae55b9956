// The DadU preprocessor: directives, comments, conditional blocks, includes and the
// expansion of macros, with and without parameters.
//
// Lines are rewritten in place: a directive line is cut at its "#", a skipped line is
// emptied, a line with a macro or a comment is replaced by a new tracked line. Only the
// lines that change are copied.
#include "DadU/Src/Preproc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DadU/Src/Dict.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Memory.h"
#include "core/ResourceFile.h"

char scppTitle[128] = "Untitled";
char scppAuthor[128] = "Anonymous";
scDictionary* scHeaderDict;

namespace {

constexpr const char* kEndLine = " /**/ ";
constexpr const char* kMainScriptTag = "!!_internal_Script";
constexpr int32_t kTextLineSlots = 1000;
constexpr int32_t kFileLineSlots = 20;
// A macro that expands to itself, directly or through others (#define A A), would
// expand without end: the text of an expansion is read again, so its names expand in
// turn. These bounds stop it: expansions nested inside the text of earlier ones, and the
// length of a line. Every expansion copies the line, so together they keep the work of
// one line near 64 MiB of copying; real lines stay far below both (the old line buffer
// held 4 KiB).
constexpr int kMaxNestedExpansions = 1024;
constexpr size_t kMaxExpandedLine = 64 * 1024;
// Every #if, #ifdef and #ifndef nests the block reader one call deeper (#elif and #else
// go on in the same call). The include guards of 64 headers inside one another take 64
// levels; 256 leave room for the headers' own conditionals and stay far inside the main
// thread's 8 MiB stack under AddressSanitizer.
constexpr int kMaxConditionalDepth = 256;

}  // namespace

// Quoted includes go through the game's one resolver: any case, either slash, and
// nothing outside the game folders (".." and absolute names are refused and logged).
bool scppReadResourceFile(const char* name, std::string* bytes) {
  core::ResourceFile file;
  if (!file.Locate(name)) return false;
  file.Open(name);
  bytes->assign(file.GetSize(), '\0');  // an empty file opens with size 0: an empty text
  return file.Read(bytes->data(), bytes->size()) == bytes->size();
}

namespace {

scppFileReader fileReader = scppReadResourceFile;

// Include bookkeeping shared by the nested calls of one compile.
struct IncludeState {
  int depth = 0;                    // raised by each tag into a file, lowered back to main
  std::vector<int32_t> lineStarts;  // line index of the first line of the file at a depth
  std::string currentFile;          // the last line tag's name, quotes included
  int nesting = 0;                  // files open inside one another
  std::string mainName;             // the main script's name in errors: "script" or the title
  int32_t expansionLine = -1;       // line of the last macro expansion
  int64_t expansionEnd = 0;         // where the text expansions made on it ends
  int expansionDepth = 0;           // expansions made inside earlier ones' text
};
IncludeState includes;

// How one call of the main loop treats its block.
struct Block {
  bool inConditional;
  bool skipping;
  bool enclosingSkipped;  // the block around this one is skipped: every branch is
  bool chainTaken;        // some branch of this if/elif/else chain was processed
};

char* TrackedCopy(const std::string& text) {
  auto* copy = static_cast<char*>(scMem_Alloc(static_cast<int64_t>(text.size()) + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

int32_t LineLength(const scLexer* lexer, int32_t index) {
  return static_cast<int32_t>(std::strlen(lexer->lines[index]));
}

void EnsureLineSlots(scLexer* lexer, int64_t count) {
  if (count <= lexer->capacity) return;
  int64_t capacity = lexer->capacity > 0 ? lexer->capacity : kFileLineSlots;
  while (capacity < count) capacity += capacity / 2 + 20;
  if (capacity > INT32_MAX / 2) scFail(kErrorParse, "Script text too long");
  lexer->lines = static_cast<char**>(
      scMem_Realloc(lexer->lines, capacity * static_cast<int64_t>(sizeof(char*))));
  lexer->capacity = static_cast<int32_t>(capacity);
}

void AppendLine(scLexer* lexer, const char* begin, size_t length) {
  EnsureLineSlots(lexer, int64_t{lexer->last} + 2);
  std::string line(begin, length);
  lexer->lines[++lexer->last] = TrackedCopy(line);
}

void ReplaceLine(scLexer* lexer, int32_t index, const std::string& text) {
  scMem_Free(lexer->lines[index]);
  lexer->lines[index] = TrackedCopy(text);
}

// Empties a line in place: the old NUL stays where it was, so a position past it still
// moves on to the next line.
void EmptyLine(scLexer* lexer, int32_t index) { lexer->lines[index][0] = 0; }

// Reads a lexeme a directive needs; the end of the text there is a parse error.
void NeedLexeme(scLexer* lexer) {
  if (!sclexNext(lexer)) scFail(kErrorParse, "Parse error");
}

bool Is(const scLexer* lexer, const char* text) { return std::strcmp(lexer->lexeme, text) == 0; }

bool IsMacro(scDictionary* macros, const char* name) {
  return scDict_Find(macros->head, name) != nullptr;
}

std::string Unquoted(const char* text) {
  const size_t length = std::strlen(text);
  if (length >= 2 && text[0] == '"' && text[length - 1] == '"')
    return std::string(text + 1, length - 2);
  return text;
}

void CopyText(char* out, size_t size, const std::string& text) {
  std::snprintf(out, size, "%s", text.c_str());
}

void RunBlock(scLexer* lexer, Block block, std::string* lineBuffer, scDictionary* macros);

// "/*": the comment is cut out; on one line it becomes a single space.
void SkipBlockComment(scLexer* lexer) {
  const int32_t firstLine = lexer->line;
  const int32_t start = lexer->lexemeStart;
  scInComment = 1;
  bool closed = false;
  while (sclexNext(lexer)) {
    if (Is(lexer, "*/")) {
      closed = true;
      break;
    }
  }
  scInComment = 0;
  if (!closed) return;
  const int32_t lastLine = lexer->line;
  const std::string after =
      lexer->lines[lastLine] + std::min(lexer->column, LineLength(lexer, lastLine));
  if (lastLine == firstLine) {
    const std::string before(lexer->lines[firstLine],
                             std::min(start, LineLength(lexer, firstLine)));
    ReplaceLine(lexer, firstLine, before + " " + after);
    sclexSetPos(lexer, firstLine, static_cast<int32_t>(before.size()));
    return;
  }
  if (start < LineLength(lexer, firstLine)) lexer->lines[firstLine][start] = 0;
  for (int32_t i = firstLine + 1; i < lastLine; ++i) EmptyLine(lexer, i);
  ReplaceLine(lexer, lastLine, after);
  sclexSetPos(lexer, lastLine, 0);
}

// Replaces a macro's name (and the arguments of a call) by its expansion; reading goes
// on at the first character of the expansion, so macros inside it expand too.
void ExpandAt(scLexer* lexer, scSymbolEntry* macro, std::string* lineBuffer) {
  const int32_t nameLine = lexer->line;
  const int32_t start = lexer->lexemeStart;
  if (start >= LineLength(lexer, nameLine)) return;  // in the cut-off part of a directive
  if (includes.expansionLine != nameLine) {
    includes.expansionLine = nameLine;
    includes.expansionEnd = 0;
  }
  const char* expansion = static_cast<const char*>(macro->data);
  if (macro->type.flags == 1) {
    const int32_t column = lexer->column;
    if (lexer->lines[nameLine][column] != '(')
      scFail(kErrorParse, "Macro `%s' requires parameters", macro->name);
    expansion = scppExpandMacro(lexer, macro);
  }
  // A call whose arguments ran over several lines is joined into the line of its name.
  const int32_t endLine = lexer->line;
  const int32_t end = lexer->line > lexer->last ? 0 : lexer->column;
  const char* rest = endLine <= lexer->last ? lexer->lines[endLine] : "";
  lineBuffer->assign(lexer->lines[nameLine], static_cast<size_t>(start));
  lineBuffer->append(expansion);
  if (end <= static_cast<int32_t>(std::strlen(rest)) && !(end > 0 && rest[end - 1] == 0))
    lineBuffer->append(rest + end);
  if (lineBuffer->size() > kMaxExpandedLine)
    scFail(kErrorParse, "Macro `%s' expands to itself", macro->name);
  // A name inside the text of an earlier expansion nests one deeper; one after it
  // starts afresh, so a long line of many macros is fine.
  const int64_t grown = static_cast<int64_t>(lineBuffer->size()) - LineLength(lexer, nameLine);
  const int64_t expansionEnd = start + static_cast<int64_t>(std::strlen(expansion));
  if (start < includes.expansionEnd) {
    if (++includes.expansionDepth > kMaxNestedExpansions)
      scFail(kErrorParse, "Macro `%s' expands to itself", macro->name);
    includes.expansionEnd = std::max(includes.expansionEnd + grown, expansionEnd);
  } else {
    includes.expansionDepth = 1;
    includes.expansionEnd = expansionEnd;
  }
  for (int32_t i = nameLine + 1; i <= endLine && i <= lexer->last; ++i) EmptyLine(lexer, i);
  ReplaceLine(lexer, nameLine, *lineBuffer);
  sclexSetPos(lexer, nameLine, start);
}

// #define name[(params)] body
void DefineMacro(scLexer* lexer, bool skipping, scDictionary* macros) {
  NeedLexeme(lexer);
  if (skipping) return;
  const std::string name = lexer->lexeme;
  if (sclexIsOperatorChar(static_cast<unsigned char>(name[0])))
    scFail(kErrorParse, "Parse error at %s", " macro definition");
  if (IsMacro(macros, name.c_str())) scFail(kErrorParse, "Macro `%s' redefined", name.c_str());
  const int32_t line = lexer->line;
  const bool hasParams = lexer->lines[line][lexer->column] == '(';
  std::string stored;
  int32_t listLength = 0;
  if (!hasParams) {
    const bool atEnd = !sclexSkipBlanks(lexer) || lexer->lineBreaks > 0;
    if (!atEnd) stored = sclexRestOfLine(lexer, 1);
  } else {
    const std::string text = sclexRestOfLine(lexer, 1);
    const size_t close = text.find(')');
    if (close == std::string::npos) scFail(kErrorParse, "Parse error at %s", " macro definition");
    size_t bodyStart = close + 1;
    if (bodyStart < text.size() && text[bodyStart] == ' ') ++bodyStart;
    listLength = static_cast<int32_t>(close + 1);
    const std::string body = text.substr(bodyStart);
    stored = text.substr(0, close + 1) + ":" + (body.empty() ? " " : body);
  }
  // Lines a backslash joined to the definition are used up.
  for (int32_t i = line + 1; i <= lexer->line && i <= lexer->last; ++i) EmptyLine(lexer, i);
  if (stored.empty()) stored.assign(1, ' ');
  scDict_Add(macros, name.c_str(), listLength, hasParams ? 1 : 0, TrackedCopy(stored));
}

void InsertLines(scLexer* lexer, int32_t after, const scLexer* text) {
  const int32_t count = text->last + 1;
  EnsureLineSlots(lexer, int64_t{lexer->last} + count + 2);
  std::memmove(lexer->lines + after + 1 + count, lexer->lines + after + 1,
               sizeof(char*) * static_cast<size_t>(lexer->last - after));
  std::memcpy(lexer->lines + after + 1, text->lines, sizeof(char*) * static_cast<size_t>(count));
  lexer->last += count;
}

int32_t LineStartAt(int depth) {
  if (depth < 0) return 0;
  if (static_cast<size_t>(depth) >= includes.lineStarts.size()) return 0;
  return includes.lineStarts[static_cast<size_t>(depth)];
}

// #include "file" or #include header
void IncludeText(scLexer* lexer) {
  NeedLexeme(lexer);
  const int32_t directiveLine = lexer->line;
  const bool quoted = lexer->lexeme[0] == '"';
  const std::string name = Unquoted(lexer->lexeme);
  // Registered header texts come first, also for a quoted name.
  scSymbolEntry* header = scHeaderDict ? scDict_Find(scHeaderDict->head, name.c_str()) : nullptr;
  scLexer* text = nullptr;
  if (header && header->data) {
    text = scppLinesFromText(static_cast<const char*>(header->data));
  } else if (quoted) {
    text = scppLinesFromFile(name.c_str());
    if (!text) scFail(kErrorParse, "Unable to include file `%s'", name.c_str());
  } else {
    scFail(kErrorParse, "Unable to include internal `%s'", name.c_str());
  }
  if (includes.nesting >= kMaxIncludeNesting)
    scFail(kErrorParse, "Includes nested deeper than %d files", kMaxIncludeNesting);
  InsertLines(lexer, directiveLine, text);
  char tag[512];
  std::snprintf(tag, sizeof tag, "#! %d \"%.255s\"", 0, name.c_str());
  ReplaceLine(lexer, directiveLine, tag);
  const int32_t lineNumber = directiveLine + 1 - LineStartAt(includes.depth);
  if (includes.depth == 0)
    std::snprintf(tag, sizeof tag, "#! %d \"%s\"", lineNumber, kMainScriptTag);
  else
    std::snprintf(tag, sizeof tag, "#! %d %.255s", lineNumber, includes.currentFile.c_str());
  ReplaceLine(lexer, directiveLine + text->last + 1, tag);
  sclexSetPos(lexer, directiveLine, 0);
  lexer->lineBreaks = -1;
}

// "#!" N name: keeps the include bookkeeping; the compiler reads the tag as well.
void ReadLineTag(scLexer* lexer, int32_t hashLine) {
  if (!sclexNext(lexer)) return;
  const bool single =
      lexer->lexeme[1] == 0 && sclexIsOperatorChar(static_cast<unsigned char>(lexer->lexeme[0]));
  if (lexer->blanks == 0 || single) {
    sclexUnread(lexer);
    return;
  }
  const long n = std::strtol(lexer->lexeme, nullptr, 10);
  NeedLexeme(lexer);
  includes.currentFile = lexer->lexeme;
  char mainTag[64];
  std::snprintf(mainTag, sizeof mainTag, "\"%s\"", kMainScriptTag);
  const bool toMain = includes.currentFile == mainTag;
  includes.depth += toMain ? -1 : 1;
  // Errors found while preprocessing name the file and line the tag gives, as the
  // compiler's do; scppRun puts the main script's name back at the end.
  lexer->lineOffset = static_cast<int32_t>(n - hashLine - 1);
  CopyText(lexer->fileName, sizeof lexer->fileName,
           toMain ? includes.mainName : includes.currentFile);
  // A tag with N = 0 opens an included file; any other returns from one.
  includes.nesting += n == 0 ? 1 : -1;
  if (includes.nesting < 0) includes.nesting = 0;
  if (includes.depth >= 0) {
    if (includes.lineStarts.size() <= static_cast<size_t>(includes.depth))
      includes.lineStarts.resize(static_cast<size_t>(includes.depth) + 1);
    includes.lineStarts[static_cast<size_t>(includes.depth)] =
        static_cast<int32_t>(hashLine - n + 1);
  }
}

// Runs the nested block of an if/ifdef/ifndef and checks that it ended at endif.
void RunNested(scLexer* lexer, const Block& outer, bool process, std::string* lineBuffer,
               scDictionary* macros) {
  const scNestingGuard<struct ConditionalTag> guard(kMaxConditionalDepth, kErrorParse,
                                                    "Conditionals nested deeper than %d levels");
  const bool enclosingSkipped = outer.skipping;
  Block inner{true, enclosingSkipped || !process, enclosingSkipped,
              !enclosingSkipped && process};
  RunBlock(lexer, inner, lineBuffer, macros);
  if (!Is(lexer, "endif")) scFail(kErrorParse, "#endif missing after #if");
}

// Carries out one directive; returns true when the block ends here (at its endif).
bool Directive(scLexer* lexer, Block* block, std::string* lineBuffer, scDictionary* macros) {
  const int32_t hashLine = lexer->line;
  const int32_t hashColumn = lexer->lexemeStart;
  if (lexer->lineBreaks <= 0) scFail(kErrorParse, "Parse error at %s", "# directive");
  NeedLexeme(lexer);
  const bool skipping = block->skipping;
  if (Is(lexer, "!")) {
    if (!skipping) {
      ReadLineTag(lexer, hashLine);
      return false;
    }
    lexer->lines[hashLine][hashColumn] = 0;
    return false;
  }
  // The compiler never sees a directive; the rest of the line is still read.
  lexer->lines[hashLine][hashColumn] = 0;
  if (Is(lexer, "title") || Is(lexer, "author")) {
    const bool isTitle = Is(lexer, "title");
    NeedLexeme(lexer);
    const std::string text = Unquoted(lexer->lexeme);
    if (isTitle) {
      CopyText(scppTitle, sizeof scppTitle, text);
      CopyText(lexer->fileName, sizeof lexer->fileName, text);
      includes.mainName = text;
    } else {
      CopyText(scppAuthor, sizeof scppAuthor, text);
    }
  } else if (Is(lexer, "define")) {
    DefineMacro(lexer, skipping, macros);
  } else if (Is(lexer, "undef")) {
    if (skipping) return false;
    NeedLexeme(lexer);
    if (!IsMacro(macros, lexer->lexeme)) scFail(kErrorParse, "Undefining not defined macro");
    scDict_Unlink(macros, lexer->lexeme);
  } else if (Is(lexer, "ifdef") || Is(lexer, "ifndef")) {
    const bool wantDefined = Is(lexer, "ifdef");
    NeedLexeme(lexer);
    const bool process = !skipping && IsMacro(macros, lexer->lexeme) == wantDefined;
    RunNested(lexer, *block, process, lineBuffer, macros);
  } else if (Is(lexer, "if")) {
    NeedLexeme(lexer);
    const bool negate = Is(lexer, "!");
    if (negate) NeedLexeme(lexer);
    if (!Is(lexer, "defined")) scFail(kErrorParse, "Unknown #%s directive", lexer->lexeme);
    bool process = false;
    if (!skipping) {
      NeedLexeme(lexer);
      process = IsMacro(macros, lexer->lexeme) != negate;
    }
    RunNested(lexer, *block, process, lineBuffer, macros);
  } else if (Is(lexer, "elif")) {
    if (!block->inConditional) scFail(kErrorParse, "#elif without #if");
    NeedLexeme(lexer);
    // As in C: an elif branch runs when no branch before it in the chain did. It goes on
    // in the same block, as else does, so a chain of any length nests nothing.
    const bool process =
        !block->enclosingSkipped && !block->chainTaken && IsMacro(macros, lexer->lexeme);
    block->skipping = !process;
    block->chainTaken = block->chainTaken || process;
  } else if (Is(lexer, "else")) {
    if (!block->inConditional) scFail(kErrorParse, "#else without #if");
    block->skipping = block->enclosingSkipped || block->chainTaken;
    block->chainTaken = true;
  } else if (Is(lexer, "endif")) {
    if (!block->inConditional) scFail(kErrorParse, "#endif without #if");
    return true;
  } else if (Is(lexer, "include")) {
    if (!skipping) IncludeText(lexer);
  } else if (!skipping) {
    scFail(kErrorParse, "Undefined or invalid # directive");
  }
  return false;
}

void RunBlock(scLexer* lexer, Block block, std::string* lineBuffer, scDictionary* macros) {
  while (sclexNext(lexer)) {
    if (Is(lexer, "#")) {
      if (Directive(lexer, &block, lineBuffer, macros)) return;
      continue;
    }
    if (block.skipping) {
      if (lexer->line <= lexer->last) {
        EmptyLine(lexer, lexer->line);
        lexer->column = 0;
      }
      continue;
    }
    if (Is(lexer, "//")) {
      if (lexer->lexemeStart < LineLength(lexer, lexer->line))
        lexer->lines[lexer->line][lexer->lexemeStart] = 0;
      sclexSetPos(lexer, lexer->line + 1, 0);
      lexer->lineBreaks = -1;
      continue;
    }
    if (Is(lexer, "/*")) {
      SkipBlockComment(lexer);
      continue;
    }
    if (sclexIsOperatorChar(static_cast<unsigned char>(lexer->lexeme[0]))) continue;
    if (scSymbolEntry* macro = scDict_Find(macros->head, lexer->lexeme))
      ExpandAt(lexer, macro, lineBuffer);
  }
}

}  // namespace

void scppSetFileReader(scppFileReader reader) { fileReader = reader ? reader : scppReadResourceFile; }

scLexer* scppNewLines() {
  scCompile_Where = sclexWhere;  // errors raised away from a lexer (the encoder) name it
  auto* lexer = static_cast<scLexer*>(scMem_Alloc(sizeof(scLexer)));
  lexer->last = -1;
  std::snprintf(lexer->fileName, sizeof lexer->fileName, "script");
  return lexer;
}

scLexer* scppLinesFromText(const char* text) {
  scLexer* lexer = scppNewLines();
  EnsureLineSlots(lexer, kTextLineSlots);
  if (text) {
    const char* begin = text;
    const char* at = text;
    for (;; ++at) {
      const char c = *at;
      if (c != 0 && c != '\n' && c != '\r') continue;
      if (c == 0 && at == begin) break;
      AppendLine(lexer, begin, static_cast<size_t>(at - begin));
      if (c == 0) break;
      if (c == '\r' && at[1] == '\n') ++at;
      begin = at + 1;
    }
  }
  AppendLine(lexer, kEndLine, std::strlen(kEndLine));
  return lexer;
}

scLexer* scppLinesFromFile(const char* path) {
  std::string bytes;
  if (!fileReader || !fileReader(path, &bytes)) return nullptr;
  // A file ends at its first 26 (the old end-of-file mark) and a line at its first NUL.
  // 255 is a letter in Windows-1251 and ends nothing.
  const size_t end = bytes.find('\x1a');
  if (end != std::string::npos) bytes.resize(end);
  scLexer* lexer = scppNewLines();
  EnsureLineSlots(lexer, kFileLineSlots);
  size_t begin = 0;
  for (;;) {
    const size_t newline = bytes.find('\n', begin);
    const size_t stop = newline == std::string::npos ? bytes.size() : newline;
    std::string line = bytes.substr(begin, stop - begin);
    line.resize(std::strlen(line.c_str()));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    AppendLine(lexer, line.c_str(), line.size());
    if (newline == std::string::npos) break;
    begin = newline + 1;
  }
  AppendLine(lexer, kEndLine, std::strlen(kEndLine));
  return lexer;
}

void scppTrimEol(char* line) {
  size_t length = std::strlen(line);
  while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) line[--length] = 0;
}

scLexer* scppRun(scLexer* lines) {
  scDictionary* macros = scDict_New();
  static const char* const predefined[][2] = {
      {"DadU", "94"},
      {"WAIT", "__vcpu(56)"},
      {"c_import", "import(1)"},
      {"NULL", "(void*)0"},
      {"MAXINT", "(0x7fffffff)"},
      {"bool", "int"},
      {"true", "1"},
      {"false", "0"},
  };
  for (const auto& macro : predefined) scDict_Add(macros, macro[0], 0, 0, scMem_Strdup(macro[1]));
  lines->lineBreaks = -1;
  lines->lineOffset = 0;
  std::snprintf(lines->fileName, sizeof lines->fileName, "script");
  std::string lineBuffer;
  scppPreprocess(lines, 0, 0, &lineBuffer, macros, 1);
  scDict_Free(macros);
  CopyText(lines->fileName, sizeof lines->fileName, includes.mainName);
  lines->lineOffset = 0;
  return lines;
}

scLexer* scppPreprocess(scLexer* lines, int inConditional, int skipping, std::string* lineBuffer,
                        scDictionary* macros, int firstCall) {
  if (firstCall) {
    includes = IncludeState{};
    includes.mainName = lines->fileName;
  }
  scCurrentLexer = lines;
  RunBlock(lines, Block{inConditional != 0, skipping != 0, false, skipping == 0}, lineBuffer,
           macros);
  return lines;
}

// Macro calls with parameters.
//
// The macro's stored text is "(formals):body". The formals and the body are cut into
// lexemes by the same lexer as the source, each with a lexer of its own over the one
// text; while one of them reads, errors still name the source line.
namespace {

class TextLexer {
 public:
  TextLexer(scLexer* source, char* text) : source_(source) {
    lexer_.lines = line_;
    line_[0] = text;
    lexer_.last = 0;
    lexer_.capacity = 1;
    lexer_.lineBreaks = -1;
    previousCurrent_ = scCurrentLexer;
    previousReport_ = scReportLexer;
    scCurrentLexer = &lexer_;
    scReportLexer = source_;
  }
  ~TextLexer() {
    scCurrentLexer = previousCurrent_;
    scReportLexer = previousReport_;
    if (lexer_.lexeme) scMem_Free(lexer_.lexeme - 1);
  }
  TextLexer(const TextLexer&) = delete;
  TextLexer& operator=(const TextLexer&) = delete;

  scLexer* lexer() { return &lexer_; }
  // The text was rewritten (and may have moved); reading goes on at `column`.
  void Reset(char* text, int32_t column) {
    line_[0] = text;
    lexer_.line = 0;
    lexer_.column = column;
  }

 private:
  scLexer* source_;
  scLexer lexer_{};
  char* line_[1] = {};
  scLexer* previousCurrent_ = nullptr;
  scLexer* previousReport_ = nullptr;
};

// Reads one actual argument from the source: " lexemes " (the delimiter replaced by a
// space); returns the delimiter, "," or ")".
char ReadArgument(scLexer* source, std::string* argument) {
  int parens = 1;
  int braces = 0;
  argument->assign(1, ' ');  // a fill, not a copy of " ": GCC 12 warns on that copy at -O3
  for (;;) {
    if (!sclexNext(source)) scFail(kErrorParse, "Parse error");
    if (source->blanks > 0) *argument += ' ';
    const char* lexeme = source->lexeme;
    if (Is(source, "{"))
      ++braces;
    else if (Is(source, "}"))
      --braces;
    else if (Is(source, "("))
      ++parens;
    else if (Is(source, ")"))
      --parens;
    *argument += lexeme;
    if (argument->size() > kMaxExpandedLine) scFail(kErrorParse, "Parse error");
    if (braces != 0) continue;
    if (parens == 1 && Is(source, ",")) break;
    if (parens == 0 && Is(source, ")")) break;
  }
  const char end = argument->back();
  argument->back() = ' ';
  return end;
}

// Reads the next formal of the stored text from `at`; returns its end, "," or ")", and
// moves `at` past it.
char ReadFormal(scLexer* source, scSymbolEntry* macro, int32_t* at, std::string* formal) {
  TextLexer text(source, static_cast<char*>(macro->data));
  scLexer* lexer = text.lexer();
  lexer->column = *at;
  if (!sclexNext(lexer) || sclexIsOperatorChar(static_cast<unsigned char>(lexer->lexeme[0])))
    scFail(kErrorParse, "Parse error at %s", macro->name);
  *formal = lexer->lexeme;
  if (!sclexNext(lexer) || std::strlen(lexer->lexeme) != 1)
    scFail(kErrorParse, "Parse error at %s", lexer->lexeme);
  const char end = lexer->lexeme[0];
  if (end != ',' && end != ')') scFail(kErrorParse, "Parse error at %s", macro->name);
  *at = lexer->column;
  return end;
}

// One pass over the expansion for one formal: replaces it by the argument, carries out
// "#" (stringizing) and, in the pass of the last formal, "##" (joining).
void Substitute(scLexer* source, std::string* work, const std::string& formal,
                const std::string& argument, bool lastFormal) {
  TextLexer text(source, work->data());
  scLexer* lexer = text.lexer();
  // What came before the current lexeme: "#" alone, "##" (kAfterPaste, which must not
  // be confused with a "+" operator), another one-character lexeme, or a space.
  constexpr int kAfterPaste = 0x100;
  int sign = ' ';
  int32_t previousStart = 0;
  while (sclexNext(lexer)) {
    const std::string lexeme = lexer->lexeme;
    const int32_t start = lexer->lexemeStart;
    if (lexeme == formal) {
      int32_t from = start;
      std::string insert;
      if (sign == '#') {
        insert = argument;
        scppEscapeString(&insert);
        insert = "\"" + insert + "\"";
        from = previousStart;
      } else if (sign == kAfterPaste) {
        insert = argument.substr(1);
      } else {
        insert = argument;
      }
      work->replace(static_cast<size_t>(from), static_cast<size_t>(lexer->column - from), insert);
      if (work->size() > kMaxExpandedLine)
        scFail(kErrorParse, "Macro `%s' expands to itself", formal.c_str());
      text.Reset(work->data(), from + static_cast<int32_t>(insert.size()));
    } else if (lexeme == "##" && lastFormal) {
      int32_t from = start;
      if (from > 0 && (*work)[static_cast<size_t>(from) - 1] == ' ') --from;
      work->erase(static_cast<size_t>(from), static_cast<size_t>(start + 2 - from));
      text.Reset(work->data(), from);
    }
    sign = lexeme == "##" ? kAfterPaste : lexeme.size() == 1 ? lexeme[0] : ' ';
    previousStart = start;
  }
}

}  // namespace

char* scppExpandMacro(scLexer* lexer, scSymbolEntry* macro) {
  const char* stored = static_cast<const char*>(macro->data);
  std::string work = stored + macro->adr.address + 1;
  int32_t nextFormal = 1;
  if (!sclexNext(lexer) || !Is(lexer, "(")) scFail(kErrorInternal, "Internal preprocessor error!");
  std::string argument;
  std::string formal;
  for (;;) {
    const char argumentEnd = ReadArgument(lexer, &argument);
    const char formalEnd = ReadFormal(lexer, macro, &nextFormal, &formal);
    Substitute(lexer, &work, formal, argument, formalEnd == ')');
    if (argumentEnd == ',' && formalEnd == ')')
      scFail(kErrorParse, "Too many parameters for macro `%s'", macro->name);
    if (argumentEnd == ')' && formalEnd == ',')
      scFail(kErrorParse, "Too few parameters for macro `%s'", macro->name);
    if (argumentEnd == ')') return TrackedCopy(work);
  }
}

void scppEscapeString(std::string* text) {
  std::string escaped;
  size_t begin = text->find_first_not_of(' ');
  if (begin == std::string::npos) begin = text->size();
  size_t end = text->find_last_not_of(' ');
  end = end == std::string::npos ? begin : end + 1;
  for (size_t i = begin; i < end; ++i) {
    if ((*text)[i] == '"') escaped += '\\';
    escaped += (*text)[i];
  }
  *text = escaped;
}
