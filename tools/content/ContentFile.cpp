// Little-endian byte writing and change-only file writing for the content generators.
#include "tools/content/ContentFile.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace content {

void ByteWriter::U16(uint16_t value) {
  U8(static_cast<uint8_t>(value));
  U8(static_cast<uint8_t>(value >> 8));
}

void ByteWriter::U32(uint32_t value) {
  // Shifting fixes the order whatever the host's own is: 0x12345678 goes out as 78 56 34 12.
  for (int shift = 0; shift < 32; shift += 8) U8(static_cast<uint8_t>(value >> shift));
}

void ByteWriter::F32(float value) {
  uint32_t bits;
  // Copies the bit pattern rather than converting the number: 1.0f becomes 0x3f800000.
  std::memcpy(&bits, &value, sizeof bits);
  U32(bits);
}

void ByteWriter::Bytes(const void* data, size_t size) {
  const auto* first = static_cast<const uint8_t*>(data);
  // The source must not lie inside this writer's own buffer, which may move as it grows.
  bytes.insert(bytes.end(), first, first + size);
}

void ByteWriter::FixedText(std::string_view text, size_t size) {
  // Strictly shorter, so at least one zero always ends the text within its field.
  assert(text.size() < size);
  const size_t start = bytes.size();
  bytes.resize(start + size, 0);
  std::memcpy(bytes.data() + start, text.data(), text.size());
}

// Overwrites four bytes already written, for a value known only after what follows it; the length
// stays the same.
void ByteWriter::PatchU32(size_t offset, uint32_t value) {
  assert(offset + 4 <= bytes.size());
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// True means the file now holds these bytes, whether or not it was written. An unchanged file is
// left untouched and keeps its modification time.
bool WriteIfChanged(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      const std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (old == bytes) return true;
    }
  }
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  // A build stopped half way must not leave a half file that looks current: write aside
  // and rename, as the game does with its own files.
  std::filesystem::path temporary = path;
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Pushes buffered bytes out first, so that a failed write shows in the check before the
    // rename.
    out.flush();
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", temporary.c_str());
      return false;
    }
  }
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.message().c_str());
    return false;
  }
  return true;
}

bool WriteIfChanged(const std::filesystem::path& path, std::string_view text) {
  return WriteIfChanged(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace content
