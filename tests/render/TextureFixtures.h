// Texture files made by hand for the tests and fuzz seeds: DDS and TGA headers written
// field by field, little-endian, with the pixel bytes after them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace texfix {

using Bytes = std::vector<uint8_t>;

inline void PutU32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

enum class DdsKind { Dxt1, Dxt3, Dxt5, Bgra32, Bgr24, Palette8 };

struct DdsLayout {
  DdsKind kind = DdsKind::Bgr24;
  uint32_t width = 4;
  uint32_t height = 4;
  uint32_t mipCount = 0;  // 0: no mipmap-count flag
  bool isCube = false;
  bool hasAlphaFlag = false;     // DXT1 with the alpha-pixels flag
  int64_t linearSizeDelta = 0;   // compressed: the header's size minus the true one
  int64_t truncateBy = 0;        // bytes cut from the end
};

inline uint32_t LevelBytes(const DdsLayout& layout, uint32_t w, uint32_t h) {
  switch (layout.kind) {
    case DdsKind::Dxt1: return (w < 4 ? 4 : w) / 4 * ((h < 4 ? 4 : h) / 4) * 8;
    case DdsKind::Dxt3:
    case DdsKind::Dxt5: return (w < 4 ? 4 : w) / 4 * ((h < 4 ? 4 : h) / 4) * 16;
    case DdsKind::Bgra32: return w * h * 4;
    case DdsKind::Bgr24: return w * h * 3;
    case DdsKind::Palette8: return w * h;
  }
  return 0;
}

// Level l of face f is filled with the byte 16 * f + l + 1 (a palette maps index i to
// the colour (i, 255 - i, i / 2, 255)).
inline Bytes MakeDds(const DdsLayout& layout) {
  Bytes bytes(128, 0);
  std::memcpy(bytes.data(), "DDS ", 4);
  PutU32(bytes, 4, 124);
  uint32_t flags = 0x1007;
  if (layout.mipCount) flags |= 0x20000;
  const bool isCompressed = layout.kind == DdsKind::Dxt1 || layout.kind == DdsKind::Dxt3 || layout.kind == DdsKind::Dxt5;
  flags |= isCompressed ? 0x80000 : 0x8;
  PutU32(bytes, 8, flags);
  PutU32(bytes, 12, layout.height);
  PutU32(bytes, 16, layout.width);
  const uint32_t pitch = isCompressed ? static_cast<uint32_t>(LevelBytes(layout, layout.width, layout.height) + layout.linearSizeDelta)
                                      : LevelBytes(layout, layout.width, 1);
  PutU32(bytes, 20, pitch);
  PutU32(bytes, 28, layout.mipCount);
  PutU32(bytes, 76, 32);
  const char* fourCc = layout.kind == DdsKind::Dxt1 ? "DXT1" : layout.kind == DdsKind::Dxt3 ? "DXT3" : "DXT5";
  switch (layout.kind) {
    case DdsKind::Dxt1:
    case DdsKind::Dxt3:
    case DdsKind::Dxt5:
      PutU32(bytes, 80, 0x4 | (layout.hasAlphaFlag ? 0x1 : 0));
      std::memcpy(&bytes[84], fourCc, 4);
      break;
    case DdsKind::Bgra32:
    case DdsKind::Bgr24:
      PutU32(bytes, 80, layout.kind == DdsKind::Bgra32 ? 0x41 : 0x40);
      PutU32(bytes, 88, layout.kind == DdsKind::Bgra32 ? 32 : 24);
      PutU32(bytes, 92, 0xff0000);
      PutU32(bytes, 96, 0xff00);
      PutU32(bytes, 100, 0xff);
      PutU32(bytes, 104, layout.kind == DdsKind::Bgra32 ? 0xff000000 : 0);
      break;
    case DdsKind::Palette8:
      PutU32(bytes, 80, 0x20);
      PutU32(bytes, 88, 8);
      break;
  }
  PutU32(bytes, 108, 0x1000);
  if (layout.isCube) PutU32(bytes, 112, 0x200 | 0xFC00);
  if (layout.kind == DdsKind::Palette8) {
    for (int i = 0; i < 256; ++i) {
      const uint8_t entry[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2), 255};
      bytes.insert(bytes.end(), entry, entry + 4);
    }
  }
  const int faces = layout.isCube ? 6 : 1;
  const uint32_t levels = layout.mipCount ? layout.mipCount : 1;
  for (int face = 0; face < faces; ++face) {
    uint32_t w = layout.width, h = layout.height;
    for (uint32_t level = 0; level < levels; ++level) {
      bytes.insert(bytes.end(), LevelBytes(layout, w, h), static_cast<uint8_t>(16 * face + level + 1));
      w = (w + 1) / 2;
      h = (h + 1) / 2;
    }
  }
  bytes.resize(bytes.size() - static_cast<size_t>(layout.truncateBy));
  return bytes;
}

struct TgaLayout {
  uint8_t idLength = 0;
  uint8_t colourMapType = 0;
  uint8_t type = 2;
  uint16_t width = 2;
  uint16_t height = 2;
  uint8_t bits = 24;
  uint16_t originX = 0;
  int64_t truncateBy = 0;
};

// Pixel bytes count up from 1.
inline Bytes MakeTga(const TgaLayout& layout) {
  Bytes bytes(18, 0);
  bytes[0] = layout.idLength;
  bytes[1] = layout.colourMapType;
  bytes[2] = layout.type;
  bytes[8] = static_cast<uint8_t>(layout.originX);
  bytes[9] = static_cast<uint8_t>(layout.originX >> 8);
  bytes[12] = static_cast<uint8_t>(layout.width);
  bytes[13] = static_cast<uint8_t>(layout.width >> 8);
  bytes[14] = static_cast<uint8_t>(layout.height);
  bytes[15] = static_cast<uint8_t>(layout.height >> 8);
  bytes[16] = layout.bits;
  const size_t size = static_cast<size_t>(layout.width) * layout.height * (layout.bits / 8);
  for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(i + 1));
  bytes.resize(bytes.size() - static_cast<size_t>(layout.truncateBy));
  return bytes;
}

// A spot light's picture: a white disc filling a black square of side x side, 32-bit.
// Loaded with the cube flag it becomes face +y of a cube map, the other faces black.
inline Bytes SpotDiscTga(uint16_t side) {
  Bytes bytes = MakeTga({.width = side, .height = side, .bits = 32});
  const float half = float(side) * 0.5f;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const float dx = (float(x) + 0.5f) / half - 1.0f;
      const float dy = (float(y) + 0.5f) / half - 1.0f;
      const uint8_t value = dx * dx + dy * dy < 1.0f ? 255 : 0;
      std::fill_n(bytes.begin() + 18 + 4 * (side * y + x), 4, value);
    }
  }
  return bytes;
}

}  // namespace texfix
