// The script function ShellExecute: level text asks the desktop to open an address,
// a file or a folder. Level text is not trusted, so only a safe subset is passed on:
// http, https and mailto addresses, and existing files and folders inside the game
// folder that are not executable. The desktop's opener ("xdg-open") gets the text as
// one argument, started directly, never through a shell. Everything else is logged
// and ignored; the script is never told either way.
#pragma once

#include <filesystem>
#include <string>

namespace core {

enum class ShellTarget {
  Refused,  // logged and ignored
  Address,  // http, https or mailto address, passed as written
  File,     // an existing file or folder inside the game folder, passed as full path
};

struct ShellDecision {
  ShellTarget target = ShellTarget::Refused;
  std::string argument;  // what the opener gets (UTF-8); empty when refused
  const char* reason = "";  // why it was refused, for the log line
};

// Decides what to do with a UTF-8 text. gameFolder must be an absolute path. A file
// name may use "\" or "/"; a relative name counts from the game folder. Symbolic links
// are followed before the check, so a link cannot lead out of the folder.
ShellDecision DecideShellTarget(const std::string& utf8Text, const std::filesystem::path& gameFolder);

// The engine function behind the script's ShellExecute(char*): Windows-1251 text, the
// current folder as the game folder. A null text is taken as empty.
void ShellExecute(const char* text);

}  // namespace core
