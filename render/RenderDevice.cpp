#include "render/RenderDevice.h"

#include <string>

#include "core/Log.h"
#include "core/MessageBox.h"
#include "platform/Event.h"
#include "platform/Window.h"
#include "render/GlTable.h"

namespace render {
namespace {

const char* GlText(GLenum name) {
  const GLubyte* text = gl.GetString(name);
  return text ? reinterpret_cast<const char*>(text) : "(none)";
}

}  // namespace

bool RenderDevice::Init(const core::ViewRect& windowRect) {
  if (!platform::CreateGLContext()) {
    core::ShowMessageBox("Cant create window", "Korvel", core::MessageIcon::Error);
    platform::PostQuit();
    return false;
  }
  hasContext = true;
  std::string missing;
  if (!LoadGlTable(platform::GetGLProcAddress, &missing)) {
    const std::string text = "OpenGL entry point not found: " + missing;
    core::ShowMessageBox(text.c_str(), "Hardware not supported", core::MessageIcon::Error);
    return false;
  }
  SetDefaultState(windowRect.right, windowRect.bottom);
  // Kept in log.out until the console exists to take the device's information lines.
  WriteLogParams("Render: vendor - %s, renderer - %s", GlText(GL_VENDOR), GlText(GL_RENDERER));
  return true;
}

void RenderDevice::Shutdown() {
  ClearGlTable();
  if (hasContext) platform::DestroyGLContext();
  hasContext = false;
}

void RenderDevice::SetDefaultState(int newWidth, int newHeight) {
  width = newWidth;
  height = newHeight;
  gl.ClearDepth(1.0);
  gl.DepthFunc(GL_LEQUAL);
  gl.Enable(GL_DEPTH_TEST);
}

void RenderDevice::SetViewport(const core::ViewRect& viewport) {
  width = viewport.right - viewport.left;
  height = viewport.bottom - viewport.top;
  gl.Viewport(viewport.left, viewport.top, width, height);
}

void RenderDevice::ClearFrame() {
  gl.ClearColor(kClearRed, kClearGreen, kClearBlue, 1.0f);
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace render
