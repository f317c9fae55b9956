/*
 * Reads an archive in two stages. Construction checks the header, then walks the directory once,
 * turning each record into an entry whose stored bytes are known to lie inside the file; any
 * failure on the way leaves no entries. Lookups then work on that list in memory, with names
 * lowered the same way on both sides, and yield the index that loading takes. Loading opens the
 * file afresh and leans on the bounds checked earlier, which hold only while the file keeps the
 * length recorded in fileSize.
 */
#include "core/PackArchive.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/Cp1251.h"
#include "core/Log.h"

namespace core {
namespace {

// Deflate cannot pack better than about 1032 to 1; an entry that claims to unpack to
// more than this is lying, and its size must not be allocated.
constexpr uint64_t kMaxDeflateRatio = 1032;
// File name and directory terminators plus the four numbers.
constexpr uint32_t kMinRecordSize = 2 + 16;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// Bytes 10 27 00 00 (hex) give 10000. The top byte is made unsigned before its shift, since 0x80
// or more would otherwise reach the sign bit of an int.
uint32_t ReadU32(const uint8_t* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// The file's length, or -1.
int64_t FileLength(FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const int64_t length = std::ftell(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
  return length;
}

bool ReadExactly(FILE* file, void* buffer, size_t size) {
  return size == 0 || std::fread(buffer, 1, size, file) == size;
}

// Takes a zero-terminated text at records[at], advancing at; false when no terminator
// lies inside the directory.
bool TakeText(const std::vector<uint8_t>& records, size_t& at, std::string& text) {
  const void* end = std::memchr(records.data() + at, 0, records.size() - at);
  if (!end) return false;
  const size_t length = static_cast<const uint8_t*>(end) - (records.data() + at);
  text = LowerCp1251(std::string_view(reinterpret_cast<const char*>(records.data() + at), length));
  at += length + 1;
  return true;
}

// Lets the accessors return a reference for a bad index; a literal "" would bind to a temporary
// that is gone on return.
const std::string kEmpty;

}  // namespace

PackArchive::PackArchive(std::string path) : path(std::move(path)), fileSize(0) {
  // Records read before a bad one are already in the list, so it has to be emptied.
  if (!OpenPackArchive()) entries.clear();
}

bool PackArchive::OpenPackArchive() {
  const FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  const int64_t length = FileLength(file.get());
  uint8_t header[kPackHeaderSize];
  // The cast keeps the comparison signed: a length of -1 is refused here instead of turning into a
  // huge unsigned number.
  if (length < static_cast<int64_t>(sizeof kPackMagic) || !ReadExactly(file.get(), header, sizeof kPackMagic) ||
      std::memcmp(header, kPackMagic, sizeof kPackMagic) != 0) {
    WriteLog("file corrupt !!!");
    return false;
  }
  // An archive cut inside its header is cut short like any other: its size is wrong.
  if (length < kPackHeaderSize ||
      !ReadExactly(file.get(), header + sizeof kPackMagic, kPackHeaderSize - sizeof kPackMagic) ||
      ReadU32(header + 12) != length) {
    WriteLog("Wrong data size !!!");
    return false;
  }
  const uint32_t count = ReadU32(header + 4);
  const uint32_t directorySize = ReadU32(header + 8);
  fileSize = ReadU32(header + 12);
  // Each test shields the next: 12 is subtracted only once directorySize is known to reach it.
  // With 48 directory bytes, 36 remain for records of at least 18, so a count of 3 is refused
  // before anything is reserved for it.
  if (directorySize < 12 || directorySize - 12 > fileSize - kPackHeaderSize ||
      count > (directorySize - 12) / kMinRecordSize) {
    WriteLogParams("%.200s: directory of %u entries in %u bytes does not fit the file", LogName().c_str(),
                   count, directorySize);
    return false;
  }
  std::vector<uint8_t> records(directorySize - 12);
  if (!ReadExactly(file.get(), records.data(), records.size())) {
    WriteLogParams("%.200s: directory cannot be read", LogName().c_str());
    return false;
  }
  return ReadDirectory(records, count);
}

bool PackArchive::ReadDirectory(const std::vector<uint8_t>& records, uint32_t count) {
  entries.reserve(count);
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    PackEntry entry{};
    if (!TakeText(records, at, entry.fileName) || !TakeText(records, at, entry.directory) ||
        records.size() - at < 16) {
      WriteLogParams("%.200s: directory record %u runs past the directory", LogName().c_str(), i);
      return false;
    }
    entry.packed = ReadU32(&records[at]);
    entry.offset = ReadU32(&records[at + 4]);
    entry.size = ReadU32(&records[at + 8]);
    entry.packedSize = ReadU32(&records[at + 12]);
    at += 16;
    // Held in 64 bits so the sum below cannot wrap: offset 0xFFFFFFF0 plus 0x20 bytes would come
    // out as 16 in 32 bits and pass.
    const uint64_t stored = entry.packed ? entry.packedSize : entry.size;
    if (entry.offset + stored > fileSize) {
      WriteLogParams("%.200s: entry %.100s%.100s lies past the end of the file", LogName().c_str(),
                     entry.directory.c_str(), entry.fileName.c_str());
      return false;
    }
    if (entry.packed && entry.size > entry.packedSize * kMaxDeflateRatio) {
      WriteLogParams("%.200s: entry %.100s%.100s cannot unpack to %u bytes", LogName().c_str(),
                     entry.directory.c_str(), entry.fileName.c_str(), entry.size);
      return false;
    }
    entries.push_back(std::move(entry));
  }
  return true;
}

int PackArchive::FindPackEntry(std::string_view name, int& index) const {
  std::string lower = LowerCp1251(name);
  for (char& c : lower) {
    if (c == '/') c = '\\';
  }
  const size_t slash = lower.rfind('\\');
  // Both parts are views into lower, cut through string_view because std::string::substr would
  // return a temporary that dies at once.
  const std::string_view directory =
      slash == std::string::npos ? std::string_view() : std::string_view(lower).substr(0, slash + 1);
  const std::string_view fileName =
      slash == std::string::npos ? std::string_view(lower) : std::string_view(lower).substr(slash + 1);
  bool nameMatched = false;
  // Runs backwards so that the last full match returns first. index is overwritten at each name
  // match on the way, which leaves the lowest one when no directory fits; with no match at all it
  // is not touched.
  for (int i = EntryCount() - 1; i >= 0; --i) {
    if (entries[i].fileName != fileName) continue;
    index = i;
    nameMatched = true;
    if (entries[i].directory == directory) return i;
  }
  return nameMatched ? -2 : -1;
}

bool PackArchive::LoadPackEntry(int index, std::vector<uint8_t>& data) const {
  // Emptied first, so the early failures below hand back no bytes left from a previous call.
  data.clear();
  if (index < 0 || index >= EntryCount()) {
    WriteLog("number too big !!!");
    return false;
  }
  const PackEntry& entry = entries[index];
  const FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    WriteLogParams("%.200s: cannot be opened again", LogName().c_str());
    return false;
  }
  const uint32_t storedSize = entry.packed ? entry.packedSize : entry.size;
  std::vector<uint8_t> stored(storedSize);
  if (FileLength(file.get()) != fileSize || std::fseek(file.get(), entry.offset, SEEK_SET) != 0 ||
      !ReadExactly(file.get(), stored.data(), stored.size())) {
    WriteLogParams("%.200s: entry %.100s%.100s is cut short (the file changed)", LogName().c_str(),
                   entry.directory.c_str(), entry.fileName.c_str());
    return false;
  }
  if (!entry.packed) {
    data = std::move(stored);
    return true;
  }
  data.resize(static_cast<size_t>(entry.size) + 1);  // one spare byte: a stream longer than stated shows as a buffer error
  uLongf unpackedSize = static_cast<uLongf>(data.size());
  // Z_OK alone is not enough. For a stated 100 bytes the buffer holds 101: a stream of 101 fills
  // it and returns Z_OK, and one of 90 does too, so the length is compared as well.
  const int result = uncompress(data.data(), &unpackedSize, stored.data(), stored.size());
  if (result == Z_MEM_ERROR) {
    WriteLog("not enough memory");
  } else if (result == Z_DATA_ERROR) {
    WriteLog("input data was corrupted");
  } else if (result != Z_OK || unpackedSize != entry.size) {
    WriteLogParams("%.200s: entry %.100s%.100s does not unpack to its %u bytes", LogName().c_str(),
                   entry.directory.c_str(), entry.fileName.c_str(), entry.size);
  } else {
    data.resize(entry.size);
    return true;
  }
  data.clear();
  return false;
}

std::string PackArchive::LogName() const { return Utf8ToCp1251(path); }

const std::string& PackArchive::EntryFileName(int index) const {
  return index >= 0 && index < EntryCount() ? entries[index].fileName : kEmpty;
}

const std::string& PackArchive::EntryDirectory(int index) const {
  return index >= 0 && index < EntryCount() ? entries[index].directory : kEmpty;
}

// 0 stands for a bad index and also for an empty entry.
uint32_t PackArchive::EntrySize(int index) const {
  return index >= 0 && index < EntryCount() ? entries[index].size : 0;
}

}  // namespace core
