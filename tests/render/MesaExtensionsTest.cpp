// The extension loader and the render-path choice on a real driver: Mesa's software
// OpenGL on a private Xvfb display, in this process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MesaRenderTest.h"
#include "render/GlExtensions.h"
#include "render/GlTable.h"
#include "render/RenderDevice.h"

// Under LeakSanitizer: SDL's D-Bus connection and Mesa's one-time set-up keep a few
// blocks until the process ends, on purpose, and Mesa's driver keeps some of its drawing
// and of each program it rejects; what they allocate is left out, everything of ours
// stays checked. Mesa's driver is gone by then and was built without frame
// pointers, so only the slow unwinder reaches the library that loaded it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:_dri.so\n";
}
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

// The device started as the game starts it, in a game folder of its own.
class MesaExtensionsTest : public MesaRenderTest {};

TEST_F(MesaExtensionsTest, LoaderSetsEveryFlagOfTheArbAndR200Paths) {
  ASSERT_TRUE(device.Init(core::ViewRect{0, 0, 640, 480})) << Log();
  using E = render::GlExtension;
  const E needed[] = {E::ExtDrawRangeElements,  E::ArbMultitexture,      E::ArbVertexBufferObject,
                      E::WglArbPbuffer,         E::WglArbRenderTexture,  E::ArbTextureCompression,
                      E::TextureCubeMap,        E::ArbTextureBorderClamp, E::TextureMirroredRepeat,
                      E::TextureRectangle,      E::ArbVertexProgram,     E::ArbFragmentProgram,
                      E::AtiFragmentShader,     E::WglArbPixelFormat,    E::WglGetExtensionsString};
  for (const E extension : needed) {
    EXPECT_TRUE(render::glExtensions.Has(extension)) << render::ExtensionName(extension);
  }
  EXPECT_FALSE(render::glExtensions.Has(E::NvFragmentProgramOption)) << "no overlay unasked";
  EXPECT_EQ(render::glExtensions.overlayString, "");
  // The groups of the present extensions are in the table, those of absent ones are not.
  EXPECT_NE(render::gl.ProgramStringARB, nullptr);
  EXPECT_NE(render::gl.SetFragmentShaderConstantATI, nullptr);
  EXPECT_NE(render::gl.BlitFramebuffer, nullptr);
  EXPECT_EQ(render::gl.CombinerInputNV, nullptr);
  EXPECT_GE(render::glExtensions.limits.textureUnits, 4);
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer build draws on softpipe, which has no multisampled renderbuffers.
  constexpr const char* kMultisample = "";
  constexpr const char* kRenderer = "softpipe";
#else
  constexpr const char* kMultisample = "WGL_ARB_multisample ";
  constexpr const char* kRenderer = "llvmpipe";
#endif
  EXPECT_EQ(render::glExtensions.wglString, std::string("WGL_ARB_pixel_format WGL_ARB_pbuffer WGL_ARB_render_texture ") +
                                                kMultisample + "WGL_NV_render_texture_rectangle");

  EXPECT_EQ(device.renderPath, 4);
  EXPECT_EQ(device.maxHardwareBones, 78);
  EXPECT_EQ(device.textureUnits, 16);
  EXPECT_NE(Log().find("Render: set path 4 (ARB), max HW bones 78\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find(std::string("Render: vendor - Mesa/X.org, renderer - ") + kRenderer), std::string::npos)
      << Log();
}

// The normalization cube of paths 1 and 5 asks for expanded normals; on Mesa the overlay
// uploads it again as signed bytes, which read back as c / 255 * 2 - 1.
TEST_F(MesaExtensionsTest, OverlayRemapTurnsACubeIntoSignedTexels) {
  core::cvar::r_renderpath->floatValue = 1.0f;
  ASSERT_TRUE(device.Init(core::ViewRect{0, 0, 640, 480})) << Log();
  ASSERT_EQ(device.renderPath, 1);
  using render::gl;
  constexpr int kSide = 8;
  GLuint cube = 0;
  gl.GenTextures(1, &cube);
  gl.BindTexture(GL_TEXTURE_CUBE_MAP, cube);
  std::vector<std::vector<uint8_t>> faces(6);
  for (int face = 0; face < 6; ++face) {
    faces[face].resize(kSide * kSide * 3);
    for (size_t i = 0; i < faces[face].size(); ++i) faces[face][i] = (i * 37 + face * 11) % 256;
    gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGB8, kSide, kSide, 0, GL_RGB,
                  GL_UNSIGNED_BYTE, faces[face].data());
  }
  gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_UNSIGNED_REMAP_MODE_NV, GL_EXPAND_NORMAL_NV);
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the NV parameter reached Mesa";
  for (int face = 0; face < 6; ++face) {
    SCOPED_TRACE(face);
    GLint internalFormat = 0;
    gl.GetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_TEXTURE_INTERNAL_FORMAT,
                              &internalFormat);
    EXPECT_EQ(internalFormat, GL_RGB8_SNORM);
    std::vector<float> texels(kSide * kSide * 3);
    gl.GetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGB, GL_FLOAT, texels.data());
    for (size_t i = 0; i < texels.size(); ++i) {
      ASSERT_NEAR(texels[i], faces[face][i] / 255.0f * 2.0f - 1.0f, 1.0f / 127.0f) << "texel " << i;
    }
  }
  gl.DeleteTextures(1, &cube);
}

}  // namespace
