// config.cfg: console lines, read at start and written at exit. The file is plain text
// with line feeds: the "bind" lines in ascending key code, then every saved variable
// in name order, a float as "name 1.0000" and a string as name "text". Reading it back
// through the console restores both; a quoted string keeps its blanks.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/CLocale.h"
#include "core/Console.h"
#include "core/FileWrite.h"
#include "core/Cp1251.h"
#include "core/KeyBindings.h"
#include "core/Log.h"
#include "core/ResourceList.h"
#include "platform/FileLookup.h"

namespace core {
namespace {

std::string ConfigPath(std::string_view folder) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  return path + kConfigFileName;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char chunk[4096];
  size_t count = 0;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, count);
  std::fclose(file);
  return true;
}

void AppendFormatted(std::string& out, const char* format, const char* name, double value) {
  char line[kConfigLineSize];
  FormatC(line, sizeof line, format, name, value);
  out += line;
}

std::string ConfigText(const Console& console) {
  std::string text;
  ForEachKeyBinding([&text](const char* keyName, const char* actionName) {
    text += "bind ";
    text += keyName;
    text += ' ';
    text += actionName;
    text += '\n';
  });
  for (const ConsoleEntry* entry = console.FirstEntry(); entry; entry = entry->next) {
    if (!entry->archive) continue;
    if (entry->type == EntryType::Float) {
      AppendFormatted(text, "%s %.4f\n", entry->name.c_str(), double(entry->floatValue));
    } else if (entry->type == EntryType::String) {
      text += entry->name + " \"" + entry->stringValue + "\"\n";
    }
  }
  return text;
}

}  // namespace

void Console::ExecuteConfigText(std::string_view text, std::string_view name) {
  const std::string source(name);
  size_t start = 0;
  int lineNumber = 0;
  // Every line goes to the console, an empty last one included, as the file was always
  // read; carriage returns anywhere are dropped.
  for (;;) {
    const size_t end = text.find('\n', start);
    const std::string_view raw =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    ++lineNumber;
    std::string line;
    line.reserve(raw.size());
    for (const char c : raw) {
      if (c != '\r') line += c;
    }
    if (line.size() > size_t(kConfigLineSize - 1)) {
      WriteLogParams("%s:%d: line longer than %d characters, ignored", source.c_str(),
                     lineNumber, kConfigLineSize - 1);
    } else if (!ExecuteLine(line.c_str())) {
      WriteLogParams("%s:%d: %s", source.c_str(), lineNumber, LastLine().c_str());
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

void Console::LoadConfig(std::string_view folder) {
  ClearKeyBindings();
  const std::string path = ConfigPath(folder);
  std::string text;
  if (ReadWholeFile(path, text)) {
    ExecuteConfigText(text, kConfigFileName);
  } else {
    ApplyDefaultKeyBindings();
  }
  // base_dir is the folder the game runs in, whatever the file said: the game's files
  // are found from there first.
  const std::string currentFolder = platform::CurrentFolder();
  if (cvar::base_dir) cvar::base_dir->stringValue = currentFolder;
  GetResourceList().SetGameFolder(currentFolder);
  AddPath(Utf8ToCp1251(currentFolder));  // search-list paths are engine text
}

bool Console::SaveConfig(std::string_view folder) const {
  const std::string path = ConfigPath(folder);
  const std::string text = ConfigText(*this);
  if (!WriteFileReplacing(path, text.data(), text.size())) {
    WriteLogParams("Cannot write %s; the old settings are kept", path.c_str());
    return false;
  }
  return true;
}

}  // namespace core
