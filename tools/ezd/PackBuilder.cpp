/*
 * Lays out an archive in memory: a 16-byte header, one directory record per source, then the
 * stored data of the sources in the same order. BuildPack makes the records first with a zero
 * offset, and fills in each offset once the data's position is known. FindRecordOffsets walks the
 * finished records again, so it depends on the record layout BuildPack writes.
 */
#include "tools/ezd/PackBuilder.h"

#include <zlib.h>

#include <cstring>

namespace ezd {
namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

// compressBound gives the largest size a stream can need, so the buffer holds any result;
// compress2 then lowers packedSize to the real length and the resize cuts off the rest.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
  uLongf packedSize = compressBound(data.size());
  std::vector<uint8_t> packed(packedSize);
  compress2(packed.data(), &packedSize, data.data(), data.size(), Z_BEST_COMPRESSION);
  packed.resize(packedSize);
  return packed;
}

}  // namespace

std::vector<uint8_t> BuildPack(const std::vector<PackSource>& sources) {
  std::vector<uint8_t> records;
  std::vector<std::vector<uint8_t>> stored;
  std::vector<size_t> offsetFields;
  for (const PackSource& source : sources) {
    std::string path = source.path;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    const size_t slash = path.rfind('\\');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    PutText(records, slash == std::string::npos ? path : path.substr(slash + 1));
    PutText(records, directory);
    stored.push_back(source.isCompressed ? Compress(source.data) : source.data);
    PutU32(records, source.isCompressed ? 1 : 0);
    // Counted from the start of the records, so recordsAt has to be added when the offset is set
    // in the archive.
    offsetFields.push_back(records.size());
    PutU32(records, 0);  // offset, set below
    PutU32(records, static_cast<uint32_t>(source.data.size()));
    PutU32(records, source.isCompressed ? static_cast<uint32_t>(stored.back().size()) : 0);
  }
  std::vector<uint8_t> archive = {0x65, 0x7A, 0x64, 0xFF};
  PutU32(archive, static_cast<uint32_t>(sources.size()));
  PutU32(archive, static_cast<uint32_t>(12 + records.size()));
  PutU32(archive, 0);  // file size, set below
  const size_t recordsAt = archive.size();
  archive.insert(archive.end(), records.begin(), records.end());
  for (size_t i = 0; i < stored.size(); ++i) {
    SetU32(archive, recordsAt + offsetFields[i], static_cast<uint32_t>(archive.size()));
    archive.insert(archive.end(), stored[i].begin(), stored[i].end());
  }
  SetU32(archive, 12, static_cast<uint32_t>(archive.size()));
  return archive;
}

// Texts vary in length, so records must be walked from the first; index must name an existing
// entry. After "b.dds" and "a\" the fields start at 16 + 6 + 3 = 25.
PackRecordOffsets FindRecordOffsets(const std::vector<uint8_t>& archive, int index) {
  size_t at = 16;
  for (int i = 0;; ++i) {
    at += std::strlen(reinterpret_cast<const char*>(&archive[at])) + 1;  // file name
    at += std::strlen(reinterpret_cast<const char*>(&archive[at])) + 1;  // directory
    if (i == index) return {at, at + 4, at + 8, at + 12};
    at += 16;
  }
}

}  // namespace ezd
