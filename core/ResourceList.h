// The resource search list: one ordered list of single disk files, pack archives and
// folders through which every file of the game is found (core/ResourceFile.h opens
// them). The first entry that can supply a name wins. Filled at start (base_dir, the
// renderer's folders and shader pack), by the resources element of every scene file,
// and cut back when a level is freed. The main thread changes it; the sound watchdog
// may open files through it at the same time, so a reader-writer lock guards it and an
// archive lives on while a file found in it is being read.
//
// Paths are kept lower case with backslashes, as scene files and saves spell them. On
// disk they resolve below the game folder only (core/ResourcePath.h): a folder or pack
// from data that lies outside it is kept in the list, so indices and saved lists stay as
// they were, but is never read, and a line in the log says so.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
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
  std::shared_ptr<const PackArchive> archive;  // PACKFILE only
};

// Where a name was found: the supplying entry and, by its kind, the file on disk or the
// archive entry.
struct ResourceSupplier {
  int listIndex = -1;
  ResourceKind kind = ResourceKind::PATH;
  std::string diskPath;                        // DISKFILE, PATH: the real path ("" when not there)
  std::shared_ptr<const PackArchive> archive;  // PACKFILE
  int packIndex = -1;                          // PACKFILE: the archive entry
};

class ResourceList {
 public:
  // The game folder starts as the current folder.
  ResourceList();

  // Relative paths of the list and of a DISKFILE's names resolve against this folder, and
  // absolute ones must lie inside it. The console sets it to base_dir.
  void SetGameFolder(std::string folder);
  std::string GameFolder() const;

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

  int Count() const;
  // The path of an entry as kept; empty outside the list.
  std::string EntryPath(int index) const;

 private:
  int Append(ResourceKind kind, std::string path);
  int FindEntry(ResourceKind kind, const std::string& path) const;
  bool FindInPack(const PackArchive& archive, std::string_view name, int& packIndex) const;
  // The real path of a regular file folder\name below the game folder, or "".
  std::string FindFile(std::string_view folder, const std::vector<std::string>& nameParts) const;

  mutable std::shared_mutex mutex;  // guards both below
  std::string gameFolder;
  std::vector<ResourceEntry> entries;
};

// The engine's one search list, and the operations of it by their usual names. It is
// the list main installs; a process that installs none (a test, a tool) gets one of its
// own, made at its first use.
ResourceList& GetResourceList();
// Makes list the one search list; null goes back to the process's own.
void InstallResourceList(ResourceList* list);
int AddDiskFile(std::string_view path);
int AddPackFile(std::string_view path);
int AddPath(std::string_view path);
void ResetResourceList(int count);
std::string SaveResourceListXML();

// The search list as main holds it. The list has no start work of its own and is used
// before its place in the engine's start order comes: the console's config reading adds
// the game folder to it right after the scene is made. So main makes the list (an empty
// optional filled at once) and installs it first of all; this owner, made in the list's
// own place among the engine objects, destroys it there, in the reverse order with the
// others.
class ResourceListOwner {
 public:
  explicit ResourceListOwner(std::optional<ResourceList>& list) : list(list) {}
  ~ResourceListOwner() {
    InstallResourceList(nullptr);
    list.reset();
  }
  ResourceListOwner(const ResourceListOwner&) = delete;
  ResourceListOwner& operator=(const ResourceListOwner&) = delete;

 private:
  std::optional<ResourceList>& list;
};

}  // namespace core
