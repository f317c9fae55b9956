// The textures no data file provides (the normalization cube map, the specular and sepia
// ramps, "_invalid" with its material, and the pictures loaded by name), the two sky
// meshes, the display gamma and the screen grab. The shader passes, the post-process
// input "sepia" and the interface read what is made here through systemTextures; the
// drawing of the sky is the scene pass's.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/Log.h"
#include "core/ResourceList.h"
#include "platform/Window.h"
#include "render/GlExtensions.h"
#include "render/GlTable.h"
#include "render/Material.h"
#include "render/Meat.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"

namespace render {

SystemTextures systemTextures;

namespace {

constexpr int kNormalizationSize = 64;
constexpr int kSpecularTexels = 64;
constexpr int kSepiaTexels = 256;
constexpr int kInvalidSize = 16;
constexpr int kGammaEntries = 256;

// A unit direction component in -1..1 as the byte the normalization map stores.
uint8_t DirectionByte(float component) { return static_cast<uint8_t>(((component + 1.0f) * 0.5f) * 255.0f); }

// One face of the normalization cube map: the direction through each texel centre, the
// face at distance 32 in GL's cube-map orientation, rows in order, RGB = xyz.
void FillNormalizationFace(int face, uint8_t* out) {
  const float half = kNormalizationSize / 2;
  for (int i = 0; i < kNormalizationSize; ++i) {
    for (int j = 0; j < kNormalizationSize; ++j) {
      const float s = j + 0.5f - half;
      const float t = i + 0.5f - half;
      float v[3] = {};
      switch (face) {
        case 0: v[0] = half; v[1] = -t; v[2] = -s; break;   // +X
        case 1: v[0] = -half; v[1] = -t; v[2] = s; break;   // -X
        case 2: v[0] = s; v[1] = half; v[2] = t; break;     // +Y
        case 3: v[0] = s; v[1] = -half; v[2] = -t; break;   // -Y
        case 4: v[0] = s; v[1] = -t; v[2] = half; break;    // +Z
        default: v[0] = -s; v[1] = -t; v[2] = -half; break;  // -Z
      }
      const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      if (length != 0.0f) {
        for (float& c : v) c /= length;
      }
      for (const float c : v) *out++ = DirectionByte(c);
    }
  }
}

// The 1-D ramps share their parameters: linear both ways, clamped.
void BindRamp(uint32_t name) {
  gl.BindTexture(GL_TEXTURE_1D, name);
  gl.TexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A texture name from the manager, or from GL when the device runs without one (tests).
uint32_t NamedTexture(TextureManager* textures, const char* name) {
  if (textures) return textures->CreateNamedTexture(name);
  GLuint glName = 0;
  gl.GenTextures(1, &glName);
  return glName;
}

void FillGammaRamp(float gamma, uint16_t* ramp) {
  for (int i = 0; i < kGammaEntries; ++i) {
    int v = static_cast<int>(std::pow(i * (1.0f / 255.0f), 1.0f / gamma) * 255.0f);
    if (v > 255) v = 255;
    ramp[i] = static_cast<uint16_t>(v * 256);
  }
}

}  // namespace

void RenderDevice::CreateSystemTextures() {
  TextureManager* const textures = resources.textures;
  while (gl.GetError() != GL_NO_ERROR) {}

  systemTextures.normalization = NamedTexture(textures, "normalization");
  std::vector<uint8_t> face(kNormalizationSize * kNormalizationSize * 3);
  for (int f = 0; f < 6; ++f) {
    FillNormalizationFace(f, face.data());
    TextureImage image;
    image.wrapS = image.wrapT = 2;
    image.target = TextureTarget::Cube;
    image.cubeFace = f;
    image.textureName = systemTextures.normalization;
    image.width = image.height = kNormalizationSize;
    image.pixelFormat = PixelFormat::Rgb;
    image.dataSize = static_cast<int32_t>(face.size());
    image.pixels = face.data();
    (void)UploadTexture(&image);
  }
  if ((renderPath == 1 || renderPath == 5) && glExtensions.Has(GlExtension::NvTextureExpandNormal)) {
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_UNSIGNED_REMAP_MODE_NV, GL_EXPAND_NORMAL_NV);
  }

  systemTextures.specular = NamedTexture(textures, "specular");
  BindRamp(systemTextures.specular);
  uint8_t specular[kSpecularTexels];
  for (int i = 0; i < kSpecularTexels; ++i) {
    specular[i] = static_cast<uint8_t>(std::pow(i * (1.0f / 63.0f), 16.0f) * 255.0f);
  }
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.TexImage1D(GL_TEXTURE_1D, 0, GL_LUMINANCE8, kSpecularTexels, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, specular);

  systemTextures.sepia = NamedTexture(textures, "sepia");
  BindRamp(systemTextures.sepia);
  uint8_t sepia[kSepiaTexels * 3];
  for (int i = 0; i < kSepiaTexels; ++i) {
    const float x = i * (1.0f / 255.0f);
    sepia[i * 3 + 0] = static_cast<uint8_t>(std::pow(x, 0.33f) * 255.0f);
    sepia[i * 3 + 1] = static_cast<uint8_t>(std::pow(x, 0.61f) * 255.0f);
    sepia[i * 3 + 2] = static_cast<uint8_t>(std::pow(x, 1.02f) * 255.0f);
  }
  gl.TexImage1D(GL_TEXTURE_1D, 0, GL_RGB8, kSepiaTexels, 0, GL_RGB, GL_UNSIGNED_BYTE, sepia);

  systemTextures.invalid = NamedTexture(textures, "_invalid");
  gl.BindTexture(GL_TEXTURE_2D, systemTextures.invalid);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  uint8_t invalid[kInvalidSize * kInvalidSize * 3];
  for (int row = 0; row < kInvalidSize; ++row) {
    for (int column = 0; column < kInvalidSize; ++column) {
      const bool isMagenta = (row < 8) == (column < 8);
      uint8_t* texel = &invalid[(row * kInvalidSize + column) * 3];
      texel[0] = isMagenta ? 255 : 0;
      texel[1] = 0;
      texel[2] = isMagenta ? 255 : 0;
    }
  }
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kInvalidSize, kInvalidSize, 0, GL_RGB, GL_UNSIGNED_BYTE, invalid);
  if (textures) {
    textures->SetDefaultTexture(systemTextures.invalid);
    textures->SetBitsPerPixel(systemTextures.invalid, 24);
  }
  CreateInvalidMaterial();

  core::AddPath(BaseDirCp1251() + "\\textures\\");
  if (textures) {
    systemTextures.skyCube = textures->LoadTexture("sky_cube", 0);
    systemTextures.newSave = textures->LoadTexture("newsave", 0);
    systemTextures.currentSave = systemTextures.newSave;
  }
  systemTextures.sysSave = NamedTexture(textures, "_sys_save");
}

void RenderDevice::CreateInvalidMaterial() {
  systemTextures.invalidMaterial = 0;
  MaterialManager* const materials = resources.materials;
  if (!materials) return;
  const int id = materials->CreateMaterial("invalid", 0);
  MATERIAL* const material = id > 0 ? materials->GetMaterial(id) : nullptr;
  if (!material) return;
  std::strncpy(material->shaderName, "_invalid", sizeof material->shaderName - 1);
  material->diffuseTexture = systemTextures.invalid;
  material->shaderIndex = -1;
  systemTextures.invalidMaterial = id;
}

void RenderDevice::LoadSkyMeshes() {
  core::AddPath(BaseDirCp1251() + "\\sky\\");
  systemTextures.skyMesh = LoadSkyMesh("sky.MEAT3");
  systemTextures.cloudMesh = LoadSkyMesh("oblako.MEAT3");
}

int RenderDevice::LoadSkyMesh(const char* name) {
  MeatCache* const meshes = resources.meshes;
  if (!meshes) return -1;
  const int index = meshes->LoadMeat(name, -1);
  Meat* const mesh = index >= 0 ? meshes->GetSlot(index) : nullptr;
  if (!mesh) return -1;
  mesh->bufferMode = kMeatStatic;
  mesh->PrepareBuffers();
  UploadBuffer(mesh->vertexBuffer, mesh->vertices.data());
  return index;
}

// Clearing the managers whole forgets the material "invalid" (the drawing code's stand-in
// for a missing material) and the sky meshes, which only the start makes: both come back
// here. The GL textures survive such a clear; the texture manager only forgot them.
void RenderDevice::RestoreSystemResources() {
  if (!hasContext || !gl.GetError) return;  // a device that never started made neither
  CreateInvalidMaterial();
  LoadSkyMeshes();
}

void RenderDevice::ApplyGamma() {
  core::ConsoleEntry* const variable = core::cvar::r_gamma;
  if (!variable || !variable->modified) return;
  core::Console* const console = core::Console::Current();
  if (!(variable->floatValue >= 0.4f)) {  // NaN too
    variable->floatValue = 0.4f;
    if (console) console->Printf("Min gamma 0.4");
  } else if (variable->floatValue > 4.0f) {
    variable->floatValue = 4.0f;
    if (console) console->Printf("Max gamma 4.0");
  }
  variable->modified = false;
  uint16_t ramp[kGammaEntries];
  FillGammaRamp(variable->floatValue, ramp);
  if (!platform::SetGammaRamp(ramp, ramp, ramp) && !isGammaRefusalLogged) {
    // A display without gamma ramps (an X server whose visual has none) draws the
    // picture all the same.
    WriteLog("The display refuses gamma ramps; r_gamma has no effect.");
    isGammaRefusalLogged = true;
  }
}

void RenderDevice::RestoreLinearGamma() {
  uint16_t ramp[kGammaEntries];
  for (int i = 0; i < kGammaEntries; ++i) ramp[i] = static_cast<uint16_t>(i * 256);
  (void)platform::SetGammaRamp(ramp, ramp, ramp);
}

bool RenderDevice::GrabScreen(int grabWidth, int grabHeight, uint8_t* pixels) {
  if (grabWidth < 1 || grabHeight < 1 || !pixels) return false;
  GLint viewport[4] = {};
  gl.GetIntegerv(GL_VIEWPORT, viewport);
  WriteLogParams("Viewport: %d,%d,%d,%d", viewport[0], viewport[1], viewport[2], viewport[3]);
  if (viewport[2] < 1 || viewport[3] < 1) return false;
  std::vector<uint8_t> read(static_cast<size_t>(viewport[2]) * viewport[3] * 4);
  gl.ReadBuffer(GL_BACK);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.ReadPixels(viewport[0], viewport[1], viewport[2], viewport[3], GL_BGRA, GL_UNSIGNED_BYTE, read.data());
  // The bytes are scaled as if RGBA: each keeps its place, so the result stays BGRA.
  const GLint scaled = glu.ScaleImage(GL_RGBA, viewport[2], viewport[3], GL_UNSIGNED_BYTE, read.data(),
                                      grabWidth, grabHeight, GL_UNSIGNED_BYTE, pixels);
  if (scaled != 0) return false;
  const size_t pixelCount = static_cast<size_t>(grabWidth) * grabHeight;
  for (size_t i = 0; i < pixelCount; ++i) pixels[i * 4 + 3] = 255;
  return true;
}

}  // namespace render
