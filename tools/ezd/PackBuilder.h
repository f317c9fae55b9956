// Writing .ezd pack archives (the format is described in core/PackArchive.h, which
// reads them). Used by the ezd tool and by tests that need archives of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ezd {

struct PackSource {
  std::string path;           // "textures\wall.dds" or "textures/wall.dds"; kept as written
  std::vector<uint8_t> data;
  bool isCompressed;          // a zlib stream (compress) rather than the bytes as they are
};

// The bytes of an archive holding the sources in order. The directory part of each path
// (up to its last slash) becomes the record's directory, with a trailing backslash.
std::vector<uint8_t> BuildPack(const std::vector<PackSource>& sources);

// Offsets of the fields of the directory record of entry `index` in an archive made by
// BuildPack, so tests can damage them on purpose.
struct PackRecordOffsets {
  size_t packed, offset, size, packedSize;
};
PackRecordOffsets FindRecordOffsets(const std::vector<uint8_t>& archive, int index);

}  // namespace ezd
