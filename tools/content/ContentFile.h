// Bytes of the files the content generators write, and the one way they reach the disk.
// Every file format of the game is little-endian; ByteWriter only appends, so a writer
// lays a file out in the order its reader takes it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace content {

class ByteWriter {
 public:
  void U8(uint8_t value) { bytes.push_back(value); }
  void U16(uint16_t value);
  void U32(uint32_t value);
  void F32(float value);
  void Bytes(const void* data, size_t size);
  // `text` in a field of `size` bytes, the rest zero; text that does not leave room for
  // the terminating zero is an error of the caller (asserted).
  void FixedText(std::string_view text, size_t size);
  // Overwrites a u32 written before (a count known only at the end).
  void PatchU32(size_t offset, uint32_t value);

  size_t Size() const { return bytes.size(); }
  std::vector<uint8_t> bytes;
};

// Writes `bytes` to `path` (creating its folders) unless the file already holds exactly
// these bytes, so a second build with nothing changed leaves every file and its time alone.
// Returns false, with a line on stderr, when the file cannot be written.
[[nodiscard]] bool WriteIfChanged(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
[[nodiscard]] bool WriteIfChanged(const std::filesystem::path& path, std::string_view text);

}  // namespace content
