#include "core/ResourcePath.h"

#include "core/Cp1251.h"
#include "core/Log.h"
#include "platform/FileLookup.h"

namespace core {
namespace {

bool IsSlash(char c) { return c == '\\' || c == '/'; }

bool IsAbsolute(std::string_view path) {
  return (!path.empty() && IsSlash(path[0])) || (path.size() >= 2 && path[1] == ':');
}

// Splits at either slash, dropping empty parts and "."; false on a ".." part.
bool SplitParts(std::string_view path, std::vector<std::string>& parts) {
  parts.clear();
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSlash(path[end])) ++end;
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return true;
}

// The lower-cased Windows-1251 form of a UTF-8 name from the disk, or false when the
// name is not the UTF-8 form of any Windows-1251 text.
bool DiskNameAsCp1251(const std::string& diskName, std::string& lower) {
  const std::string cp1251 = Utf8ToCp1251(diskName);
  if (Cp1251ToUtf8(cp1251) != diskName) return false;
  lower = LowerCp1251(cp1251);
  return true;
}

}  // namespace

bool SplitResourceName(std::string_view name, std::vector<std::string>& parts) {
  if (IsAbsolute(name) || !SplitParts(name, parts)) {
    WriteLogParams("File name leaves the game folder, refused: %.200s", std::string(name).c_str());
    parts.clear();
    return false;
  }
  return true;
}

bool FolderInGame(std::string_view path, const std::string& gameFolder, std::vector<std::string>& parts) {
  if (!SplitParts(path, parts)) return false;
  if (!IsAbsolute(path)) return true;
  if (path.size() >= 2 && path[1] == ':') return false;  // another drive
  std::vector<std::string> gameParts;
  if (!SplitParts(gameFolder, gameParts) || gameParts.size() > parts.size()) return false;
  // The game folder is taken in Windows-1251 as the engine spelled it when it added
  // base_dir: a character the code page lacks became "?" on both sides. Whatever lies
  // below is found from the real game folder, so such a loose match cannot lead out.
  for (size_t i = 0; i < gameParts.size(); ++i) {
    if (LowerCp1251(Utf8ToCp1251(gameParts[i])) != LowerCp1251(parts[i])) return false;
  }
  parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(gameParts.size()));
  return true;
}

std::string FindOnDisk(const std::string& folder, const std::vector<std::string>& parts) {
  std::string path = folder.empty() ? "." : folder;
  for (const std::string& part : parts) {
    const std::string exact = path + "/" + Cp1251ToUtf8(part);
    if (platform::IsRegularFile(exact) || platform::IsFolder(exact)) {
      path = exact;
      continue;
    }
    const std::string wanted = LowerCp1251(part);
    std::string match;
    for (const std::string& name : platform::ListFolder(path)) {
      std::string lower;
      if (DiskNameAsCp1251(name, lower) && lower == wanted) {
        match = name;
        break;
      }
    }
    if (match.empty()) return "";
    path += "/" + match;
  }
  return path;
}

}  // namespace core
