// Reading .ezd pack archives: the directory once at open, single entries on demand
// (stored, or zlib streams inflated with uncompress). The engine never writes archives;
// tools/ezd does.
//
// File format, all integers unsigned 32-bit little-endian:
//   0  magic 65 7A 64 FF ("ezd" and 0xFF)
//   4  entry count N
//   8  directory size D = 12 + the bytes of the records (from offset 4 to the
//      directory's end)
//   12 file size: the length of the whole archive
//   16 N records: file name\0, directory\0 (folder part with its trailing backslash,
//      "" at the top), packed flag, offset, size (unpacked), packed size
// Every number of the directory is checked against the file before any entry is handed
// out, so a damaged archive is refused whole instead of being read out of bounds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

constexpr uint8_t kPackMagic[4] = {0x65, 0x7A, 0x64, 0xFF};
constexpr uint32_t kPackHeaderSize = 16;

struct PackEntry {
  std::string fileName;   // lower case
  std::string directory;  // lower case, "textures\" or ""
  uint32_t packed;        // 0 stored, else a zlib stream
  uint32_t offset;        // from the start of the file
  uint32_t size;          // bytes after unpacking (= bytes stored when not packed)
  uint32_t packedSize;    // bytes stored when packed
};

class PackArchive {
 public:
  // Reads the directory (OpenPackArchive). An archive that cannot be read has no
  // entries; the reason is in the log, except for a file that does not exist.
  explicit PackArchive(std::string path);

  // The entry for a path ("Textures\Wall.dds"; either slash), compared in lower case:
  //   >= 0  the index of the last entry with that file name and directory;
  //   -2    an entry has the file name but another directory; index then holds the
  //         first (lowest) such entry;
  //   -1    no entry has the file name.
  int FindPackEntry(std::string_view path, int& index) const;

  // Reads one entry from the file (opened anew each call; nothing is cached) into data.
  // False, with one log line, when the entry cannot be read whole: a bad index, a file
  // that changed or shrank, a damaged zlib stream, or data that does not unpack to
  // exactly its stated size.
  [[nodiscard]] bool LoadPackEntry(int index, std::vector<uint8_t>& data) const;

  int EntryCount() const { return static_cast<int>(entries.size()); }
  // Entries by index; the directory of an index outside the array is empty.
  const std::string& EntryFileName(int index) const;
  const std::string& EntryDirectory(int index) const;
  uint32_t EntrySize(int index) const;
  const std::vector<PackEntry>& Entries() const { return entries; }
  const std::string& Path() const { return path; }

 private:
  bool OpenPackArchive();
  bool ReadDirectory(const std::vector<uint8_t>& records, uint32_t count);
  // The path as the log takes it: the disk spells it in UTF-8, the log in Windows-1251.
  std::string LogName() const;

  std::string path;   // on this disk, UTF-8
  uint32_t fileSize;  // from the header, equal to the file's length when entries exist
  std::vector<PackEntry> entries;
};

}  // namespace core
