#include "core/ShellExecute.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "core/Cp1251.h"
#include "core/Log.h"
#include "core/ResourcePath.h"
#include "platform/Process.h"

namespace core {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOpener = "xdg-open";

// Schemes compare without case, as browsers do; the rest of the address is kept.
bool HasScheme(const std::string& text, std::string_view scheme) {
  if (text.size() <= scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i]) return false;
  }
  return true;
}

bool HasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// True when path is folder itself or lies below it; both must be canonical.
bool IsInside(const fs::path& path, const fs::path& folder) {
  auto pathPart = path.begin();
  for (const fs::path& folderPart : folder) {
    if (folderPart.empty()) continue;  // the trailing "" of a path ending in "/"
    if (pathPart == path.end() || *pathPart != folderPart) return false;
    ++pathPart;
  }
  return true;
}

ShellDecision Refuse(const char* reason) {
  ShellDecision decision;
  decision.reason = reason;
  return decision;
}

// The name is looked up by the file resolver's rules, as every file a level names is: any
// case, either slash, no "..", absolute only when inside the game folder. The resolver
// takes names in Windows-1251, as the level wrote them, and gives the UTF-8 path of the
// disk. It works on names, so the real path is checked again once links are followed.
ShellDecision DecideFile(const std::string& utf8Text, const fs::path& gameFolder) {
  std::error_code error;
  const fs::path folder = fs::canonical(gameFolder, error);
  if (error) return Refuse("the game folder cannot be resolved");
  std::vector<std::string> parts;
  if (!FolderInGame(Utf8ToCp1251(utf8Text), folder.string(), parts)) return Refuse("outside the game folder");
  const std::string found = FindOnDisk(folder.string(), parts);
  if (found.empty()) return Refuse("no such file or folder");
  const fs::path real = fs::canonical(found, error);
  if (error) return Refuse("no such file or folder");
  if (!IsInside(real, folder)) return Refuse("outside the game folder");
  const fs::file_status status = fs::status(real, error);
  if (error) return Refuse("no such file or folder");
  if (fs::is_regular_file(status)) {
    constexpr fs::perms kAnyExecute =
        fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    if ((status.permissions() & kAnyExecute) != fs::perms::none) return Refuse("an executable file");
  } else if (!fs::is_directory(status)) {
    return Refuse("neither a file nor a folder");
  }
  ShellDecision decision;
  decision.target = ShellTarget::File;
  decision.argument = real.string();
  return decision;
}

}  // namespace

ShellDecision DecideShellTarget(const std::string& utf8Text, const fs::path& gameFolder) {
  if (utf8Text.empty()) return Refuse("empty text");
  if (HasControlCharacter(utf8Text)) return Refuse("control characters in the text");
  if (HasScheme(utf8Text, "http://") || HasScheme(utf8Text, "https://") ||
      HasScheme(utf8Text, "mailto:")) {
    ShellDecision decision;
    decision.target = ShellTarget::Address;
    decision.argument = utf8Text;
    return decision;
  }
  // Any other scheme (file:, javascript:, smb:, ...) is refused; a drive letter such as
  // "C:" is no scheme but would not be inside the game folder either.
  const size_t colon = utf8Text.find(':');
  if (colon != std::string::npos && utf8Text.find_first_of("/\\") > colon) {
    return Refuse("an address of a kind that is not opened");
  }
  return DecideFile(utf8Text, gameFolder);
}

void ShellExecute(const char* text) {
  const std::string utf8 = Cp1251ToUtf8(text ? text : "");
  std::error_code error;
  const fs::path folder = fs::current_path(error);
  const ShellDecision decision =
      error ? Refuse("the game folder cannot be resolved") : DecideShellTarget(utf8, folder);
  if (decision.target == ShellTarget::Refused) {
    WriteLogParams("ShellExecute: \"%s\" ignored: %s", text ? text : "", decision.reason);
    return;
  }
  if (!platform::SpawnDetached(kOpener, decision.argument.c_str())) {
    WriteLogParams("ShellExecute: %s could not be started", kOpener);
  }
}

}  // namespace core
