// Reading, sampling and writing the level lightmap (LevelLightmap.h).
//
// Sampling keeps the layout levels were made with: the row runs over v (the world's y)
// with width - 1 steps and the column over u with height - 1 steps, and texel (row,
// column) is number row x height + column. For the square maps levels use this is the
// ordinary row-major image; for others it stays inside the array.
#include "objects/LevelLightmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/CLocale.h"
#include "core/Log.h"
#include "core/ResourceFile.h"
#include "platform/Xml.h"
#include "scene/Link.h"

namespace objects {

namespace {

constexpr size_t kNameLength = 63;
// No image id, no colour map, type 2 (uncompressed true colour), the colour map's
// fields and the origin zero.
constexpr uint8_t kHeader[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};

uint16_t LittleEndian16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

}  // namespace

void LevelLightmap::LoadXml(const platform::XmlNode& element) {
  x = y = w = h = 0.0f;
  (void)scene::ReadFloatAttribute(element, "x", x);
  (void)scene::ReadFloatAttribute(element, "y", y);
  (void)scene::ReadFloatAttribute(element, "w", w);
  (void)scene::ReadFloatAttribute(element, "h", h);
  if (const char* text = element.Attribute("lightmap")) {
    name = std::string(text).substr(0, kNameLength);
    (void)Load(name);
  }
}

bool LevelLightmap::Load(const std::string& imageName) {
  core::ResourceFile file;
  file.Open(imageName + ".tga");
  if (file.GetSize() == 0) {
    WriteLogParams("Level lightmap %s not found", imageName.c_str());
    return false;
  }
  return ReadImage([&](void* buffer, size_t n) { return file.Read(buffer, n); }, imageName);
}

bool LevelLightmap::ReadImage(const ByteSource& read, const std::string& imageName) {
  uint8_t header[12];
  if (read(header, sizeof header) != sizeof header || std::memcmp(header, kHeader, sizeof header) != 0) {
    WriteLogParams("Level lightmap %s has invalid header", imageName.c_str());
    return false;
  }
  uint8_t format[6];
  const bool hasFormat = read(format, sizeof format) == sizeof format;
  const int newWidth = hasFormat ? LittleEndian16(format) : 0;
  const int newHeight = hasFormat ? LittleEndian16(format + 2) : 0;
  const int bytesPerPixel = hasFormat ? format[4] / 8 : 0;
  if ((bytesPerPixel != 3 && bytesPerPixel != 4) || newWidth > kMaxLightmapSide || newHeight > kMaxLightmapSide) {
    WriteLogParams("Level lightmap %s has invalid format", imageName.c_str());
    return false;
  }
  const size_t pixelCount = static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight);
  const size_t pixelBytes = pixelCount * static_cast<size_t>(bytesPerPixel);
  // Read in pieces, so a short file whose header asks for a large image is refused
  // without the whole image's memory being taken first.
  constexpr size_t kPiece = size_t(1) << 20;
  std::vector<uint8_t> pixels;
  while (pixels.size() < pixelBytes) {
    const size_t done = pixels.size();
    const size_t piece = std::min(kPiece, pixelBytes - done);
    pixels.resize(done + piece);
    if (read(pixels.data() + done, piece) != piece) {
      WriteLogParams("Level lightmap %s is cut short: %zu bytes of pixels expected", imageName.c_str(), pixelBytes);
      return false;
    }
  }
  std::vector<uint8_t> newTexels(pixelCount * 3);
  for (size_t k = 0; k < pixelCount; ++k) {
    const uint8_t* pixel = &pixels[k * static_cast<size_t>(bytesPerPixel)];
    newTexels[3 * k] = pixel[2];
    newTexels[3 * k + 1] = pixel[1];
    newTexels[3 * k + 2] = pixel[0];
  }
  texels = std::move(newTexels);
  width = newWidth;
  height = newHeight;
  return true;
}

core::vec3_t LevelLightmap::Sample(const core::vec3_t& point) const {
  if (texels.empty() || w == 0.0f || h == 0.0f) return core::vec3_t(1.0f, 1.0f, 1.0f);
  // fmax before fmin: a position or rectangle that gives no number (not finite) lands
  // on the first texel instead of an index nobody can know.
  const float u = std::fmin(std::fmax((point.x - x) / w, 0.0f), 1.0f);
  const float v = std::fmin(std::fmax((point.y - y) / h, 0.0f), 1.0f);
  const float fr = v * float(width - 1);
  const float fc = u * float(height - 1);
  const int r = static_cast<int>(fr);
  const int c = static_cast<int>(fc);
  const float dr = fr - float(r);
  const float dc = fc - float(c);
  const auto texel = [&](int row, int column) { return Texel(row * height + column); };
  if (dr == 0.0f && dc == 0.0f) return texel(r, c);
  // The neighbours, held to the image (a row runs to width - 1, a column to height - 1).
  const int r2 = std::clamp(dr > 0.0f ? r + 1 : r - 1, 0, width - 1);
  const int c2 = std::clamp(dc > 0.0f ? c + 1 : c - 1, 0, height - 1);
  const core::vec3_t t00 = texel(r, c);
  const core::vec3_t t01 = texel(r, c2);
  const core::vec3_t t10 = texel(r2, c);
  const core::vec3_t t11 = texel(r2, c2);
  const float k00 = (1.0f - dr) * (1.0f - dc);
  const float k01 = (1.0f - dr) * dc;
  const float k10 = dr * (1.0f - dc);
  const float k11 = dr * dc;
  return core::vec3_t(k00 * t00.x + k01 * t01.x + k10 * t10.x + k11 * t11.x,
                      k00 * t00.y + k01 * t01.y + k10 * t10.y + k11 * t11.y,
                      k00 * t00.z + k01 * t01.z + k10 * t10.z + k11 * t11.z);
}

std::string LevelLightmap::SaveXML() const {
  if (name.empty()) return {};
  std::string text;
  core::AppendFormatC(text, "<lightmap x=\"%.1f\" y=\"%.1f\" w=\"%.1f\" h=\"%.1f\" lightmap=\"", x, y, w, h);
  return text + platform::EscapeXml(name) + "\"/>";
}

void LevelLightmap::Free() {
  texels.clear();
  texels.shrink_to_fit();
  width = 0;
  height = 0;
  name.clear();
}

}  // namespace objects
