// The level lightmap: one image laid over a rectangle of the world's x-y plane, from
// which the renderer takes a colour at the position of each object it draws. One
// engine-wide record, made by main; the scene reads it from the "lightmap" child of
// its "lighting" element, writes it back there and frees it when it is cleared.
//
// The image is "<name>.tga" through the resource search list: an uncompressed
// true-colour TGA (no image id, no colour map) of 24 or 32 bits, at most 8192 pixels a
// side. Pixels are taken in file order, blue, green, red; the origin bit is not read.
//
// What this leaves to others: when the colour is asked for (the renderer's ambient
// step) and what it multiplies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Vector.h"

namespace platform {
class XmlNode;
}

namespace objects {

constexpr int kMaxLightmapSide = 8192;  // pixels; larger headers are refused

class LevelLightmap {
 public:
  // The rectangle from x, y, w, h (each 0 when absent); with a "lightmap" attribute its
  // first 63 characters become the name and the image is loaded.
  void LoadXml(const platform::XmlNode& element);
  // Reads "<name>.tga". Sizes and texels change together, only once the whole pixel
  // block has been read: a refused file (one log line) keeps the earlier map.
  [[nodiscard]] bool Load(const std::string& imageName);
  // Load's reading of the image from its bytes: read copies up to n bytes and returns
  // how many it copied. imageName only names the map in the log lines.
  using ByteSource = std::function<size_t(void* buffer, size_t n)>;
  [[nodiscard]] bool ReadImage(const ByteSource& read, const std::string& imageName);
  // The bilinear colour at point's x and y, clamped to the rectangle's edges; white
  // without texels or with an empty rectangle. Per drawn object; no allocation.
  core::vec3_t Sample(const core::vec3_t& point) const;
  // "<lightmap x=.. y=.. w=.. h=.. lightmap=../>" with "%.1f" numbers and no line end;
  // empty without a name.
  std::string SaveXML() const;
  // Drops the texels and the name.
  void Free();

  bool HasTexels() const { return !texels.empty(); }
  int Width() const { return width; }
  int Height() const { return height; }
  const std::string& Name() const { return name; }
  // Texel k (0 .. width x height - 1), file order.
  core::vec3_t Texel(int k) const {
    return core::vec3_t(float(texels[3 * k]) * kByteToUnit, float(texels[3 * k + 1]) * kByteToUnit,
                        float(texels[3 * k + 2]) * kByteToUnit);
  }

  // The world rectangle the image covers.
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;

 private:
  static constexpr float kByteToUnit = 0.003921569f;  // 1 / 255
  std::vector<uint8_t> texels;  // r, g, b bytes per texel; empty: no map
  int width = 0;              // from the header, 0 .. kMaxLightmapSide
  int height = 0;
  std::string name;           // without ".tga"; <= 63 characters, empty: none
};

}  // namespace objects
