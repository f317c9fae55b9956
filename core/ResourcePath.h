// The file resolver's rules: how a name from data becomes a file on disk. Names are
// matched without regard to case (the Windows-1251 lower-casing), take `\` or `/` between
// folders, and never lead out of the folder they are looked up in: absolute names and
// ".." are refused. The search list (core/ResourceList.h) decides which folders are
// tried and in what order; platform/FileLookup.h only lists folders.
//
// Two encodings meet here. Names from data are Windows-1251, as all engine text; the
// names on this disk, and the game folder, are UTF-8. Names are compared in Windows-1251
// only: a disk name takes part when it is the UTF-8 form of a Windows-1251 text, and a
// name that has no such form (a character the code page lacks, or bytes that are not
// UTF-8) is never matched, rather than matched by accident byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

// Splits a file name from data ("textures\wall.dds", "Textures/Wall.DDS") into its
// parts; empty parts and "." are dropped. An absolute name ("/x", "\x", "c:\x") or a ".."
// part is refused: false, and one log line naming the name.
[[nodiscard]] bool SplitResourceName(std::string_view name, std::vector<std::string>& parts);

// The parts of a search-list folder below the game folder (or of a file a level asks the
// desktop to open). The path (Windows-1251) may be relative (to the game folder) or
// absolute, when it lies inside the game folder (a UTF-8 disk path): the engine adds
// base_dir and its subfolders that way. False, without a log line, for anything else.
[[nodiscard]] bool FolderInGame(std::string_view path, const std::string& gameFolder,
                                std::vector<std::string>& parts);

// The real path (UTF-8) of folder/parts..., folder a disk path, each part a Windows-1251
// name matched by any case (the exact spelling is tried first, so it wins over another
// spelling). Empty when nothing matches. A folder scan per part that is not spelled as on
// disk; fine for loading, not for every frame.
std::string FindOnDisk(const std::string& folder, const std::vector<std::string>& parts);

}  // namespace core
