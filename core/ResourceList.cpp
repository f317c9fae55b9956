#include "core/ResourceList.h"

#include <atomic>
#include <mutex>

#include "core/Cp1251.h"
#include "core/Log.h"
#include "core/ResourcePath.h"
#include "platform/FileLookup.h"
#include "platform/Xml.h"

namespace core {
namespace {

// Lower case with backslashes: the form every list path is kept and compared in.
std::string ListForm(std::string_view path) {
  std::string text = LowerCp1251(path);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

}  // namespace

ResourceList::ResourceList() : gameFolder(platform::CurrentFolder()) {}

void ResourceList::SetGameFolder(std::string folder) {
  const std::unique_lock lock(mutex);
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  gameFolder = folder.empty() ? platform::CurrentFolder() : std::move(folder);
}

std::string ResourceList::GameFolder() const {
  const std::shared_lock lock(mutex);
  return gameFolder;
}

int ResourceList::Count() const {
  const std::shared_lock lock(mutex);
  return static_cast<int>(entries.size());
}

std::string ResourceList::EntryPath(int index) const {
  const std::shared_lock lock(mutex);
  return index >= 0 && index < static_cast<int>(entries.size()) ? entries[index].path : "";
}

int ResourceList::Append(ResourceKind kind, std::string path) {
  entries.push_back(ResourceEntry{kind, std::move(path), nullptr});
  return static_cast<int>(entries.size()) - 1;
}

int ResourceList::FindEntry(ResourceKind kind, const std::string& path) const {
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    if (entries[i].kind == kind && entries[i].path == path) return i;
  }
  return -1;
}

int ResourceList::AddDiskFile(std::string_view path) {
  const std::unique_lock lock(mutex);
  return Append(ResourceKind::DISKFILE, ListForm(path));
}

int ResourceList::AddPackFile(std::string_view path) {
  std::string listPath = ListForm(path);
  const std::unique_lock lock(mutex);
  const int existing = FindEntry(ResourceKind::PACKFILE, listPath);
  if (existing >= 0) return existing;
  std::vector<std::string> parts;
  const bool inGame = FolderInGame(listPath, gameFolder, parts);
  if (!inGame) WriteLogParams("Pack outside the game folder, not read: %.200s", listPath.c_str());
  const std::string diskPath = inGame ? FindOnDisk(gameFolder, parts) : "";
  const int index = Append(ResourceKind::PACKFILE, std::move(listPath));
  entries[index].archive = std::make_shared<const PackArchive>(diskPath);
  return index;
}

int ResourceList::AddPath(std::string_view path) {
  std::string listPath = ListForm(path);
  if (listPath.empty() || listPath.back() != '\\') listPath += '\\';
  const std::unique_lock lock(mutex);
  const int existing = FindEntry(ResourceKind::PATH, listPath);
  if (existing >= 0) return existing;
  std::vector<std::string> parts;
  if (!FolderInGame(listPath, gameFolder, parts)) {
    WriteLogParams("Folder outside the game folder, not searched: %.200s", listPath.c_str());
  }
  return Append(ResourceKind::PATH, std::move(listPath));
}

void ResourceList::Reset(int count) {
  const std::unique_lock lock(mutex);
  if (count < 0) count = 0;
  if (count < static_cast<int>(entries.size())) entries.resize(count);
  entries.shrink_to_fit();
  for (const ResourceEntry& entry : entries) WriteLog(entry.path.c_str());
}

std::string ResourceList::SaveXml() const {
  const std::shared_lock lock(mutex);
  std::string xml = "<resources>\n\r";
  for (const ResourceEntry& entry : entries) {
    // A path read from a scene may hold "&" (a folder "sounds & music"): written as it
    // is, the saved scene could not be read back.
    const std::string path = platform::EscapeXml(entry.path);
    switch (entry.kind) {
      case ResourceKind::DISKFILE: xml += "<DISKFILE path = \"" + path + "\"/>\n\r"; break;
      case ResourceKind::PACKFILE: xml += "<PACKFILE path = \"" + path + "\"/>\n\r"; break;
      case ResourceKind::PATH: xml += "<PATH path=\"" + path + "\"/>\n\r"; break;
    }
  }
  return xml + "</resources>\n\r";
}

std::string ResourceList::FindFile(std::string_view folder, const std::vector<std::string>& nameParts) const {
  std::vector<std::string> parts;
  if (!FolderInGame(folder, gameFolder, parts)) return "";
  parts.insert(parts.end(), nameParts.begin(), nameParts.end());
  std::string diskPath = FindOnDisk(gameFolder, parts);
  return platform::IsRegularFile(diskPath) ? diskPath : "";
}

// Both parts of the name match an entry; or an entry has the file name, and its
// directory is that of a PATH entry written relative to the folder of the game or of
// the drive (".\textures\", "\textures\"): levels name textures of a pack by their bare
// file name that way.
bool ResourceList::FindInPack(const PackArchive& archive, std::string_view name, int& packIndex) const {
  const int found = archive.FindPackEntry(name, packIndex);
  if (found >= 0) return true;
  if (found == -1) return false;
  const std::string& directory = archive.EntryDirectory(packIndex);
  for (const ResourceEntry& entry : entries) {
    if (entry.kind != ResourceKind::PATH) continue;
    const size_t slash = entry.path.find('\\');
    if (slash > 1) continue;
    if (std::string_view(entry.path).substr(slash + 1) == directory) return true;
  }
  return false;
}

bool ResourceList::FindSupplier(std::string_view name, ResourceSupplier& supplier) const {
  std::vector<std::string> nameParts;
  if (name.empty() || !SplitResourceName(name, nameParts) || nameParts.empty()) return false;
  // Lists and packs compare the name as the disk lookup reads it: "./Sounds//Shot.ogg"
  // is "sounds\shot.ogg" to each of them.
  std::string listForm;
  for (const std::string& part : nameParts) listForm += (listForm.empty() ? "" : "\\") + LowerCp1251(part);
  const std::shared_lock lock(mutex);
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    const ResourceEntry& entry = entries[i];
    ResourceSupplier found;
    found.listIndex = i;
    found.kind = entry.kind;
    bool supplies = false;
    switch (entry.kind) {
      case ResourceKind::DISKFILE:
        // A single file named in a scene: it supplies every name it contains, and the
        // name itself is what opens, below the game folder.
        supplies = entry.path.find(listForm) != std::string::npos;
        if (supplies) found.diskPath = FindFile("", nameParts);
        break;
      case ResourceKind::PATH:
        found.diskPath = FindFile(entry.path, nameParts);
        supplies = !found.diskPath.empty();
        break;
      case ResourceKind::PACKFILE:
        supplies = entry.archive && FindInPack(*entry.archive, listForm, found.packIndex);
        found.archive = entry.archive;
        break;
    }
    if (supplies) {
      supplier = std::move(found);
      return true;
    }
  }
  return false;
}

namespace {

// Read from the sound thread too (its files open through the list); set by main before
// that thread starts and cleared after the thread's last file.
std::atomic<ResourceList*> installedList{nullptr};

}  // namespace

ResourceList& GetResourceList() {
  if (ResourceList* const list = installedList.load(std::memory_order_acquire)) return *list;
  static ResourceList processList;
  return processList;
}

void InstallResourceList(ResourceList* list) { installedList.store(list, std::memory_order_release); }

int AddDiskFile(std::string_view path) { return GetResourceList().AddDiskFile(path); }
int AddPackFile(std::string_view path) { return GetResourceList().AddPackFile(path); }
int AddPath(std::string_view path) { return GetResourceList().AddPath(path); }
void ResetResourceList(int count) { GetResourceList().Reset(count); }
std::string SaveResourceListXML() { return GetResourceList().SaveXml(); }

}  // namespace core
