// A fixture for the render tests on a real driver: a private Xvfb display with Mesa's
// software OpenGL, the game window on it, a console for the variables, and a temporary
// game folder on the search list. Start() brings the render device up on a path.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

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
    ASSERT_EQ(platform::CreateGameWindow("test", 640, 480), platform::WindowError::None);
  }
  void TearDown() override {
    device.Shutdown();
    platform::DestroyGameWindow();
    core::ResetResourceList(listCount);
    platform::SetUnattended(false);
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
    ASSERT_EQ(device.renderPath, renderPath < 0 ? 4 : renderPath);
  }

  GLuint NewTexture() {
    GLuint name = 0;
    render::gl.GenTextures(1, &name);
    return name;
  }

  std::string Log() const { return ReadText(folder.path / "log.out"); }

  TestFolder folder{"korvel-mesa-render"};
  std::unique_ptr<XvfbServer> xvfb;
  std::optional<std::string> savedDisplay;
  core::Console console;
  int listCount = 0;
  render::RenderDevice device;
};

