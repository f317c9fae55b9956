// Render-target surfaces on a real driver: each in a context of its own on Mesa's
// software OpenGL, its picture read back from the window's context; the device's main
// and shadow targets as Init makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MesaRenderTest.h"
#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "platform/Window.h"
#include "render/GlExtensions.h"
#include "render/GlTable.h"
#include "render/Pbuffer.h"
#include "render/RenderDevice.h"
#include "render/RenderTarget.h"

namespace {

using render::gl;
using render::Pbuffer;

// Each test brings the device up with Start(), describes a surface with MakeSurface, draws plain
// clears in the surface's own context and passes them to a texture with CopyToTexture.
// ReadFirstTexel then reads that texture from the window's context, so a right colour also shows
// that the two contexts share textures. The surfaces are locals of the test body, so they go
// before TearDown shuts down the device and its window. The last test makes no surface of its own
// and looks at the targets Init builds from the console variables.
class MesaTargetsTest : public MesaRenderTest {
 protected:
  // The last test changes the mode and sample count. They are put back here, not at that test's
  // end, because a failed ASSERT leaves the test body early while TearDown still runs.
  void TearDown() override {
    core::cvar::r_mode->floatValue = 2.0f;
    core::cvar::r_samples->floatValue = 0.0f;
    MesaRenderTest::TearDown();
  }

  // Samples a surface may ask for: 4, or 1 on a driver without multisampling (softpipe
  // in the sanitizer build), which still runs the copy mode.
  static int Samples() { return std::min(4, render::glExtensions.limits.maxSamples); }

  // Only fills in the description; no GL object exists until the caller runs Create(). The caller
  // owns the surface, and destroying it also affects which context is current.
  static std::unique_ptr<Pbuffer> MakeSurface(const char* name, int kind, int width, int height, int samples = 0,
                                              bool hasDepthTexture = false, bool isDoubleBuffered = false) {
    auto surface = std::make_unique<Pbuffer>(name);
    surface->textureKind = kind;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->hasDepthTexture = hasDepthTexture;
    surface->isDoubleBuffered = isDoubleBuffered;
    return surface;
  }

  // The first texel of the surface's texture (a cube's +X face) as the window's
  // context reads it: RGBA bytes, or the depth as a float in the red slot.
  std::array<float, 4> ReadFirstTexel(const Pbuffer& surface, uint32_t texture, bool isDepth) {
    // A surface's context may still be current here. Reading from the window's context is the
    // point: it is where the engine would use the texture.
    device.MakeWindowCurrent();
    // A cube map is bound as a whole, but glGetTexImage takes one face at a time. The other kinds
    // use the same name for both calls.
    const GLenum image = surface.textureTarget == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X
                                                                       : surface.textureTarget;
    gl.BindTexture(surface.textureTarget, texture);
    // Four floats a texel are what RGBA needs. Depth writes one a texel, so a 64 x 32 surface
    // fills 2048 of the 8192 floats; slot 0 is still the first texel, but slots 1 to 3 are then
    // the depths of its neighbours.
    std::vector<float> texels(static_cast<size_t>(surface.width * surface.height * 4));
    gl.GetTexImage(image, 0, isDepth ? GL_DEPTH_COMPONENT : GL_RGBA, GL_FLOAT, texels.data());
    gl.BindTexture(surface.textureTarget, 0);
    return {texels[0], texels[1], texels[2], texels[3]};
  }
};

// Takes each kind of surface through create, clear, copy and read back, with the same colours
// expected whether the texture is the attachment itself or is filled by a copy.
TEST_F(MesaTargetsTest, EachKindDrawsInItsOwnContextAndTheWindowReadsItBack) {
  Start();
  // Taken after Start(), which brings up the device whose driver sets the limit. Where the limit
  // is 1 the rows ask for 1 sample, and copy mode is still expected: any count above 0 selects it.
  const int samples = Samples();
  struct Row {
    int kind;
    int width, height, samples;
    bool hasDepthTexture;
    GLenum target;
    bool isCopyMode;
    const char* reason;
  };
  // Copy mode follows the sample count alone here: a depth texture occurs in one direct row and in
  // one copied row.
  const Row rows[] = {
      {render::kPbufferTexture2D, 64, 32, 0, false, GL_TEXTURE_2D, false, "2D: the attachment is the texture"},
      {render::kPbufferTextureCube, 32, 32, 0, false, GL_TEXTURE_CUBE_MAP, false, "cube: the +X face is drawn"},
      {render::kPbufferTextureRectangle, 48, 20, 0, false, GL_TEXTURE_RECTANGLE_ARB, false, "rectangle"},
      {render::kPbufferTexture2D, 64, 32, samples, false, GL_TEXTURE_2D, true, "multisampled: resolved by a copy"},
      {render::kPbufferTexture2D, 64, 32, 0, true, GL_TEXTURE_2D, false, "depth texture, bound directly"},
      {render::kPbufferTextureRectangle, 40, 24, samples, true, GL_TEXTURE_RECTANGLE_ARB, true,
       "depth texture, copied"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    std::unique_ptr<Pbuffer> surface =
        MakeSurface("surface", row.kind, row.width, row.height, row.samples, row.hasDepthTexture);
    ASSERT_TRUE(surface->Create());
    EXPECT_EQ(surface->textureTarget, row.target);
    EXPECT_EQ(surface->isCopyMode, row.isCopyMode);
    EXPECT_EQ(surface->width, row.width);
    EXPECT_NE(surface->Context(), platform::WindowGLContext());
    EXPECT_EQ(platform::CurrentGLContext(), surface->Context()) << "Create leaves its context current";
    EXPECT_EQ(surface->depthTexture != 0, row.hasDepthTexture);

    surface->MakeCurrent();
    gl.Viewport(0, 0, surface->width, surface->height);
    // Three different colour values make swapped channels show, and depth 0.5 differs from GL's
    // default clear depth of 1. In 8 bits 0.25 becomes 64/255, about 0.251, which the tolerance of
    // 0.01 allows for.
    gl.ClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    gl.ClearDepth(0.5);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Called for direct surfaces too: callers need not know the mode, and the texture must hold
    // the picture afterwards either way.
    surface->CopyToTexture(render::kPbufferFront);
    if (row.hasDepthTexture) surface->CopyToTexture(render::kPbufferDepth);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));

    const std::array<float, 4> colour = ReadFirstTexel(*surface, surface->colourTexture, false);
    EXPECT_NEAR(colour[0], 0.25f, 0.01f);
    EXPECT_NEAR(colour[1], 0.5f, 0.01f);
    EXPECT_NEAR(colour[2], 0.75f, 0.01f);
    EXPECT_NEAR(colour[3], 1.0f, 0.01f);
    if (row.hasDepthTexture) {
      EXPECT_NEAR(ReadFirstTexel(*surface, surface->depthTexture, true)[0], 0.5f, 0.001f);
    }
    // GL keeps errors per context. The check before the read back covered the surface's context;
    // this one covers the window's, which ReadFirstTexel left current.
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// Hides extensions from Create() to force its choice of mode, then checks that the picture still
// reaches the texture.
TEST_F(MesaTargetsTest, WithoutRenderToTextureTheSurfaceFallsBackToCopying) {
  Start();
  using render::GlExtension;
  struct Row {
    std::vector<GlExtension> missing;
    int kind;
    bool isCopyMode;
    const char* reason;
  };
  // The first two rows hide the same extension, so only the kind decides: a rectangle has to copy,
  // a 2D surface does not.
  const Row rows[] = {
      {{GlExtension::WglNvRenderTextureRectangle}, render::kPbufferTextureRectangle, true,
       "a rectangle without either rectangle extension"},
      {{GlExtension::WglNvRenderTextureRectangle}, render::kPbufferTexture2D, false, "2D needs no rectangle"},
      {{GlExtension::WglArbRenderTexture}, render::kPbufferTexture2D, true, "no render-to-texture at all"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    device.MakeWindowCurrent();
    // The flags are global, so they are restored straight after Create() and before the ASSERT,
    // which could otherwise return with them still altered. The surface keeps the mode it chose,
    // so the drawing below runs with the full flags.
    const render::GLExtensionFlags saved = render::glExtensions;
    for (const GlExtension extension : row.missing) render::glExtensions.isPresent[static_cast<int>(extension)] = false;
    std::unique_ptr<Pbuffer> surface = MakeSurface("fallback", row.kind, 24, 16);
    const bool isCreated = surface->Create();
    render::glExtensions = saved;
    ASSERT_TRUE(isCreated);
    EXPECT_EQ(surface->isCopyMode, row.isCopyMode);
    surface->MakeCurrent();
    gl.ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    surface->CopyToTexture(render::kPbufferFront);
    EXPECT_NEAR(ReadFirstTexel(*surface, surface->colourTexture, false)[1], 1.0f, 0.01f);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// Binds each buffer's texture in the window's context and asks GL what is bound, next to the
// surface's own record of it.
TEST_F(MesaTargetsTest, BindAndUnbindSetTheTextureAndTheDepthFlag) {
  Start();
  std::unique_ptr<Pbuffer> surface = MakeSurface("bound", render::kPbufferTexture2D, 16, 16, 0, true);
  ASSERT_TRUE(surface->Create());
  device.MakeWindowCurrent();
  struct Row {
    int bindBuffer;
    int unbindBuffer;
    bool isDepthBoundAfterBind;
    int currentBufferAfter;
    const char* reason;
  };
  // The first row releases with kPbufferCurrent, which has to resolve to the front buffer bound
  // just before. The second shows that depth has a flag of its own and leaves currentBuffer at 0.
  const Row rows[] = {
      {render::kPbufferFront, render::kPbufferCurrent, false, 0, "front, released as the current buffer"},
      {render::kPbufferDepth, render::kPbufferDepth, true, 0, "depth sets and clears its flag"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    surface->BindTexture(row.bindBuffer);
    GLint bound = 0;
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound),
              row.bindBuffer == render::kPbufferDepth ? surface->depthTexture : surface->colourTexture);
    EXPECT_EQ(surface->isDepthBound, row.isDepthBoundAfterBind);
    surface->UnbindTexture(row.unbindBuffer);
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(surface->isDepthBound);
    EXPECT_EQ(surface->currentBuffer, row.currentBufferAfter);
  }
  // The current buffer is still the front one after both rows, so it maps to the first colour
  // attachment. An unknown buffer number gives 0 and no error.
  EXPECT_EQ(surface->BufferAttribute(render::kPbufferCurrent), static_cast<uint32_t>(GL_COLOR_ATTACHMENT0));
  EXPECT_EQ(surface->BufferAttribute(2), 0u) << "no such buffer";
}

// Checks that copy mode keeps the two colour buffers apart and makes the second texture only on
// request.
TEST_F(MesaTargetsTest, MultisampledSurfaceCopiesAndHasABackTextureOnlyWhenDoubleBuffered) {
  Start();
  for (const bool isDoubleBuffered : {false, true}) {
    SCOPED_TRACE(isDoubleBuffered ? "double-buffered" : "single");
    device.MakeWindowCurrent();  // the surface before went while current
    std::unique_ptr<Pbuffer> surface =
        MakeSurface("ms", render::kPbufferTexture2D, 32, 32, Samples(), false, isDoubleBuffered);
    ASSERT_TRUE(surface->Create());
    EXPECT_TRUE(surface->isCopyMode);
    EXPECT_EQ(surface->backTexture != 0, isDoubleBuffered);
    // Without a back texture there is nothing more to compare.
    if (!isDoubleBuffered) continue;
    // The back buffer is the second attachment; what is drawn there reaches the back
    // texture only.
    surface->MakeCurrent();
    // The first clear goes to attachment 0, where drawing starts out. Red there and green in
    // attachment 1 mean that a copy from the wrong buffer leaves the checked channel at 0.
    gl.ClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.DrawBuffer(GL_COLOR_ATTACHMENT1);
    gl.ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    // Both copies run after both clears, with attachment 1 still the draw buffer, so each has to
    // pick its source by its argument and not by what was drawn last.
    surface->CopyToTexture(render::kPbufferFront);
    surface->CopyToTexture(render::kPbufferBack);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_NEAR(ReadFirstTexel(*surface, surface->colourTexture, false)[0], 1.0f, 0.01f);
    EXPECT_NEAR(ReadFirstTexel(*surface, surface->backTexture, false)[1], 1.0f, 0.01f);
  }
}

// The caller is in the window's context when it asks for the copy. The blue texel shows that the
// copy read the surface and not the window; the handle check shows that the switch was undone.
TEST_F(MesaTargetsTest, CopyToTextureRunsInTheSurfaceContextAndGivesTheCallersBack) {
  Start();
  std::unique_ptr<Pbuffer> surface = MakeSurface("copy", render::kPbufferTexture2D, 16, 16, Samples());
  ASSERT_TRUE(surface->Create());
  surface->MakeCurrent();
  gl.ClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  device.MakeWindowCurrent();
  surface->CopyToTexture(render::kPbufferFront);
  EXPECT_EQ(platform::CurrentGLContext(), platform::WindowGLContext());
  EXPECT_NEAR(ReadFirstTexel(*surface, surface->colourTexture, false)[2], 1.0f, 0.01f);
}

// Winding is state of each GL context, with counter-clockwise as the default. Code that sets it
// for one target must therefore set it again after changing context.
TEST_F(MesaTargetsTest, FrontFaceSetInOneContextDoesNotShowInAnother) {
  Start();
  std::unique_ptr<Pbuffer> first = MakeSurface("first", render::kPbufferTexture2D, 16, 16);
  std::unique_ptr<Pbuffer> second = MakeSurface("second", render::kPbufferTexture2D, 16, 16);
  ASSERT_TRUE(first->Create());
  ASSERT_TRUE(second->Create());
  // Asks the driver itself, so the answer is that of whichever context is current at the call.
  auto frontFace = [] {
    GLint face = 0;
    gl.GetIntegerv(GL_FRONT_FACE, &face);
    return face;
  };
  first->MakeCurrent();
  gl.FrontFace(GL_CW);
  second->MakeCurrent();
  EXPECT_EQ(frontFace(), GL_CCW);
  device.MakeWindowCurrent();
  EXPECT_EQ(frontFace(), GL_CCW);
  first->MakeCurrent();
  EXPECT_EQ(frontFace(), GL_CW) << "the first context kept its own";
}

// Destroys three unlike surfaces in different orders and follows the current context after each
// one.
TEST_F(MesaTargetsTest, SurfacesGoInAnyOrderWithoutErrorOrContextLeft) {
  Start();
  // Surface 1 is current at the start. With 0, 1, 2: surface 0 goes and 1 stays current; 1 goes
  // and nothing is current, so the window is made current; 2 goes and the window stays. The last
  // order destroys the current surface first.
  const std::array<int, 3> orders[] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}};
  for (const std::array<int, 3>& order : orders) {
    SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
    std::unique_ptr<Pbuffer> surfaces[3] = {
        MakeSurface("a", render::kPbufferTexture2D, 16, 16),
        MakeSurface("b", render::kPbufferTextureRectangle, 16, 16, Samples(), true, true),
        MakeSurface("c", render::kPbufferTextureCube, 16, 16, 0, true),
    };
    for (auto& surface : surfaces) ASSERT_TRUE(surface->Create());
    surfaces[1]->MakeCurrent();
    // Going while another's context is current gives that one back; going while
    // current leaves none.
    for (const int index : order) {
      // Both handles are taken before the reset, since the surface cannot be asked for its context
      // afterwards.
      const platform::GLContextHandle before = platform::CurrentGLContext();
      const platform::GLContextHandle own = surfaces[index]->Context();
      surfaces[index].reset();
      EXPECT_EQ(platform::CurrentGLContext(), before == own ? nullptr : before);
      // GL calls, GetError among them, need a current context. It also gives the next round a
      // context to get back.
      if (!platform::CurrentGLContext()) device.MakeWindowCurrent();
      EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    EXPECT_EQ(platform::CurrentGLContext(), platform::WindowGLContext());
  }
}

// MarkLost only notes the loss; the next MakeCurrent acts on it, either rebuilding the surface and
// making it current or logging the failure and leaving the current context alone.
TEST_F(MesaTargetsTest, LostSurfaceIsMadeAgainOrSaysItCannotBe) {
  Start();
  std::unique_ptr<Pbuffer> surface = MakeSurface("lost_one", render::kPbufferTexture2D, 16, 16);
  ASSERT_TRUE(surface->Create());
  device.MakeWindowCurrent();
  surface->MarkLost();
  surface->MakeCurrent();
  EXPECT_NE(Log().find("Pbuffer lost: lost_one\nPbuffer re-created\n"), std::string::npos) << Log();
  EXPECT_EQ(platform::CurrentGLContext(), surface->Context());
  EXPECT_NE(surface->colourTexture, 0u);

  // Past the driver's samples the surface cannot be made again: nothing is made current.
  device.MakeWindowCurrent();
  surface->samples = render::glExtensions.limits.maxSamples + 1;
  surface->MarkLost();
  surface->MakeCurrent();
  // The second line of the searched text differs from that of the first loss, so the earlier entry
  // in the same log cannot satisfy this.
  EXPECT_NE(Log().find("Pbuffer lost: lost_one\nCant init Pbuffer\n"), std::string::npos) << Log();
  EXPECT_EQ(platform::CurrentGLContext(), platform::WindowGLContext());
  surface->MakeCurrent();  // stays without a surface, quietly
  EXPECT_FALSE(surface->IsCreated());
}

// A refused surface stays an object that can be called: making it current, binding it and copying
// it must all do nothing.
TEST_F(MesaTargetsTest, CreateRefusesWhatCannotBeHad) {
  Start();
  struct Row {
    int kind, width, height, samples;
    const char* reason;
  };
  // Each row has one bad value and is otherwise valid, so the refusal can come only from that
  // value.
  const Row rows[] = {
      {2, 16, 16, 0, "no such kind"},
      {render::kPbufferTexture2D, 0, 16, 0, "no width"},
      {render::kPbufferTexture2D, 16, 1 << 20, 0, "taller than the driver allows"},
      {render::kPbufferTexture2D, 16, 16, 4096, "more samples than the driver has"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    device.MakeWindowCurrent();
    std::unique_ptr<Pbuffer> surface = MakeSurface("refused", row.kind, row.width, row.height, row.samples);
    EXPECT_FALSE(surface->Create());
    EXPECT_FALSE(surface->IsCreated());
    surface->MakeCurrent();
    surface->BindTexture(0);
    surface->CopyToTexture(0);
  }
  EXPECT_EQ(platform::CurrentGLContext(), platform::WindowGLContext());
  // GL holds an error until it is read, so one check after the loop covers the calls of all rows.
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Init reads the variables, so each row sets them before Start() and shuts the device down before
// the next row.
TEST_F(MesaTargetsTest, InitMakesTheMainAndShadowTargetsForTheMode) {
  struct Row {
    float mode, samples;
    const char* line;
    int lineHeight;
    const char* reason;
  };
  // Modes outside the table are clamped to its ends: -3 gives 0 and 12 gives 7. The console's line
  // height is 22 at 640x480 and 16 in the larger modes listed.
  const Row rows[] = {
      {2.0f, 0.0f, "Render: set mode 2 (1024x768), copy: hw", 16, "the default mode"},
      {2.0f, 4.0f, "Render: set mode 2 (1024x768), copy: sw", 16, "multisampled main target"},
      // (without WGL_ARB_multisample the main target takes 0 samples: "hw", below)
      {-3.0f, 0.0f, "Render: set mode 0 (640x480), copy: hw", 22, "below the table: mode 0"},
      {12.0f, -1.0f, "Render: set mode 7 (2048x1536), copy: hw", 16, "above the table; -1 samples taken as 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    core::cvar::r_mode->floatValue = row.mode;
    core::cvar::r_samples->floatValue = row.samples;
    Start();
    const bool hasMultisample = render::glExtensions.Has(render::GlExtension::WglArbMultisample);
    // With the extension, 4 stays 4 and -1 becomes 0; without it every row expects 0.
    const int mainSamples = hasMultisample ? std::max(0, static_cast<int>(row.samples)) : 0;
    std::string line = row.line;
    // The line's last two characters are the copy mode. At 0 samples "sw" becomes "hw", and rows
    // that already end in "hw" are unchanged.
    if (mainSamples == 0) line.replace(line.size() - 2, 2, "hw");
    EXPECT_NE(Log().find(line + "\n"), std::string::npos) << Log();
    EXPECT_EQ(device.consoleLineHeight, row.lineHeight);
    ASSERT_TRUE(device.mainTarget && device.shadowTarget);
    const Pbuffer& main = *device.mainTarget->pbuffer;
    EXPECT_EQ(main.textureTarget, static_cast<uint32_t>(GL_TEXTURE_RECTANGLE_ARB));
    EXPECT_EQ(main.samples, mainSamples);
    EXPECT_EQ(device.mainTarget->drawMode, render::DrawMode::Normal);
    // The shadow target keeps its 256 x 256 size in every mode, unlike the main one.
    const Pbuffer& shadow = *device.shadowTarget->pbuffer;
    EXPECT_EQ(shadow.width, 256);
    EXPECT_EQ(shadow.height, 256);
    EXPECT_EQ(shadow.wrapMode, 1);
    EXPECT_EQ(device.shadowTarget->drawMode, render::DrawMode::ShadowCasters);
    EXPECT_EQ(platform::CurrentGLContext(), platform::WindowGLContext()) << "Init ends on the window";
    // TearDown calls Shutdown again after the last row, so a second call on a device already down
    // has to be harmless.
    device.Shutdown();
    EXPECT_FALSE(device.mainTarget || device.shadowTarget);
    EXPECT_EQ(platform::CurrentGLContext(), nullptr);
  }
}

}  // namespace
