// The description of one image on its way to GL: what the texture readers, the texture
// manager and the system textures hand to RenderDevice::UploadTexture. It owns nothing;
// the pixels and the palette belong to whoever filled it and must live through the
// upload.
#pragma once

#include <cstdint>

namespace render {

// The pixel codes of a texture image, with the GL formats they stand for. Mesa lacks
// the palette, the NV signed and the DSDT formats; the upload maps them (GlResources.cpp).
enum class PixelFormat : int32_t {
  Bgr = 0,             // GL_RGB8 from GL_BGR
  Bgra = 1,            // GL_RGBA8 from GL_BGRA
  Rgb = 2,             // GL_RGB8 from GL_RGB
  Rgba = 3,            // GL_RGBA8 from GL_RGBA
  Alpha = 4,           // GL_ALPHA8
  LuminanceAlpha = 5,  // GL_LUMINANCE8_ALPHA8
  HeightMap = 10,      // 8-bit heights, uploaded as a two-channel offset map
  Dxt1 = 16,
  Dxt3 = 17,
  Dxt5 = 18,
  Palette8 = 32,       // indices into 256 four-byte entries R, G, B, A
};

enum class TextureTarget : int32_t { OneD = 0, TwoD = 1, ThreeD = 2, Cube = 3 };

// Wrap codes: 0 repeat, 1 and 2 clamp to edge, 3 mirrored repeat.
constexpr int32_t kWrapRepeat = 0;
constexpr int32_t kWrapClamp = 1;
constexpr int32_t kWrapMirroredRepeat = 3;

struct TextureImage {
  bool mipmaps = false;    // build or generate the whole chain
  int32_t wrapS = kWrapRepeat;
  int32_t wrapT = kWrapRepeat;
  TextureTarget target = TextureTarget::TwoD;
  int32_t cubeFace = 0;    // 0..5 = +X, -X, +Y, -Y, +Z, -Z; cube maps only
  uint32_t textureName = 0;  // the GL texture to fill
  int32_t level = 0;
  int32_t width = 0;       // texels
  int32_t height = 0;
  int32_t depth = 1;
  PixelFormat pixelFormat = PixelFormat::Rgb;
  int32_t isSigned = 0;    // 1: the bytes are unsigned encodings of signed values
  int32_t quality = 0;     // 0: mipmaps nearest-mipmap, no anisotropy
  int32_t dataSize = 0;    // bytes at pixels (the compressed size for DXT)
  const void* pixels = nullptr;
  const void* palette = nullptr;  // Palette8 only: 256 entries of 4 bytes
};

}  // namespace render
