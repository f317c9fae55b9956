/*
 * Brings the window's GL context up and takes it down again, with the state, targets and camera
 * that depend on it. Init runs the steps in a fixed order, each relying on what the earlier ones
 * left: the context and entry points first, then the render path, the shaders, the targets and the
 * effects. The first failing step ends Init with false and leaves what was already made in place.
 * Shutdown therefore tests for a context and a GL table before using them, and destroys the
 * context after everything that lives in it.
 */
#include "render/RenderDevice.h"

#include <climits>
#include <cstdio>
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
#include "render/PostProcess.h"
#include "render/RenderLog.h"
#include "render/RenderPath.h"
#include "render/SceneObjectServices.h"
#include "render/ShaderSetup.h"
#include "render/TextureManager.h"
#include "render/Wgl.h"

namespace render {
namespace {

const char* GlText(GLenum name) {
  // glGetString gives null on failure, and a null handed to a %s format is undefined, so a
  // placeholder takes its place.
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

RenderDevice::RenderDevice() = default;
RenderDevice::~RenderDevice() = default;

bool RenderDevice::Init(const core::ViewRect& windowRect) {
  // The system textures go up without anisotropy; the filtering step sets the level.
  anisotropyLevel = 0;
  core::AddPath(BaseDirCp1251());
  if (!SetupPixelFormat()) return false;
  // The rectangle is taken to start at 0, 0, so its right and bottom edges serve as width and
  // height.
  SetDefaultState(windowRect.right, windowRect.bottom);
  PrintRenderLine("Render: vendor - %s, renderer - %s", GlText(GL_VENDOR), GlText(GL_RENDERER));
  // The path has to be chosen before the shader setups, which are read for that path, and before
  // ReportFiltering, which indexes kRenderPaths with it.
  if (!ChooseRenderPath(*this)) return false;
  // A missing or broken "shader_setup.xml" stops the start after its box.
  if (LoadShaderSetups() != ShaderSetupLoad::Loaded) return false;
  CreateSystemTextures();
  LoadSkyMeshes();
  if (!CreateTargets()) return false;
  if (resources.postProcess && !resources.postProcess->LoadPostProcessSetups(*this)) {
    core::ShowMessageBox("Error loading postprocess setup", "Korvel", core::MessageIcon::Error);
    return false;
  }
  MakeWindowCurrent();
  Vegetation::Create();
  // ReportFiltering below reads the current values, so both flags are cleared and from here on
  // mark only later changes.
  if (core::cvar::r_trilinear) core::cvar::r_trilinear->modified = false;
  if (core::cvar::r_anisotropy) core::cvar::r_anisotropy->modified = false;
  ReportFiltering(mainTarget->pbuffer->samples);
  WallMarks::Init();
  return true;
}

bool RenderDevice::CreateTargets() {
  // Held to the table's range: r_mode 9 becomes 7, giving 2048 x 1536. Without the variable mode 2
  // applies, 1024 x 768.
  const int mode = core::cvar::r_mode ? core::cvar::r_mode->ClampedInt(0, kTargetModeCount - 1) : 2;
  consoleLineHeight = mode == 0 ? 22 : 16;
  const TargetMode size = kTargetModes[mode];
  // The settings dialog stores -1 for a list without a selection, and a negative count
  // would reach the surface: below 0 counts as none.
  const int samples = glExtensions.Has(GlExtension::WglArbMultisample) && core::cvar::r_samples
                          ? core::cvar::r_samples->ClampedInt(0, INT32_MAX)
                          : 0;
  // The member owns the target before Create is tried, so after a failure Shutdown still finds it
  // and tears it down.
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
  // Without this extension shadowTarget stays null and the start still succeeds, so users of the
  // shadow target must test the pointer.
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
  // When the switch fails, the buffer selection is skipped, as it would otherwise change whichever
  // context is still current.
  if (!hasContext || !platform::MakeGLContextCurrent(platform::WindowGLContext())) return;
  gl.DrawBuffer(GL_BACK);
  gl.ReadBuffer(GL_FRONT);
}

void RenderDevice::ReportFiltering(int samples) {
  const core::ConsoleEntry* variable = core::cvar::r_anisotropy;
  // The full int range as limits means that negative values survive to the next line, where they
  // select the path's default. A missing variable counts as 1, reported as "disabled".
  anisotropyLevel = variable ? variable->ClampedInt(INT32_MIN, INT32_MAX) : 1;
  if (anisotropyLevel < 0) anisotropyLevel = kRenderPaths[renderPath].defaultAnisotropy;
  const bool isTrilinear = !core::cvar::r_trilinear || core::cvar::r_trilinear->Float() != 0.0f;
  char anisotropy[16] = "disabled";
  // Levels 0 and 1 both keep the text "disabled"; 8 prints "8x".
  if (anisotropyLevel >= 2) std::snprintf(anisotropy, sizeof anisotropy, "%dx", anisotropyLevel);
  char multisampling[16] = "none";
  if (samples != 0) std::snprintf(multisampling, sizeof multisampling, "%dx", samples);
  PrintRenderLine("Render: set filtering quality %s, aniso %s, msaa %s", isTrilinear ? "trilinear" : "bilinear",
                  anisotropy, multisampling);
}

bool RenderDevice::SetupPixelFormat() {
  if (!platform::CreateGLContext()) return RefuseWindow();
  // Set before the entry points are loaded, so that Shutdown destroys the context even when one of
  // them is missing.
  hasContext = true;
  std::string missing;
  // Needs the context made above: WGL resolves entry points only while a context is current.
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
  WallMarks::Release();
  ForgetEffectResources();
  if (hasContext) RestoreLinearGamma();
  // A filled entry stands for the whole GL table: after a start that failed before loading it, no
  // GL call may be made here.
  if (gl.GetError) {
    for (uint32_t* name : {&systemTextures.normalization, &systemTextures.specular}) {
      if (*name == 0) continue;
      // The texture manager gets the first try at the name; GL deletes it directly only when there
      // is no manager or the manager reports that it did not release it.
      if (!resources.textures || !resources.textures->ReleaseTexture(*name, true)) gl.DeleteTextures(1, name);
      *name = 0;
    }
    ReleaseShaderSetups();
  } else {
    ClearShaderTables();
  }
  // The effects' programs and targets go while their contexts are still there.
  if (resources.postProcess) resources.postProcess->Release();
  Vegetation::Destroy();
  // Clears the remaining names and puts the mesh slots back to -1, so no stale name or slot is
  // read after the shutdown.
  systemTextures = SystemTextures{};
  // Each target makes its own context current to tear down; none is current between.
  environmentTarget.reset();
  shadowTarget.reset();
  if (hasContext) (void)platform::MakeGLContextCurrent(nullptr);
  mainTarget.reset();
  RemoveNvOverlay();
  StopWgl();
  ResetExtensions();
  // Comes after the targets and programs are gone, since deleting them still goes through the
  // table.
  ClearGlTable();
  if (hasContext) platform::DestroyGLContext();
  // A second Shutdown then skips the gamma and context steps.
  hasContext = false;
}

void RenderDevice::SetDefaultState(int newWidth, int newHeight) {
  width = newWidth;
  height = newHeight;
  gl.ClearDepth(1.0);
  // Less-or-equal lets a later pass over the same geometry draw at the depth the first one wrote;
  // a strict less would reject it.
  gl.DepthFunc(GL_LEQUAL);
  gl.ShadeModel(GL_SMOOTH);
  gl.Enable(GL_DEPTH_TEST);
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  // Each scene pass loads its own projection; this one only has to be valid.
  glu.Perspective(1.0, height > 0 ? double(width) / double(height) : 1.0, 1.0, 30000.0);
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  gl.Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
  // Back faces are dropped and counter-clockwise counts as front, so geometry wound the other way
  // disappears under this default state.
  gl.Enable(GL_CULL_FACE);
  gl.CullFace(GL_BACK);
  gl.FrontFace(GL_CCW);
  gl.EnableClientState(GL_VERTEX_ARRAY);
}

void RenderDevice::SetViewport(const core::ViewRect& viewport) {
  // The stored size is the extent, not the far edge: left 10 and right 810 give a width of 800.
  width = viewport.right - viewport.left;
  height = viewport.bottom - viewport.top;
  gl.Viewport(viewport.left, viewport.top, width, height);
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
  // Elements 2, 6 and 10 are the third row of the column-order matrix, the view's depth axis in
  // world terms. It has unit length because only rotations came before, so the move is exactly 200
  // units; it has to follow the rotations, which determine that axis.
  view.Translate(-distance * view.m[2], -distance * view.m[6], -distance * view.m[10]);
}

}  // namespace render
