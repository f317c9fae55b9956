// The resource search list: one ordered list of single disk files, pack archives and
// folders through which every file of the game is found (core/ResourceFile.h opens
// them). The first entry that can supply a name wins. Filled at start (base_dir, the
// renderer's folders and shader pack), by the resources element of every scene file,
// and cut back when a level is freed. Main thread only; no lock guards it.
//
// Paths are kept lower case with backslashes, as scene files and saves spell them. On
// disk they resolve below the game folder only (core/ResourcePath.h): a folder or pack
// from data that lies outside it is kept in the list, so indices and saved lists stay as
// they were, but is never read, and a line in the log says so.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/PackArchive.h"

namespace core {

// Kinds of entry; the names are the element names of the resources element.
enum class ResourceKind : int32_t { DISKFILE = 1, PACKFILE = 2, PATH = 4 };

struct ResourceEntry {
  ResourceKind kind;
  std::string path;                      // lower case, backslashes; a PATH ends with one
  std::unique_ptr<PackArchive> archive;  // PACKFILE only, owned
};

// Where a name was found: the supplying entry and, by its kind, the file on disk or the
// archive entry.
struct ResourceSupplier {
  int listIndex = -1;
  std::string diskPath;  // DISKFILE, PATH: the real path ("" when the file is not there)
  int packIndex = -1;    // PACKFILE: the archive entry
};

class ResourceList {
 public:
  // The game folder starts as the current folder.
  ResourceList();

  // Relative paths of the list and of a DISKFILE's names resolve against this folder, and
  // absolute ones must lie inside it. The console sets it to base_dir.
  void SetGameFolder(std::string folder);
  const std::string& GameFolder() const { return gameFolder; }

  // Each returns the entry's index. AddDiskFile always appends; AddPackFile and AddPath
  // return the existing entry of the same kind and path. AddPackFile reads the archive's
  // directory (one file read); a damaged archive stays in the list with no entries.
  int AddDiskFile(std::string_view path);
  int AddPackFile(std::string_view path);
  int AddPath(std::string_view path);

  // Keeps the first count entries (closing the archives of the others) and writes the
  // path of each kept entry to the log.
  void Reset(int count);

  // The resources element of the list; lines end with "\n\r" as the scene writer's do.
  std::string SaveXml() const;

  // The first entry that supplies name (the order and rules of ResourceFile::Locate).
  // False when none does, or when the name is refused (absolute or with "..", logged).
  [[nodiscard]] bool FindSupplier(std::string_view name, ResourceSupplier& supplier) const;

  int Count() const { return static_cast<int>(entries.size()); }
  const ResourceEntry& Entry(int index) const { return entries[index]; }

 private:
  int Append(ResourceKind kind, std::string path);
  int FindEntry(ResourceKind kind, const std::string& path) const;
  bool FindInPack(const PackArchive& archive, std::string_view name, int& packIndex) const;
  std::string FindUnderPath(const ResourceEntry& entry, const std::vector<std::string>& nameParts) const;
  std::string DiskPathOf(std::string_view entryPath) const;

  std::string gameFolder;
  std::vector<ResourceEntry> entries;
};

// The engine's one search list, and the operations of it by their usual names.
ResourceList& GetResourceList();
int AddDiskFile(std::string_view path);
int AddPackFile(std::string_view path);
int AddPath(std::string_view path);
void ResetResourceList(int count);
std::string SaveResourceListXML();

}  // namespace core
