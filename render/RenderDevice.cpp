#include "render/RenderDevice.h"

#include <climits>
#include <string>

#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/Cp1251.h"
#include "core/Log.h"
#include "core/MessageBox.h"
#include "core/ResourceList.h"
#include "platform/Event.h"
#include "platform/Window.h"
#include "render/GlExtensions.h"
#include "render/GlTable.h"
#include "render/NvOverlay.h"
#include "render/RenderLog.h"
#include "render/RenderPath.h"
#include "render/ShaderSetup.h"
#include "render/Wgl.h"

namespace render {
namespace {

const char* GlText(GLenum name) {
  const GLubyte* text = gl.GetString(name);
  return text ? reinterpret_cast<const char*>(text) : "(none)";
}

// The window has no usable pixel format: the one start-up failure that ends the program.
bool RefuseWindow() {
  core::ShowMessageBox("Cant create window", "Korvel", core::MessageIcon::Error);
  platform::PostQuit();
  return false;
}

}  // namespace

std::string BaseDirCp1251() {
  return core::cvar::base_dir ? core::Utf8ToCp1251(core::cvar::base_dir->String())
                              : core::GetResourceList().GameFolder();
}

bool RenderDevice::Init(const core::ViewRect& windowRect) {
  if (!SetupPixelFormat()) return false;
  SetDefaultState(windowRect.right, windowRect.bottom);
  PrintRenderLine("Render: vendor - %s, renderer - %s", GlText(GL_VENDOR), GlText(GL_RENDERER));
  if (!ChooseRenderPath(*this)) return false;
  // A missing or broken "shader_setup.xml" stops the start after its box.
  if (LoadShaderSetups() != ShaderSetupLoad::Loaded) return false;
  // Materials name their textures without a folder, and the sky its meshes: the system
  // textures and the sky bring these two folders onto the search list.
  core::AddPath(BaseDirCp1251() + "\\textures\\");
  core::AddPath(BaseDirCp1251() + "\\sky\\");
  if (!CreateTargets()) return false;
  MakeWindowCurrent();
  SetAnisotropyLevel();
  return true;
}

bool RenderDevice::CreateTargets() {
  const int mode = core::cvar::r_mode ? core::cvar::r_mode->ClampedInt(0, kTargetModeCount - 1) : 2;
  consoleLineHeight = mode == 0 ? 22 : 16;
  const TargetMode size = kTargetModes[mode];
  // The settings dialog stores -1 for a list without a selection, and a negative count
  // would reach the surface: below 0 counts as none.
  const int samples = glExtensions.Has(GlExtension::WglArbMultisample) && core::cvar::r_samples
                          ? core::cvar::r_samples->ClampedInt(0, INT32_MAX)
                          : 0;
  mainTarget = std::make_unique<RenderTarget>("main_render_target");
  Pbuffer& main = *mainTarget->pbuffer;
  main.auxBuffers = 0;
  main.width = size.width;
  main.height = size.height;
  main.samples = samples;
  main.textureKind = kPbufferTextureRectangle;
  if (!main.Create()) {
    core::ShowMessageBox("Main pbuffer not created", "Korvel", core::MessageIcon::Error);
    return false;
  }
  if (glExtensions.Has(GlExtension::WglArbRenderTexture)) {
    shadowTarget = std::make_unique<RenderTarget>("main_shadow_target");
    Pbuffer& shadow = *shadowTarget->pbuffer;
    shadow.width = 256;
    shadow.height = 256;
    shadow.wrapMode = 1;
    if (!shadow.Create()) {
      core::ShowMessageBox("Shadow pbuffer not created", "Korvel", core::MessageIcon::Error);
      return false;
    }
    shadowTarget->drawMode = DrawMode::ShadowCasters;
  }
  PrintRenderLine("Render: set mode %d (%dx%d), copy: %s", mode, main.width, main.height,
                  main.isCopyMode ? "sw" : "hw");
  return true;
}

void RenderDevice::MakeWindowCurrent() {
  if (!hasContext || !platform::MakeGLContextCurrent(platform::WindowGLContext())) return;
  gl.DrawBuffer(GL_BACK);
  gl.ReadBuffer(GL_FRONT);
}

void RenderDevice::SetAnisotropyLevel() {
  const core::ConsoleEntry* variable = core::cvar::r_anisotropy;
  anisotropyLevel = variable ? variable->ClampedInt(INT32_MIN, INT32_MAX) : 1;
  if (anisotropyLevel < 0) anisotropyLevel = kRenderPaths[renderPath].defaultAnisotropy;
}

bool RenderDevice::SetupPixelFormat() {
  if (!platform::CreateGLContext()) return RefuseWindow();
  hasContext = true;
  std::string missing;
  if (!LoadGlTable(platform::GetGLProcAddress, &missing)) {
    const std::string text = "OpenGL entry point not found: " + missing;
    core::ShowMessageBox(text.c_str(), "Hardware not supported", core::MessageIcon::Error);
    return false;
  }
  // Our WGL string is made from the GL one, so that one is kept first.
  const GLubyte* extensions = gl.GetString(GL_EXTENSIONS);
  glExtensions.glString = extensions ? reinterpret_cast<const char*>(extensions) : "";
  StartWgl();
  (void)LoadExtension(GlExtension::WglGetExtensionsString);
  glExtensions.wglString = wglGetExtensionsStringARB();
  (void)LoadExtension(GlExtension::WglArbMultisample);
  // Neither the extended nor the simple pixel format can be had without it.
  if (!LoadExtension(GlExtension::WglArbPixelFormat)) return RefuseWindow();
  return true;
}

void RenderDevice::Shutdown() {
  if (gl.GetError) {
    ReleaseShaderSetups();
  } else {
    ClearShaderTables();
  }
  // Each target makes its own context current to tear down; none is current between.
  shadowTarget.reset();
  if (hasContext) (void)platform::MakeGLContextCurrent(nullptr);
  mainTarget.reset();
  RemoveNvOverlay();
  StopWgl();
  ResetExtensions();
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

namespace render {

void RenderDevice::SetDefaultCamera() {
  view.Identity();
  fieldOfViewDeg = 55.0f;
  view.Rotate(90.0f, 0.0f, 1.0f, 0.0f);
  view.Rotate(-90.0f, 1.0f, 0.0f, 0.0f);
  // The camera move translates the view by the negated vector.
  const float distance = 200.0f;
  view.Translate(-distance * view.m[2], -distance * view.m[6], -distance * view.m[10]);
}

}  // namespace render
