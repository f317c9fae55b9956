// The file resolver's rules: how a name from data becomes a file on disk. Names are
// matched without regard to case (the Windows-1251 lower-casing), take `\` or `/` between
// folders, and never lead out of the folder they are looked up in: absolute names and
// ".." are refused. The search list (core/ResourceList.h) decides which folders are
// tried and in what order; platform/FileLookup.h only lists folders.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

// Splits a file name from data ("textures\wall.dds", "Textures/Wall.DDS") into its
// parts; empty parts and "." are dropped. An absolute name ("/x", "\x", "c:\x") or a ".."
// part is refused: false, and one log line naming the name.
[[nodiscard]] bool SplitResourceName(std::string_view name, std::vector<std::string>& parts);

// The parts of a search-list folder below the game folder. The path may be relative (to
// the game folder) or absolute, when it lies inside the game folder: the engine adds
// base_dir and its subfolders that way. False, without a log line, for anything else.
[[nodiscard]] bool FolderInGame(std::string_view path, const std::string& gameFolder,
                                std::vector<std::string>& parts);

// The real path of folder/parts..., each part matched by any case (the exact spelling is
// tried first, so it wins over another spelling). Empty when nothing matches. A folder
// scan per part that is not spelled as on disk; fine for loading, not for every frame.
std::string FindOnDisk(const std::string& folder, const std::vector<std::string>& parts);

}  // namespace core
