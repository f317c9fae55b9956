// A fixture for the render tests on a real driver: a private Xvfb display with Mesa's
// software OpenGL, the game window on it, a console for the variables, and a temporary
// game folder on the search list. Start() brings the render device up on a path.
#pragma once

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileText.h"
#include "TestFolder.h"
#include "XvfbServer.h"
#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/Log.h"
#include "core/ResourceList.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "render/GlTable.h"
#include "render/RenderDevice.h"

class MesaRenderTest : public ::testing::Test {
 protected:
  MesaRenderTest() : console(folder.path.string()) {}

  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    // llvmpipe registers the unwind tables of the code it compiles for drawing (a quad,
    // a generated mipmap) under the unwinder's lock, and the sanitizer's slow unwinder,
    // which the leak suppressions need, then waits on that lock for ever. Mesa's
    // interpreting driver compiles nothing. The driver is chosen when the window's
    // display is opened, so before it.
    ::setenv("GALLIUM_DRIVER", "softpipe", 1);
    ::setenv("DRAW_USE_LLVM", "0", 1);
#endif
    xvfb = std::make_unique<XvfbServer>(folder.path / "xvfb.txt", 640, 480);
    ASSERT_FALSE(xvfb->Display().empty()) << xvfb->Failure();
    if (const char* display = std::getenv("DISPLAY")) savedDisplay = display;
    ::setenv("DISPLAY", xvfb->Display().c_str(), 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    platform::SetUnattended(true);
    core::OpenLog(folder.path.c_str());
    listCount = core::GetResourceList().Count();
    core::GetResourceList().SetGameFolder(folder.path.string());
    core::AddPath(folder.path.string());
    // The device refuses to start without shader setups: an empty table in the folder
    // "shaders", which a test's own file replaces or, in the game folder, comes before.
    std::filesystem::create_directories(folder.path / "shaders");
    WriteText(folder.path / "shaders" / "shader_setup.xml", "<shaders_setup/>\n");
    ASSERT_EQ(platform::CreateGameWindow("test", 640, 480), platform::WindowError::None);
  }
  void TearDown() override {
    device.Shutdown();
    platform::DestroyGameWindow();
    core::ResetResourceList(listCount);
    platform::SetUnattended(false);
    ::unsetenv("GALLIUM_DRIVER");
    ::unsetenv("DRAW_USE_LLVM");
    xvfb.reset();
    if (savedDisplay) {
      ::setenv("DISPLAY", savedDisplay->c_str(), 1);
    } else {
      ::unsetenv("DISPLAY");
    }
  }

  void Start(int renderPath = -1) {
    core::cvar::r_renderpath->floatValue = static_cast<float>(renderPath);
    ASSERT_TRUE(device.Init(core::ViewRect{0, 0, 640, 480})) << Log();
#if defined(__SANITIZE_ADDRESS__)
    KeepDriverLoaded();
#endif
    ASSERT_EQ(device.renderPath, renderPath < 0 ? 4 : renderPath);
  }

  // One quad over a width x height viewport with identity matrices and no depth test;
  // beforeVertices sets the colour and texture coordinates all corners share.
  void DrawViewportQuad(int width, int height, const std::function<void()>& beforeVertices) {
    using render::gl;
    gl.Viewport(0, 0, width, height);
    gl.Disable(GL_DEPTH_TEST);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.Begin(GL_QUADS);
    if (beforeVertices) beforeVertices();
    gl.Vertex2f(-1, -1);
    gl.Vertex2f(1, -1);
    gl.Vertex2f(1, 1);
    gl.Vertex2f(-1, 1);
    gl.End();
    gl.Finish();
  }

  GLuint NewTexture() {
    GLuint name = 0;
    render::gl.GenTextures(1, &name);
    return name;
  }

  // A 4 x 4 cube map white on every face.
  GLuint WhiteCube() {
    const GLuint name = NewTexture();
    const std::vector<uint8_t> texels(4 * 4 * 4, 255);
    render::gl.BindTexture(GL_TEXTURE_CUBE_MAP_ARB, name);
    render::gl.TexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    render::gl.TexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    for (GLenum face = 0; face < 6; ++face) {
      render::gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                            texels.data());
    }
    return name;
  }

  // Mesa's driver keeps a few blocks until the process ends (and one of every program
  // it rejects); kept mapped to the end, it can be named in the leak check's stacks and
  // left out by name (MesaExtensionsTest.cpp holds the suppressions).
  static void KeepDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
          if (info->dlpi_name && std::string(info->dlpi_name).ends_with("_dri.so")) {
            (void)dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
          }
          return 0;
        },
        nullptr);
  }

  std::string Log() const { return ReadText(folder.path / "log.out"); }

  // How often text stands in log.out.
  int CountInLog(const std::string& text) const {
    const std::string log = Log();
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }

  TestFolder folder{"korvel-mesa-render"};
  std::unique_ptr<XvfbServer> xvfb;
  std::optional<std::string> savedDisplay;
  core::Console console;
  int listCount = 0;
  render::RenderDevice device;
};

