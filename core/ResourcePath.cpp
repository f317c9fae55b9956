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
  for (size_t i = 0; i < gameParts.size(); ++i) {
    if (LowerCp1251(gameParts[i]) != LowerCp1251(parts[i])) return false;
  }
  parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(gameParts.size()));
  return true;
}

std::string FindOnDisk(const std::string& folder, const std::vector<std::string>& parts) {
  std::string path = folder.empty() ? "." : folder;
  for (const std::string& part : parts) {
    const std::string exact = path + "/" + part;
    if (platform::IsRegularFile(exact) || platform::IsFolder(exact)) {
      path = exact;
      continue;
    }
    const std::string wanted = LowerCp1251(part);
    std::string match;
    for (const std::string& name : platform::ListFolder(path)) {
      if (LowerCp1251(name) == wanted) {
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
