// The GL resource helpers of the render device: the one texture upload, the blend modes
// of shader passes and the buffer-object calls. They keep no state beyond the texture
// memory statistic.
//
// The upload maps the formats Mesa lacks to ones it has, so every caller can keep the
// formats the game's files and shaders were written for:
//   palette indices (GL_COLOR_INDEX8_EXT)   each looked up in the palette: RGBA8;
//   NV signed RGB(A) (GL_SIGNED_RGB8_NV)    GL_RGB8_SNORM / GL_RGBA8_SNORM over the same
//                                           GL_BYTE data;
//   DSDT offset maps (GL_DSDT_NV)           GL_RG8_SNORM, two signed bytes a texel.
#include <cstring>
#include <vector>

#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "render/GlExtensions.h"
#include "render/GlTable.h"
#include "render/VariableValue.h"
#include "render/RenderDevice.h"

namespace render {
namespace {

struct GlFormat {
  GLint internalFormat;
  GLenum format;
  GLenum type;
  int bytesPerTexel;  // 0 for the compressed formats
};

// The formats of an image as the driver is given them, before any conversion.
bool FormatOf(PixelFormat pixelFormat, int renderPath, GlFormat& out) {
  switch (pixelFormat) {
    case PixelFormat::Bgr: out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 3}; return true;
    case PixelFormat::Bgra: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4}; return true;
    case PixelFormat::Rgb: out = {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3}; return true;
    case PixelFormat::Rgba: out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4}; return true;
    case PixelFormat::Alpha: out = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, 1}; return true;
    case PixelFormat::LuminanceAlpha:
      out = {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2};
      return true;
    case PixelFormat::HeightMap:
      // Paths 0, 1, 2 and 5 read offset maps as GL_DSDT_NV: signed, so RG8_SNORM here.
      if (renderPath == 3 || renderPath == 4) {
        out = {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 1};
      } else {
        out = {GL_RG8_SNORM, GL_RG, GL_BYTE, 1};
      }
      return true;
    case PixelFormat::Dxt1: out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 0}; return true;
    case PixelFormat::Dxt3: out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 0}; return true;
    case PixelFormat::Dxt5: out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 0}; return true;
    case PixelFormat::Palette8: out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1}; return true;
  }
  return false;
}

bool IsCompressed(PixelFormat format) {
  return format == PixelFormat::Dxt1 || format == PixelFormat::Dxt3 || format == PixelFormat::Dxt5;
}

GLenum TargetOf(TextureTarget target) {
  switch (target) {
    case TextureTarget::OneD: return GL_TEXTURE_1D;
    case TextureTarget::ThreeD: return GL_TEXTURE_3D;
    case TextureTarget::Cube: return GL_TEXTURE_CUBE_MAP;
    default: return GL_TEXTURE_2D;
  }
}

GLint WrapOf(int32_t code) {
  if (code == kWrapRepeat) return GL_REPEAT;
  if (code == kWrapMirroredRepeat) return GL_MIRRORED_REPEAT;
  return GL_CLAMP_TO_EDGE;
}

// Offsets of an 8-bit height map, two signed bytes a texel: (left - right) / 2 and
// (above - below) / 2, truncated towards zero, neighbours wrapping round the edges.
void ConvertHeightMap(const uint8_t* heights, int width, int height, int depth,
                      std::vector<uint8_t>& out) {
  out.resize(static_cast<size_t>(width) * height * depth * 2);
  for (int z = 0; z < depth; ++z) {
    const uint8_t* h = heights + static_cast<size_t>(width) * height * z;
    uint8_t* offsets = out.data() + static_cast<size_t>(width) * height * z * 2;
    for (int y = 0; y < height; ++y) {
      const int above = (y + height - 1) % height, below = (y + 1) % height;
      for (int x = 0; x < width; ++x) {
        const int left = (x + width - 1) % width, right = (x + 1) % width;
        const int dx = (h[y * width + left] - h[y * width + right]) / 2;
        const int dy = (h[above * width + x] - h[below * width + x]) / 2;
        offsets[(y * width + x) * 2] = static_cast<uint8_t>(static_cast<int8_t>(dx));
        offsets[(y * width + x) * 2 + 1] = static_cast<uint8_t>(static_cast<int8_t>(dy));
      }
    }
  }
}

// Bytes stored as unsigned encodings of signed values: red, green and blue move by 128
// (modulo 256) and are read as GL_BYTE; an alpha byte is kept as it is.
void ConvertSigned(const uint8_t* pixels, size_t texelCount, int channels, std::vector<uint8_t>& out) {
  out.assign(pixels, pixels + texelCount * channels);
  for (size_t i = 0; i < out.size(); ++i) {
    if (channels == 4 && i % 4 == 3) continue;
    out[i] = static_cast<uint8_t>(out[i] + 128);
  }
}

void ConvertPalette(const uint8_t* indices, const uint8_t* palette, size_t texelCount,
                    std::vector<uint8_t>& out) {
  out.resize(texelCount * 4);
  for (size_t i = 0; i < texelCount; ++i) std::memcpy(&out[i * 4], palette + indices[i] * 4, 4);
}

void ClearGlErrors() {
  // A bounded drain: a lost context reports errors for ever.
  for (int i = 0; i < 32 && gl.GetError() != GL_NO_ERROR; ++i) {}
}

}  // namespace

bool RenderDevice::UploadTexture(const TextureImage* image) {
  if (!image) return false;
  textureMemoryBytes += image->mipmaps ? static_cast<int32_t>(image->dataSize * 1.5) : image->dataSize;

  GlFormat format{};
  if (!FormatOf(image->pixelFormat, renderPath, format)) return false;
  if (image->width <= 0 || image->height <= 0 || image->depth <= 0) return false;
  const GLenum target = TargetOf(image->target);
  if (image->target == TextureTarget::Cube && (image->cubeFace < 0 || image->cubeFace > 5)) return false;
  const size_t texelCount = static_cast<size_t>(image->width) * image->height * image->depth;
  const auto* pixels = static_cast<const uint8_t*>(image->pixels);
  // Our readers check their files; this guards against a caller's slip, never data.
  if (pixels && format.bytesPerTexel > 0 &&
      static_cast<int64_t>(image->dataSize) < static_cast<int64_t>(texelCount) * format.bytesPerTexel) {
    return false;
  }
  if (image->pixelFormat == PixelFormat::Palette8 && pixels && !image->palette) return false;

  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.BindTexture(target, image->textureName);
  gl.TexParameterf(target, GL_TEXTURE_LOD_BIAS_EXT, VariableOr(core::cvar::r_lod_bias, 0.0f));
  GLint minFilter = GL_LINEAR;
  float anisotropy = 1.0f;
  if (image->mipmaps || image->level > 0) {
    if (image->quality == 0) {
      minFilter = GL_LINEAR_MIPMAP_NEAREST;
    } else {
      const bool isTrilinear = VariableOr(core::cvar::r_trilinear, 1.0f) != 0.0f;
      minFilter = isTrilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
      if (anisotropyLevel >= 2) anisotropy = static_cast<float>(anisotropyLevel);
    }
  }
  gl.TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
  gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
  gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.TexParameteri(target, GL_TEXTURE_WRAP_S, WrapOf(image->wrapS));
  gl.TexParameteri(target, GL_TEXTURE_WRAP_T, WrapOf(image->wrapT));
  if (image->target == TextureTarget::ThreeD || image->target == TextureTarget::Cube) {
    gl.TexParameteri(target, GL_TEXTURE_WRAP_R, WrapOf(image->wrapS));
  }
  const bool hasGenerateMipmap = glExtensions.Has(GlExtension::SgisGenerateMipmap);
  if (hasGenerateMipmap) gl.TexParameteri(target, GL_GENERATE_MIPMAP_SGIS, image->mipmaps ? GL_TRUE : GL_FALSE);

  std::vector<uint8_t> converted;
  const void* data = image->pixels;
  const int code = static_cast<int>(image->pixelFormat);
  if (image->pixelFormat == PixelFormat::HeightMap) {
    if (pixels) ConvertHeightMap(pixels, image->width, image->height, image->depth, converted);
  } else if (image->isSigned && code <= static_cast<int>(PixelFormat::Rgba)) {
    // Only the four colour codes have a signed form; the others upload as they are.
    const int channels = format.bytesPerTexel;  // 3 or 4
    if (pixels) ConvertSigned(pixels, texelCount, channels, converted);
    format = channels == 4 ? GlFormat{GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, 4}
                           : GlFormat{GL_RGB8_SNORM, GL_RGB, GL_BYTE, 3};
  } else if (image->pixelFormat == PixelFormat::Palette8) {
    if (pixels) ConvertPalette(pixels, static_cast<const uint8_t*>(image->palette), texelCount, converted);
  }
  if (!converted.empty()) data = converted.data();

  const GLenum uploadTarget =
      image->target == TextureTarget::Cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + image->cubeFace : target;
  const bool has3D = glExtensions.Has(GlExtension::ExtTexture3D) && gl.TexImage3DEXT;
  ClearGlErrors();
  if (IsCompressed(image->pixelFormat)) {
    if (!glExtensions.Has(GlExtension::ArbTextureCompression) || !gl.CompressedTexImage2DARB) return false;
    const auto internal = static_cast<GLenum>(format.internalFormat);
    switch (image->target) {
      case TextureTarget::OneD:
        gl.CompressedTexImage1DARB(uploadTarget, image->level, internal, image->width, 0,
                                   image->dataSize, data);
        break;
      case TextureTarget::ThreeD:
        if (!has3D) return false;
        gl.CompressedTexImage3DARB(uploadTarget, image->level, internal, image->width, image->height,
                                   image->depth, 0, image->dataSize, data);
        break;
      default:
        gl.CompressedTexImage2DARB(uploadTarget, image->level, internal, image->width, image->height,
                                   0, image->dataSize, data);
        break;
    }
  } else if (image->mipmaps && !hasGenerateMipmap && data) {
    // GLU builds the chain from the image; an image of undefined content gets level 0.
    GLint result = 0;
    if (image->target == TextureTarget::OneD) {
      result = glu.Build1DMipmaps(GL_TEXTURE_1D, format.internalFormat, image->width, format.format,
                                  format.type, data);
    } else if (image->target == TextureTarget::TwoD) {
      result = glu.Build2DMipmaps(GL_TEXTURE_2D, format.internalFormat, image->width, image->height,
                                  format.format, format.type, data);
    } else {
      return false;  // GLU builds no chains for cube faces or volumes
    }
    if (result != 0) return false;
  } else {
    switch (image->target) {
      case TextureTarget::OneD:
        gl.TexImage1D(uploadTarget, image->level, format.internalFormat, image->width, 0,
                      format.format, format.type, data);
        break;
      case TextureTarget::ThreeD:
        if (!has3D) return false;
        gl.TexImage3DEXT(uploadTarget, image->level, static_cast<GLenum>(format.internalFormat),
                         image->width, image->height, image->depth, 0, format.format, format.type, data);
        break;
      default:
        gl.TexImage2D(uploadTarget, image->level, format.internalFormat, image->width, image->height,
                      0, format.format, format.type, data);
        break;
    }
  }
  return gl.GetError() == GL_NO_ERROR;
}

void RenderDevice::SetBlendMode(int mode) {
  struct Factors {
    GLenum source;
    GLenum destination;
  };
  static constexpr Factors kModes[] = {
      {GL_ONE, GL_ZERO},  // 0 "none": blending off, factors untouched
      {GL_ONE, GL_ONE},
      {GL_DST_COLOR, GL_ZERO},
      {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {GL_SRC_ALPHA, GL_ONE},
      {GL_ONE_MINUS_DST_COLOR, GL_ONE},
      {GL_DST_ALPHA, GL_ONE},
      {GL_DST_COLOR, GL_ONE},
  };
  if (mode == static_cast<int>(BlendMode::None)) {
    gl.Disable(GL_BLEND);
  } else if (mode > 0 && mode < static_cast<int>(std::size(kModes))) {
    gl.BlendFunc(kModes[mode].source, kModes[mode].destination);
    gl.Enable(GL_BLEND);
  }
}

namespace {

GLenum BufferTarget(int32_t isVertex) {
  return isVertex > 0 ? GL_ARRAY_BUFFER_ARB : GL_ELEMENT_ARRAY_BUFFER_ARB;
}

GLenum BufferUsage(const VertexBuffer& buffer) {
  return buffer.isDynamic ? GL_STREAM_DRAW_ARB : GL_STATIC_DRAW_ARB;
}

}  // namespace

void RenderDevice::CreateBuffer(VertexBuffer& buffer) {
  gl.GenBuffersARB(1, &buffer.name);
  gl.BindBufferARB(BufferTarget(buffer.isVertex), buffer.name);
  gl.BufferDataARB(BufferTarget(buffer.isVertex), buffer.size, nullptr, BufferUsage(buffer));
}

void RenderDevice::DeleteBuffer(VertexBuffer& buffer) {
  if (buffer.name == 0) return;
  gl.DeleteBuffersARB(1, &buffer.name);
  buffer.name = 0;
}

void RenderDevice::BindBuffer(const VertexBuffer& buffer) {
  gl.BindBufferARB(BufferTarget(buffer.isVertex), buffer.name);
}

void RenderDevice::UnbindBuffer(int32_t isVertex) {
  gl.BindBufferARB(isVertex != 0 ? GL_ARRAY_BUFFER_ARB : GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

void* RenderDevice::MapBuffer(const VertexBuffer& buffer) {
  BindBuffer(buffer);
  return gl.MapBufferARB(BufferTarget(buffer.isVertex), GL_WRITE_ONLY_ARB);
}

void RenderDevice::UnmapBuffer(const VertexBuffer& buffer) {
  gl.UnmapBufferARB(BufferTarget(buffer.isVertex));
}

void RenderDevice::UploadBuffer(const VertexBuffer& buffer, const void* data) {
  BindBuffer(buffer);
  gl.BufferDataARB(BufferTarget(buffer.isVertex), buffer.size, data, BufferUsage(buffer));
}

}  // namespace render
