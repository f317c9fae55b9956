// One file opened by name through the search list (core/ResourceList.h): a disk file, a
// file under a search folder (read through a 64 KiB stream buffer) or a pack entry
// (unpacked whole at Open into a copy this object owns). Usually a local of its loader.
// Every loader opens its files this way; a size of 0 means missing, so an empty file
// counts as missing too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class ResourceFileMode : int32_t {
  Closed = 0,
  DiskFile = 1,  // the name itself, of a DISKFILE entry
  Memory = 2,    // a pack entry's unpacked copy
  PathFile = 4,  // a file under a PATH entry
};

class ResourceFile {
 public:
  ResourceFile();
  ~ResourceFile();
  ResourceFile(const ResourceFile&) = delete;
  ResourceFile& operator=(const ResourceFile&) = delete;

  // Whether some entry of the engine's search list supplies the name; stores that
  // entry's index. Opens nothing, but may scan folders (names match by any case), so
  // loaders call it once per file, not per frame. Names with ".." or absolute names are
  // refused with a log line.
  bool Locate(std::string_view name);

  // Locate, then open from the entry found. On failure the file stays closed
  // (GetSize() == 0); nothing is logged for a name found nowhere, the caller decides.
  // A pack entry that cannot be unpacked is missing too, and its reason is logged. A
  // file of more than maxSize bytes (a pack entry by the size it states, before it is
  // unpacked) is refused with a log line: a reader passes the most its kind can need.
  void Open(std::string_view name, uint32_t maxSize = UINT32_MAX);

  uint32_t GetSize() const { return size; }

  // Copies up to byteCount bytes from the position on; the number copied, 0 at the end
  // or when closed.
  size_t Read(void* buffer, size_t byteCount);

  // whence 0 from the start, 1 from the position, 2 from the end. -1 when closed. Files
  // on disk: fseek's result (0 success). A pack copy: 1 when the new position lies
  // inside the data, else 0 (also at the very end); the Ogg decoder's callbacks take only
  // -1 as a failure.
  int32_t Seek(int32_t offset, int whence);

  // The read position; 0 when closed.
  uint32_t Tell() const;

  void Close();

  // The name that was opened; for a pack entry its own file name, lower case.
  const std::string& Name() const { return name; }
  int ListIndex() const { return listIndex; }
  ResourceFileMode Mode() const { return mode; }
  // The file itself, whatever spelling opened it ("./a.xml", "A.XML", "sub//a.xml" and
  // "sub\\a.xml" give one value each): the real path of a file on disk, or the pack's
  // path with the entry's index. Empty until an Open succeeds; Close keeps it.
  const std::string& Identity() const { return identity; }

 private:
  std::string name;
  std::string identity;
  uint32_t position;            // Memory mode only
  FILE* file;                   // DiskFile and PathFile modes, owned
  std::vector<char> streamBuffer;  // PathFile mode: the stream's 64 KiB buffer
  std::vector<uint8_t> memory;  // Memory mode
  uint32_t size;                // 0: closed
  int listIndex;                // -1 before a successful Locate
  ResourceFileMode mode;
};

}  // namespace core
