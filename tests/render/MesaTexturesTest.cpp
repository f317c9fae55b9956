// Textures, blend modes, buffers, shader programs and the ATI fragment shader compiler on
// a real driver: Mesa's software OpenGL on a private Xvfb display, in this process. What
// goes up is read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileText.h"
#include "MesaRenderTest.h"
#include "TextureFixtures.h"
#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/Log.h"
#include "core/ResourceList.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "render/GlExtensions.h"
#include "render/GlTable.h"
#include "render/RenderDevice.h"
#include "render/ShaderPrograms.h"
#include "render/ShaderSetup.h"
#include "render/TextureFiles.h"
#include "render/TextureManager.h"

namespace {

using render::gl;
using render::PixelFormat;
using render::TextureImage;
using Bytes = std::vector<uint8_t>;

// Each test calls Start() first, then works through the shared device and reads the result back
// with plain gl queries. The queries name a target and not a texture, so they read whatever is
// bound there and have to follow the upload they check before another texture is bound.
class MesaTexturesTest : public MesaRenderTest {};

TEST_F(MesaTexturesTest, EveryPixelCodeReadsBackAsItsColours) {
  Start();
  // Entry i is R = i, G = 255 - i, B = 7, A = i / 2, so the four channels differ and a swapped
  // pair shows up. Index 1 gives 1, 254, 7, 0 and index 254 gives 254, 1, 7, 127, the bytes the
  // Palette8 row expects.
  const Bytes palette = [] {
    Bytes bytes;
    for (int i = 0; i < 256; ++i) {
      const uint8_t entry[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7, static_cast<uint8_t>(i / 2)};
      bytes.insert(bytes.end(), entry, entry + 4);
    }
    return bytes;
  }();
  struct Row {
    PixelFormat format;
    int isSigned;
    Bytes pixels;  // two texels
    GLint internalFormat;
    GLenum readFormat;
    GLenum readType;
    Bytes expected;
    const char* reason;
  };
  // The signed rows rest on byte arithmetic modulo 256: 128 + 128 wraps to 0, 255 + 128 to 127,
  // and 0 + 128 stays 128. They are read as GL_BYTE into unsigned bytes, so the bit patterns are
  // compared and not the signed values: 128 here stands for -128.
  const Row rows[] = {
      {PixelFormat::Bgr, 0, {1, 2, 3, 4, 5, 6}, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, {3, 2, 1, 6, 5, 4}, "BGR to RGB"},
      {PixelFormat::Bgra, 0, {1, 2, 3, 9, 4, 5, 6, 8}, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {3, 2, 1, 9, 6, 5, 4, 8},
       "BGRA to RGBA"},
      {PixelFormat::Rgb, 0, {1, 2, 3, 4, 5, 6}, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, {1, 2, 3, 4, 5, 6}, "RGB"},
      {PixelFormat::Rgba, 0, {1, 2, 3, 9, 4, 5, 6, 8}, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {1, 2, 3, 9, 4, 5, 6, 8},
       "RGBA"},
      {PixelFormat::Alpha, 0, {10, 200}, GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, {10, 200}, "alpha"},
      {PixelFormat::LuminanceAlpha, 0, {10, 20, 30, 40}, GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
       {10, 20, 30, 40}, "luminance-alpha"},
      {PixelFormat::Palette8, 0, {1, 254}, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {1, 254, 7, 0, 254, 1, 7, 127},
       "palette indices looked up as R, G, B, A"},
      {PixelFormat::Rgb, 1, {128, 255, 0, 129, 127, 1}, GL_RGB8_SNORM, GL_RGB, GL_BYTE,
       {0, 127, 128, 1, 255, 129}, "signed RGB: each byte plus 128, read as GL_BYTE"},
      {PixelFormat::Bgra, 1, {128, 255, 0, 77, 129, 127, 1, 5}, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE,
       {0, 127, 128, 77, 1, 255, 129, 5}, "signed four channels: the bytes in file order, alpha unmoved"},
      {PixelFormat::Alpha, 1, {10, 200}, GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, {10, 200},
       "no signed form of alpha: uploaded as it is"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    TextureImage image;
    image.textureName = NewTexture();
    image.width = 2;
    image.height = 1;
    image.pixelFormat = row.format;
    image.isSigned = row.isSigned;
    // The image only points at the row's bytes, so they have to stay alive until the upload
    // returns.
    image.pixels = row.pixels.data();
    image.dataSize = static_cast<int32_t>(row.pixels.size());
    // The palette is set for each row, though the Palette8 row alone has indices to look up; the
    // expected bytes of the others show that it leaves them unchanged.
    image.palette = palette.data();
    ASSERT_TRUE(device.UploadTexture(&image));
    GLint internalFormat = 0;
    gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    EXPECT_EQ(internalFormat, row.internalFormat);
    // The buffer is sized from the expected bytes, so the read format and type of a row must yield
    // exactly that many for two texels, such as 6 for GL_RGB and 4 for GL_LUMINANCE_ALPHA.
    Bytes texels(row.expected.size());
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.GetTexImage(GL_TEXTURE_2D, 0, row.readFormat, row.readType, texels.data());
    EXPECT_EQ(texels, row.expected);
    gl.DeleteTextures(1, &image.textureName);
  }
}

// The 3 x 3 height map with 100 in the middle: offsets (0, 0) there, -50 left of it and
// +50 right of it, as signed RG on the DSDT paths and as luminance-alpha bytes on 3, 4.
TEST_F(MesaTexturesTest, HeightMapBecomesAnOffsetMap) {
  Start();
  const Bytes heights = {0, 0, 0, 0, 100, 0, 0, 0, 0};
  for (const int path : {4, 5}) {
    SCOPED_TRACE(path);
    // The path has to be set before the upload, because it decides which of the two texture
    // formats the height map is turned into.
    device.renderPath = path;
    TextureImage image;
    image.textureName = NewTexture();
    image.width = image.height = 3;
    image.pixelFormat = PixelFormat::HeightMap;
    image.pixels = heights.data();
    image.dataSize = 9;
    ASSERT_TRUE(device.UploadTexture(&image));
    GLint internalFormat = 0;
    gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    EXPECT_EQ(internalFormat, path == 4 ? GL_LUMINANCE_ALPHA : GL_RG8_SNORM);
    // Nine texels of two bytes each. On path 4 the data comes back as unsigned bytes but lands in
    // the same signed type, so one set of checks serves both paths: -50 is the byte 206 there.
    std::vector<int8_t> offsets(18);
    // A row is 3 * 2 = 6 bytes. With the default alignment of 4 the rows would start 8 bytes
    // apart, which breaks the indices below and needs 8 + 8 + 6 = 22 bytes where the vector has
    // 18.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.GetTexImage(GL_TEXTURE_2D, 0, path == 4 ? GL_LUMINANCE_ALPHA : GL_RG, path == 4 ? GL_UNSIGNED_BYTE : GL_BYTE,
                   offsets.data());
    // Texel (column, row) sits at (row * 3 + column) * 2, with the x offset first and the y offset
    // after it. An offset is half of the previous neighbour minus the next one: the centre has 0
    // on both sides, while texel 5 has 100 before it and gets (100 - 0) / 2 = 50.
    EXPECT_EQ(offsets[4 * 2], 0);
    EXPECT_EQ(offsets[4 * 2 + 1], 0);
    EXPECT_EQ(offsets[3 * 2], -50) << "left of the centre: (0 - 100) / 2";
    EXPECT_EQ(offsets[5 * 2], 50);
    EXPECT_EQ(offsets[1 * 2 + 1], -50) << "above the centre";
    EXPECT_EQ(offsets[7 * 2 + 1], 50);
    gl.DeleteTextures(1, &image.textureName);
  }
}

TEST_F(MesaTexturesTest, DxtLevelsGoUpUnchanged) {
  Start();
  // Four levels take 8 x 8 down to 1 x 1. DXT1 stores 8 bytes for each 4 x 4 block and a smaller
  // level still fills a whole block, so the sizes are 32, 8, 8 and 8 bytes.
  const Bytes file = texfix::MakeDds({.kind = texfix::DdsKind::Dxt1, .width = 8, .height = 8, .mipCount = 4});
  render::TextureFileImages images;
  ASSERT_TRUE(render::LoadDDS(file, 0, 0.0f, 16384, images));
  // One name is shared by the images of the file, since each of them is a level of the same
  // texture. The read-back loop runs after the last upload, so it also shows that a later level
  // leaves the earlier ones intact.
  const GLuint texture = NewTexture();
  for (TextureImage& image : images.images) {
    image.textureName = texture;
    ASSERT_TRUE(device.UploadTexture(&image)) << image.level;
  }
  for (const TextureImage& image : images.images) {
    SCOPED_TRACE(image.level);
    GLint size = 0;
    gl.GetTexLevelParameteriv(GL_TEXTURE_2D, image.level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
    EXPECT_EQ(size, image.dataSize);
    Bytes back(size);
    gl.GetCompressedTexImageARB(GL_TEXTURE_2D, image.level, back.data());
    EXPECT_EQ(back, Bytes(static_cast<const uint8_t*>(image.pixels), static_cast<const uint8_t*>(image.pixels) + size));
  }
  GLint minFilter = 0;
  gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST) << "levels above 0 make it mipmapped";

  // Without texture compression a DXT5 image fails and leaves the texture alone.
  render::glExtensions.isPresent[static_cast<int>(render::GlExtension::ArbTextureCompression)] = false;
  TextureImage dxt5 = images.images[0];
  dxt5.pixelFormat = PixelFormat::Dxt5;
  dxt5.textureName = NewTexture();
  EXPECT_FALSE(device.UploadTexture(&dxt5));
  // Starting at -1 shows that the query really wrote its answer; a width of 0 means that level 0
  // was never defined.
  GLint width = -1;
  gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 0);
}

// Mipmaps come from GL_SGIS_generate_mipmap, or from GLU when the driver is taken to
// lack it; a cube face cannot be mipmapped by GLU.
TEST_F(MesaTexturesTest, MipmapsFromTheDriverOrFromGlu) {
  Start();
  device.textureMemoryBytes = 0;  // the system textures of the start counted already
  const auto sgis = static_cast<int>(render::GlExtension::SgisGenerateMipmap);
  Bytes pixels(4 * 4 * 3);
  // i / 3 is the texel number, and with four texels to a row its parity is that of the column:
  // columns of 100 and 200 alternate. Any 2 x 2 block then averages 150, and so does the 1 x 1
  // level.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i / 3) % 2 ? 200 : 100;
  for (const bool hasSgis : {true, false}) {
    SCOPED_TRACE(hasSgis ? "driver" : "GLU");
    render::glExtensions.isPresent[sgis] = hasSgis;
    TextureImage image;
    image.textureName = NewTexture();
    image.mipmaps = true;
    image.width = image.height = 4;
    image.pixelFormat = PixelFormat::Rgb;
    image.pixels = pixels.data();
    image.dataSize = static_cast<int32_t>(pixels.size());
    ASSERT_TRUE(device.UploadTexture(&image));
    GLint width = 0;
    gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 1) << "the chain reaches 1 x 1";
    uint8_t last[3] = {};
    gl.GetTexImage(GL_TEXTURE_2D, 2, GL_RGB, GL_UNSIGNED_BYTE, last);
    EXPECT_NEAR(last[0], 150, 2) << "the average of the stripes";
    // The counter is not reset between the passes, so it stands at 72 after the first and 144
    // after the second.
    EXPECT_EQ(device.textureMemoryBytes, (hasSgis ? 1 : 2) * 72) << "48 bytes counted 1.5 times";

    // (With the driver's generation a lone mipmapped face of an incomplete cube brings
    // llvmpipe down; no caller uploads one: DDS and TGA cube faces carry no mipmaps.)
    if (hasSgis) continue;
    // The copy keeps the mipmaps flag and the pixels, so only the target, the face and the name
    // differ from the upload that has just succeeded.
    TextureImage face = image;
    face.target = render::TextureTarget::Cube;
    face.cubeFace = 2;
    face.textureName = NewTexture();
    EXPECT_FALSE(device.UploadTexture(&face)) << "GLU cannot mipmap a cube face";
  }
}

TEST_F(MesaTexturesTest, FiltersFollowQualityTrilinearAndAnisotropy) {
  Start();
  core::cvar::r_trilinear->floatValue = 0.0f;
  device.anisotropyLevel = 8;
  const uint8_t texel[3] = {1, 2, 3};
  struct Row {
    bool mipmaps;
    int quality;
    GLint minFilter;
    float anisotropy;
  };
  // Anisotropy needs both mipmaps and a quality above 0: the first row gets the device's level of
  // 8, and dropping either one leaves it at 1.
  for (const Row row : {Row{true, 1, GL_LINEAR_MIPMAP_NEAREST, 8.0f}, Row{true, 0, GL_LINEAR_MIPMAP_NEAREST, 1.0f},
                        Row{false, 1, GL_LINEAR, 1.0f}}) {
    TextureImage image;
    image.textureName = NewTexture();
    image.mipmaps = row.mipmaps;
    image.quality = row.quality;
    image.width = image.height = 1;
    image.pixels = texel;
    image.dataSize = 3;
    // The two directions get different modes, so a mix-up of S and T would fail the checks.
    image.wrapS = render::kWrapMirroredRepeat;
    image.wrapT = 2;
    ASSERT_TRUE(device.UploadTexture(&image));
    GLint minFilter = 0, wrapS = 0, wrapT = 0;
    GLfloat anisotropy = 0;
    gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    gl.GetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    EXPECT_EQ(minFilter, row.minFilter);
    EXPECT_EQ(anisotropy, row.anisotropy);
    EXPECT_EQ(wrapS, GL_MIRRORED_REPEAT);
    EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);
  }
  // The console variable is global and outlives this test, so it is set to 1 again for the tests
  // that follow.
  core::cvar::r_trilinear->floatValue = 1.0f;
  EXPECT_FALSE(device.UploadTexture(nullptr));
}

TEST_F(MesaTexturesTest, BlendModesSetTheirFactors) {
  Start();
  struct Row {
    int mode;
    bool isEnabled;
    GLint source;
    GLint destination;
  };
  const Row rows[] = {
      {1, true, GL_ONE, GL_ONE},
      {2, true, GL_DST_COLOR, GL_ZERO},
      {3, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {4, true, GL_SRC_ALPHA, GL_ONE},
      {5, true, GL_ONE_MINUS_DST_COLOR, GL_ONE},
      {6, true, GL_DST_ALPHA, GL_ONE},
      {7, true, GL_DST_COLOR, GL_ONE},
      {8, true, GL_DST_COLOR, GL_ONE},  // no such mode: the state of mode 7 stays
      {0, false, GL_DST_COLOR, GL_ONE},  // off, the factors untouched
      {-1, false, GL_DST_COLOR, GL_ONE},
  };
  // The order of the rows matters, because the blend state carries over from one to the next: the
  // rows for 8, 0 and -1 expect the factors that mode 7 left behind.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    device.SetBlendMode(row.mode);
    GLint source = 0, destination = 0;
    gl.GetIntegerv(GL_BLEND_SRC, &source);
    gl.GetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(gl.IsEnabled(GL_BLEND), row.isEnabled);
    EXPECT_EQ(source, row.source);
    EXPECT_EQ(destination, row.destination);
  }
}

TEST_F(MesaTexturesTest, BufferMapsAndUploadsRoundTrip) {
  Start();
  render::VertexBuffer buffer;
  buffer.size = 16;
  device.CreateBuffer(buffer);
  ASSERT_NE(buffer.name, 0u);
  auto* mapped = static_cast<uint8_t*>(device.MapBuffer(buffer));
  ASSERT_NE(mapped, nullptr);
  for (int i = 0; i < 16; ++i) mapped[i] = static_cast<uint8_t>(i * 3);
  device.UnmapBuffer(buffer);
  Bytes back(16);
  // The read goes through the array buffer binding, so it relies on the buffer still being bound
  // after it is unmapped. Byte 5 was written as 5 * 3 = 15.
  gl.GetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 16, back.data());
  EXPECT_EQ(back[5], 15);
  const Bytes replacement(16, 42);
  // The value 1 selects the index buffer target: the bytes are read back from
  // GL_ELEMENT_ARRAY_BUFFER_ARB, and the same 1 is passed to UnbindBuffer.
  render::VertexBuffer indices{0, 0, 1, 16};
  device.CreateBuffer(indices);
  device.UploadBuffer(indices, replacement.data());
  gl.GetBufferSubDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0, 16, back.data());
  EXPECT_EQ(back, replacement);
  device.UnbindBuffer(1);
  device.DeleteBuffer(buffer);
  device.DeleteBuffer(indices);
  EXPECT_EQ(buffer.name, 0u);
  // GL holds an error until it is asked for, so this one check at the end covers the buffer calls
  // above as well.
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
