#include "render/NvOverlay.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/Log.h"
#include "render/GlExtensions.h"
#include "render/GlTable.h"
#include "render/NvFragmentEmulation.h"

namespace render {
namespace {

// The driver's own functions behind the catches; null while no catch is in place.
struct Driver {
  decltype(GlTable::TexParameteri) texParameteri = nullptr;
  decltype(GlTable::TexParameterf) texParameterf = nullptr;
  decltype(GlTable::TexImage2D) texImage2D = nullptr;
};
Driver driver;

// One mip level of one face, read back as unsigned bytes and turned into signed ones.
struct LevelImage {
  GLenum face = 0;
  GLint level = 0;
  GLint width = 0;
  GLint height = 0;
  bool hasAlpha = false;
  std::vector<uint8_t> texels;
};

constexpr int kMaxLevels = 16;  // a 32768-texel side; no texture of ours comes near

bool IsSigned(GLint internalFormat) {
  return internalFormat == GL_RGB8_SNORM || internalFormat == GL_RGBA8_SNORM;
}

std::vector<GLenum> FacesOf(GLenum target) {
  if (target == GL_TEXTURE_CUBE_MAP) {
    std::vector<GLenum> faces;
    for (GLenum face = 0; face < 6; ++face) faces.push_back(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
    return faces;
  }
  if (target == GL_TEXTURE_2D || target == GL_TEXTURE_RECTANGLE_ARB) return {target};
  return {};
}

// Every level is read before any is written: a new level 0 makes the driver build the
// mipmaps again when automatic generation is on, and those must not be read as input.
std::vector<LevelImage> ReadLevels(GLenum target) {
  std::vector<LevelImage> images;
  for (const GLenum face : FacesOf(target)) {
    for (GLint level = 0; level < kMaxLevels; ++level) {
      LevelImage image;
      image.face = face;
      image.level = level;
      gl.GetTexLevelParameteriv(face, level, GL_TEXTURE_WIDTH, &image.width);
      gl.GetTexLevelParameteriv(face, level, GL_TEXTURE_HEIGHT, &image.height);
      if (image.width <= 0 || image.height <= 0) break;
      GLint internalFormat = 0, alphaBits = 0;
      gl.GetTexLevelParameteriv(face, level, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
      if (IsSigned(internalFormat)) break;  // expanded already
      gl.GetTexLevelParameteriv(face, level, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
      image.hasAlpha = alphaBits > 0;
      const size_t channels = image.hasAlpha ? 4 : 3;
      image.texels.resize(static_cast<size_t>(image.width) * image.height * channels);
      gl.GetTexImage(face, level, image.hasAlpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE,
                     image.texels.data());
      for (uint8_t& texel : image.texels) texel = static_cast<uint8_t>(ExpandNormalByte(texel));
      images.push_back(std::move(image));
    }
  }
  return images;
}

// The texture bound to target is uploaded again as signed bytes.
void ExpandNormalTexture(GLenum target) {
  if (FacesOf(target).empty()) {
    WriteLogParams("Expand-normal remap on texture target 0x%X is not supported; left as it is.",
                   target);
    return;
  }
  GLint packAlignment = 4, unpackAlignment = 4;
  gl.GetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
  gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (const LevelImage& image : ReadLevels(target)) {
    driver.texImage2D(image.face, image.level, image.hasAlpha ? GL_RGBA8_SNORM : GL_RGB8_SNORM,
                      image.width, image.height, 0, image.hasAlpha ? GL_RGBA : GL_RGB, GL_BYTE,
                      image.texels.data());
  }
  gl.PixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
}

// The remap mode is swallowed whatever its value: the driver knows no such parameter.
void CatchTexParameteri(GLenum target, GLenum name, GLint value) {
  if (name != GL_TEXTURE_UNSIGNED_REMAP_MODE_NV) return driver.texParameteri(target, name, value);
  if (value == GL_EXPAND_NORMAL_NV) ExpandNormalTexture(target);
}

void CatchTexParameterf(GLenum target, GLenum name, GLfloat value) {
  if (name != GL_TEXTURE_UNSIGNED_REMAP_MODE_NV) return driver.texParameterf(target, name, value);
  if (value == static_cast<GLfloat>(GL_EXPAND_NORMAL_NV)) ExpandNormalTexture(target);
}

// Offset maps hold two signed bytes a texel whatever type they are declared with.
void CatchTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                     GLsizei height, GLint border, GLenum format, GLenum type,
                     const void* pixels) {
  const bool isOffsetMap = (internalFormat == GL_DSDT_NV || internalFormat == GL_DSDT8_NV) &&
                           format == GL_DSDT_NV;
  if (!isOffsetMap) {
    return driver.texImage2D(target, level, internalFormat, width, height, border, format, type,
                             pixels);
  }
  driver.texImage2D(target, level, GL_RG8_SNORM, width, height, border, GL_RG, GL_BYTE, pixels);
}


// The names a path asks for that the overlay can supply, in the order they are listed.
std::vector<const char*> WantedNames(int path) {
  std::vector<const char*> wanted;
  if (path == 1 || path == 2 || path == 5) {
    wanted = {"GL_NV_fragment_program_option", "GL_NV_texture_expand_normal"};
  }
  if (path == 5) wanted.push_back("GL_NV_fragment_program2");
  if (path == 0 || path == 2) {
    // Path 2 has path 1's checks and a texture-shader fragment stage.
    for (const char* name : {"GL_NV_register_combiners", "GL_NV_register_combiners2", "GL_NV_texture_shader",
                             "GL_NV_texture_shader2", "GL_NV_texture_shader3"}) {
      wanted.push_back(name);
    }
  }
  return wanted;
}

}  // namespace

int8_t ExpandNormalByte(uint8_t c) {
  return static_cast<int8_t>(std::lround((c / 255.0 * 2.0 - 1.0) * 127.0));
}

void ApplyNvOverlay(int requestedPath) {
  const std::vector<const char*> wanted = WantedNames(requestedPath);
  if (wanted.empty()) return;
  std::string missing;
  for (const char* name : wanted) {
    if (!isExtensionSupported(name, false)) missing += (missing.empty() ? "" : " ") + std::string(name);
  }
  if (missing.empty()) return;

  std::string lacking;
  for (const char* name : {"GL_ARB_fragment_program", "GL_EXT_texture_snorm", "GL_ARB_texture_rg"}) {
    if (!isExtensionSupported(name, false)) lacking += (lacking.empty() ? "" : " ") + std::string(name);
  }
  if (!lacking.empty()) {
    WriteLogParams("Render path %d asked for; the driver lacks %s to stand in for %s.",
                   requestedPath, lacking.c_str(), missing.c_str());
    return;
  }
  const bool isExpandNormalSupplied = !isExtensionSupported("GL_NV_texture_expand_normal", false);
  const bool isOffsetMapSupplied = !isExtensionSupported("GL_NV_texture_shader", false);
  const bool isCombinerSupplied = missing.find("GL_NV_register_combiners") != std::string::npos;
  glExtensions.overlayString = missing;
  WriteLogParams("Render path %d asked for; the extension overlay supplies %s.", requestedPath,
                 missing.c_str());
  if (isExpandNormalSupplied && !driver.texParameteri) {
    driver.texParameteri = gl.TexParameteri;
    driver.texParameterf = gl.TexParameterf;
    gl.TexParameteri = CatchTexParameteri;
    gl.TexParameterf = CatchTexParameterf;
  }
  if (!driver.texImage2D) driver.texImage2D = gl.TexImage2D;
  if (isOffsetMapSupplied) gl.TexImage2D = CatchTexImage2D;
  if (isCombinerSupplied) InstallNvFragmentEmulation();
}

void RemoveNvOverlay() {
  if (driver.texParameteri) {
    gl.TexParameteri = driver.texParameteri;
    gl.TexParameterf = driver.texParameterf;
  }
  if (driver.texImage2D && gl.TexImage2D == CatchTexImage2D) gl.TexImage2D = driver.texImage2D;
  driver = Driver();
  RemoveNvFragmentEmulation();
  glExtensions.overlayString.clear();
}

}  // namespace render
