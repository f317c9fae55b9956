// The textures the device makes at start, read back from Mesa; the gamma ramp the
// window layer kept; the screen grab; the filtering report of the start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "MesaRenderTest.h"
#include "MeshFixtures.h"
#include "core/ConsoleVars.h"
#include "platform/Window.h"
#include "render/GlExtensions.h"
#include "render/GlTable.h"
#include "render/RenderTarget.h"
#include "render/Material.h"
#include "render/Meat.h"
#include "render/RenderDevice.h"
#include "render/RenderPath.h"
#include "render/TextureManager.h"

namespace {

using render::gl;
using render::systemTextures;
using Bytes = std::vector<uint8_t>;

// Sets up console variables, files or resource managers, starts the device where the test needs
// it, and compares what GL, the console, the log and the last gamma ramp then hold with values
// worked out by hand. Whatever the start reads has to be in place before Start is called. The
// names of the made textures, meshes and material sit in the shared systemTextures, which Start
// fills and RestoreSystemResources fills again after the managers were cleared. The console
// variables are shared too, so tests that change their values set them back to the usual ones for
// whatever runs next.
class SystemTexturesTest : public MesaRenderTest {
 protected:
  // The texels of one level-0 image as RGB bytes.
  static Bytes ReadRgb(GLenum bindTarget, GLenum imageTarget, uint32_t name, int texelCount, GLenum format = GL_RGB) {
    // A format other than GL_RGB counts as one byte per texel, which fits GL_LUMINANCE. A
    // four-channel format would need its own case here, or GL would write past the end of the
    // buffer.
    const int channels = format == GL_RGB ? 3 : 1;
    Bytes texels(static_cast<size_t>(texelCount) * channels);
    gl.BindTexture(bindTarget, name);
    // Rows are packed without padding. The default alignment of 4 would pad RGB rows whose length
    // is not a multiple of 4, and both the buffer size and the texel offsets would then be wrong.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.GetTexImage(imageTarget, 0, format, GL_UNSIGNED_BYTE, texels.data());
    return texels;
  }

  // A line matches only as a whole, not as a part of a longer one. Lines of earlier steps still
  // count, so a caller looping over rows needs a different text in each row.
  bool ConsoleHas(const std::string& text) const {
    for (const core::ConsoleLine& line : console.Lines()) {
      if (line.text == text) return true;
    }
    return false;
  }
};

// A texel's direction runs through its centre: 32 along the face's axis, and column or row minus
// 31.5 across it. Each component c is stored as (c + 1) / 2 * 255, cut to a whole number. Texel 31
// is 0.5 off the centre: 0.5 / 32.008 = 0.0156 gives 129, and -0.0156 gives 125.
TEST_F(SystemTexturesTest, NormalizationMapHoldsTheDirectionThroughEachTexel) {
  Start();
  ASSERT_NE(systemTextures.normalization, 0u);
  const Bytes positiveX =
      ReadRgb(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X, systemTextures.normalization, 64 * 64);
  const Bytes positiveZ =
      ReadRgb(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, systemTextures.normalization, 64 * 64);
  // Faces are 64 texels wide with 3 bytes each, so row 31, column 31 starts at byte (31 * 64 + 31)
  // * 3 = 6045.
  const auto texel = [](const Bytes& face, int row, int column) {
    const uint8_t* at = &face[(static_cast<size_t>(row) * 64 + column) * 3];
    return Bytes{at[0], at[1], at[2]};
  };
  EXPECT_EQ(texel(positiveX, 31, 31), (Bytes{254, 129, 129})) << "just above and left of the centre";
  EXPECT_EQ(texel(positiveX, 32, 32), (Bytes{254, 125, 125})) << "just below and right of the centre";
  EXPECT_EQ(texel(positiveX, 0, 0), (Bytes{201, 200, 200})) << "the corner leans toward +y and +z";
  // At a corner both side components are 31.5, so the length is about 54.85. On +z the first texel
  // points to -x and +y, which gives the bytes 54, 200 and 201.
  const float length = std::sqrt(31.5f * 31.5f * 2 + 32.0f * 32.0f);
  const auto byteOf = [](float c) { return static_cast<uint8_t>(((c + 1.0f) * 0.5f) * 255.0f); };
  EXPECT_EQ(texel(positiveZ, 0, 0), (Bytes{byteOf(-31.5f / length), byteOf(31.5f / length), byteOf(32.0f / length)}));
}

TEST_F(SystemTexturesTest, PathsOneAndFiveExpandTheNormalizationMapToSignedTexels) {
  Start(1);
  gl.BindTexture(GL_TEXTURE_CUBE_MAP, systemTextures.normalization);
  GLint internalFormat = 0;
  gl.GetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
  EXPECT_EQ(internalFormat, GL_RGB8_SNORM) << "expand-normal, kept by the overlay on Mesa";
  // Read as floats because the stored texels are signed: a read as unsigned bytes would clamp the
  // negative components to 0.
  float texel[64 * 64 * 3] = {};
  gl.GetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGB, GL_FLOAT, texel);
  // The byte 201 of the plain map becomes 201 / 255 * 2 - 1 = 0.576. A signed 8-bit channel holds
  // steps of 1/127, so one step of difference is allowed.
  EXPECT_NEAR(texel[0], 201 / 255.0f * 2 - 1, 1.0f / 127) << "the corner texel, expanded";
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The specular ramp is (i / 63)^16 * 255 cut to a whole number. It falls off so steeply that entry
// 32, half way along, is 0.005 before the cut and reads back as 0.
TEST_F(SystemTexturesTest, RampsAndTheInvalidPictureReadBack) {
  Start();
  const Bytes specular = ReadRgb(GL_TEXTURE_1D, GL_TEXTURE_1D, systemTextures.specular, 64, GL_LUMINANCE);
  EXPECT_EQ(specular[63], 255);
  EXPECT_EQ(specular[62], 197) << "(62/63)^16 * 255";
  EXPECT_EQ(specular[32], 0);
  const Bytes sepia = ReadRgb(GL_TEXTURE_1D, GL_TEXTURE_1D, systemTextures.sepia, 256);
  EXPECT_EQ(Bytes(sepia.begin(), sepia.begin() + 3), (Bytes{0, 0, 0}));
  EXPECT_EQ(Bytes(sepia.end() - 3, sepia.end()), (Bytes{255, 255, 255}));
  // Red leads, blue lags: the ramp browns the middle greys.
  EXPECT_GT(sepia[128 * 3], sepia[128 * 3 + 1]);
  EXPECT_GT(sepia[128 * 3 + 1], sepia[128 * 3 + 2]);

  // The corners are magenta and the middle is black. The two middle probes lie on either side of
  // the diagonal, so neither stands in for the other.
  const Bytes invalid = ReadRgb(GL_TEXTURE_2D, GL_TEXTURE_2D, systemTextures.invalid, 16 * 16);
  struct Probe {
    int row, column;
    Bytes rgb;
  };
  for (const Probe& probe : {Probe{0, 0, {255, 0, 255}}, Probe{7, 8, {0, 0, 0}}, Probe{8, 7, {0, 0, 0}},
                             Probe{15, 15, {255, 0, 255}}}) {
    // Row 7, column 8 is texel 7 * 16 + 8 = 120, at byte 360.
    const uint8_t* at = &invalid[(static_cast<size_t>(probe.row) * 16 + probe.column) * 3];
    EXPECT_EQ(Bytes(at, at + 3), probe.rgb) << "row " << probe.row << " column " << probe.column;
  }
}

// The managers are handed over before Start, because the start itself registers the pictures and
// the invalid material in them.
TEST_F(SystemTexturesTest, StartMakesTheInvalidMaterialAndTheNamedPicturesInTheManagers) {
  render::TextureManager textures;
  textures.AttachDevice(&device);
  render::MaterialManager materials;
  device.UseResources({.textures = &textures, .materials = &materials});
  Start();
  EXPECT_EQ(textures.DefaultTexture(), systemTextures.invalid);
  EXPECT_EQ(textures.FindByHandle(systemTextures.invalid).bitsPerPixel, 24);
  EXPECT_EQ(textures.FindByHandle(systemTextures.sysSave).name, "_sys_save");
  // No "sky_cube" or "newsave" in the folder: both are the default texture.
  EXPECT_EQ(systemTextures.skyCube, systemTextures.invalid);
  EXPECT_EQ(systemTextures.currentSave, systemTextures.newSave);
  const render::MATERIAL* material = materials.GetMaterial(systemTextures.invalidMaterial);
  ASSERT_NE(material, nullptr);
  EXPECT_STREQ(material->name, "invalid");
  EXPECT_STREQ(material->shaderName, "_invalid");
  EXPECT_EQ(material->diffuseTexture, systemTextures.invalid);
  EXPECT_EQ(material->shaderIndex, -1);

  // A full clear of the managers forgets the material; the device makes it again.
  materials.Clear();
  // Both managers are emptied before the restore, so the material and the texture it refers to
  // have to be made anew. The material is then looked up again, since the pointer from before the
  // clear no longer counts.
  textures.Clear();
  device.RestoreSystemResources();
  material = materials.GetMaterial(systemTextures.invalidMaterial);
  ASSERT_NE(material, nullptr);
  EXPECT_STREQ(material->name, "invalid");
  EXPECT_EQ(material->diffuseTexture, systemTextures.invalid);
  // The managers are locals and go before the fixture's device does, so the device is shut down
  // while the pointers it was given still hold.
  device.Shutdown();
  textures.Clear();
}

// The mesh file has to be in the folder, and the cache has to know the device, before Start loads
// the sky into a GL buffer.
TEST_F(SystemTexturesTest, SkyMeshesLoadAsStaticBuffersAndComeBackAfterAWholeClear) {
  WriteText(folder.path / "sky.meat3", MeatBytes(QuadRow({}, 2)));
  render::MeatCache meshes;
  meshes.SetResources({.device = &device});
  device.UseResources({.meshes = &meshes});
  Start();
  // A failed ASSERT leaves only this lambda and the test goes on, so the text in when tells which
  // of the two calls failed. The mesh index is read from systemTextures at each call and so
  // follows whatever index the restore stored.
  const auto expectSky = [&](const char* when) {
    ASSERT_GE(systemTextures.skyMesh, 0) << when;
    const render::Meat* sky = meshes.GetSlot(systemTextures.skyMesh);
    ASSERT_NE(sky, nullptr) << when;
    EXPECT_EQ(sky->bufferMode, render::kMeatStatic) << when;
    EXPECT_NE(sky->vertexBuffer.name, 0u) << when;
    EXPECT_EQ(systemTextures.cloudMesh, -1) << "no \"oblako.MEAT3\": nothing to draw; " << when;
  };
  expectSky("at start");
  meshes.Clear();
  device.RestoreSystemResources();
  expectSky("after the whole clear");
  meshes.Clear();  // buffers go while the context is there, as main empties the cache first
}

// An entry of the ramp is (i / 255)^(1 / gamma) * 255, cut to a whole number and then times 256.
// For gamma 2 entry 64 is 127.75 before the cut, so 127 * 256 = 32512 is expected.
TEST_F(SystemTexturesTest, GammaRampFollowsTheVariableWithinItsLimits) {
  Start();
  struct Row {
    float gamma;
    // The value the variable holds afterwards: a gamma outside 0.4 to 4.0 is written back as the
    // nearer limit.
    float kept;
    const char* consoleLine;  // empty: none expected
    int entry;
    uint16_t value;
    const char* reason;
  };
  const Row rows[] = {
      {0.1f, 0.4f, "Min gamma 0.4", 255, 255 * 256, "below the least value"},
      {1.0f, 1.0f, "", 100, 100 * 256, "linear"},
      {2.0f, 2.0f, "", 64, 127 * 256, "(64/255)^0.5 * 255 = 127"},
      {9.0f, 4.0f, "Max gamma 4.0", 0, 0, "above the largest value"},
  };
  for (const Row& row : rows) {
    core::cvar::r_gamma->floatValue = row.gamma;
    // Writing floatValue directly does not raise the flag, and ApplyGamma acts only on a raised
    // flag, so the test raises it by hand.
    core::cvar::r_gamma->modified = true;
    device.ApplyGamma();
    EXPECT_FALSE(core::cvar::r_gamma->modified) << row.reason;
    EXPECT_EQ(core::cvar::r_gamma->floatValue, row.kept) << row.reason;
    if (row.consoleLine[0] != '\0') {
      EXPECT_TRUE(ConsoleHas(row.consoleLine)) << row.reason;
    }
    uint16_t red[256], green[256], blue[256];
    platform::LastGammaRamp(red, green, blue);
    EXPECT_EQ(red[row.entry], row.value) << row.reason;
    EXPECT_EQ(green[row.entry], row.value) << row.reason;
    EXPECT_EQ(blue[row.entry], row.value) << row.reason;
    if (row.gamma == 1.0f) {
      // An ASSERT ends the test at the first wrong entry instead of reporting up to 256 of them.
      for (int i = 0; i < 256; ++i) ASSERT_EQ(red[i], i * 256) << "entry " << i;
    }
  }
  // Unmodified: nothing is set again.
  core::cvar::r_gamma->floatValue = 1.0f;
  device.ApplyGamma();
  uint16_t red[256], green[256], blue[256];
  platform::LastGammaRamp(red, green, blue);
  EXPECT_EQ(red[255], 255 * 256) << "the ramp of gamma 4.0 stays";
  // Xvfb's visuals take the ramp here; a refusal has its own test below.
  EXPECT_LE(CountInLog("The display refuses gamma ramps"), 1) << Log();

  device.Shutdown();
  platform::LastGammaRamp(red, green, blue);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(red[i], i * 256) << "shutdown puts the linear ramp back, entry " << i;
}

TEST_F(SystemTexturesTest, ARefusedRampIsLoggedOnceAndKept) {
  // The window goes before the first ApplyGamma, so both ramps of the loop are refused and the
  // single log line has to cover the two.
  platform::DestroyGameWindow();  // no window: the ramp cannot be set anywhere
  for (const float gamma : {2.0f, 3.0f}) {
    core::cvar::r_gamma->floatValue = gamma;
    core::cvar::r_gamma->modified = true;
    device.ApplyGamma();
  }
  EXPECT_EQ(CountInLog("The display refuses gamma ramps; r_gamma has no effect."), 1) << Log();
  uint16_t red[256], green[256], blue[256];
  platform::LastGammaRamp(red, green, blue);
  // Gamma 3 gives (64 / 255)^(1 / 3) * 255 = 160.8, so 160 * 256. Gamma 2 would have left 127 *
  // 256, which shows that the second refused ramp replaced the first.
  EXPECT_EQ(red[64], static_cast<uint16_t>(std::pow(64 / 255.0f, 1 / 3.0f) * 255.0f) * 256) << "the last ramp asked for";
  core::cvar::r_gamma->floatValue = 1.0f;
}

// The whole buffer has one colour, so the result does not depend on which part of it is grabbed.
// Blue comes first: 0.6 * 255 = 153, then 102 for green and 51 for red.
TEST_F(SystemTexturesTest, GrabOfAClearedBufferGivesItsColourAsOpaqueBgra) {
  Start();
  gl.Viewport(0, 0, 640, 480);
  gl.ClearColor(0.2f, 0.4f, 0.6f, 0.0f);  // alpha 0 in the buffer, 255 in the grab
  gl.Clear(GL_COLOR_BUFFER_BIT);
  // Filled with 7, a value the expected pixels do not contain, so a byte the grab left alone shows
  // up.
  Bytes pixels(64 * 32 * 4, 7);
  ASSERT_TRUE(device.GrabScreen(64, 32, pixels.data()));
  for (size_t i = 0; i < pixels.size(); i += 4) {
    ASSERT_EQ(Bytes(pixels.begin() + i, pixels.begin() + i + 4), (Bytes{153, 102, 51, 255})) << "pixel " << i / 4;
  }
  EXPECT_NE(Log().find("Viewport: 0,0,640,480"), std::string::npos) << Log();
}

// A width of zero or a negative height is refused before GL is read: the viewport line that a real
// grab logs is missing, and the buffer keeps its 7s.
TEST_F(SystemTexturesTest, GrabOfNoSizeReadsNothing) {
  Start();
  Bytes pixels(16, 7);
  EXPECT_FALSE(device.GrabScreen(0, 128, pixels.data()));
  EXPECT_FALSE(device.GrabScreen(128, -1, pixels.data()));
  EXPECT_EQ(Log().find("Viewport:"), std::string::npos) << "nothing read";
  EXPECT_EQ(pixels, Bytes(16, 7));
}

TEST_F(SystemTexturesTest, FilteringReportFollowsTheVariables) {
  struct Row {
    float anisotropy;
    float trilinear;
    int renderPath;
    int samples;
    int level;
    const char* line;
  };
  // Each row expects a different line, so a match cannot come from an earlier row. A level of 1 is
  // reported as disabled, and 1.5 also ends at level 1.
  const Row rows[] = {
      {1.0f, 1.0f, 4, 0, 1, "Render: set filtering quality trilinear, aniso disabled, msaa none"},
      {16.0f, 1.0f, 4, 4, 16, "Render: set filtering quality trilinear, aniso 16x, msaa 4x"},
      {-1.0f, 1.0f, 0, 0, 4, "Render: set filtering quality trilinear, aniso 4x, msaa none"},
      {-3.0f, 1.0f, 4, 0, 8, "Render: set filtering quality trilinear, aniso 8x, msaa none"},
      {1.5f, 0.0f, 4, 0, 1, "Render: set filtering quality bilinear, aniso disabled, msaa none"},
  };
  for (const Row& row : rows) {
    core::cvar::r_anisotropy->floatValue = row.anisotropy;
    core::cvar::r_trilinear->floatValue = row.trilinear;
    device.renderPath = row.renderPath;
    device.ReportFiltering(row.samples);
    EXPECT_EQ(device.anisotropyLevel, row.level) << row.line;
    EXPECT_TRUE(ConsoleHas(row.line)) << row.line;
  }
  core::cvar::r_anisotropy->floatValue = 1.0f;
  core::cvar::r_trilinear->floatValue = 1.0f;
}

// The flags are raised before Start, so finding them lowered shows that the start's own report
// took the values in and no second report is pending.
TEST_F(SystemTexturesTest, StartClearsTheFilterVariablesModifiedFlagsAndReports) {
  core::cvar::r_anisotropy->modified = true;
  core::cvar::r_trilinear->modified = true;
  Start();
  EXPECT_FALSE(core::cvar::r_anisotropy->modified);
  EXPECT_FALSE(core::cvar::r_trilinear->modified);
  EXPECT_NE(Log().find("Render: set filtering quality trilinear, aniso disabled, msaa none"), std::string::npos)
      << Log();
}

TEST_F(SystemTexturesTest, StartReportsTheMainTargetsSamplesWhereMultisamplingExists) {
  // llvmpipe offers multisampled surfaces, softpipe (the sanitizer build's driver) none:
  // each build sees one side.
  core::cvar::r_samples->floatValue = 4.0f;
  Start();
  // The variable has done its work once Start has made the main target, so it goes back to 0
  // before the checks.
  core::cvar::r_samples->floatValue = 0.0f;
  const bool hasMultisample = render::glExtensions.Has(render::GlExtension::WglArbMultisample);
  EXPECT_EQ(device.mainTarget->pbuffer->samples, hasMultisample ? 4 : 0);
  const std::string line =
      std::string("Render: set filtering quality trilinear, aniso disabled, msaa ") + (hasMultisample ? "4x" : "none");
  EXPECT_TRUE(ConsoleHas(line)) << Log();
}

}  // namespace
