/*
 * Keeps one string of WGL extension names, built from what the GL context can do; StartWgl fills
 * it, and a pointer handed out before StartWgl or StopWgl runs again must not be kept.
 */
#include "render/Wgl.h"

#include <string>

#include "render/GlExtensions.h"

namespace render {
namespace {

std::string wglString;

bool HasRectangleTextures() {
  return isExtensionSupported("GL_ARB_texture_rectangle", false) ||
         isExtensionSupported("GL_EXT_texture_rectangle", false) ||
         isExtensionSupported("GL_NV_texture_rectangle", false);
}

}  // namespace

void StartWgl() {
  wglString.clear();
  // Without framebuffer objects the string stays empty, even where rectangle textures exist.
  if (!LoadExtension(GlExtension::ArbFramebufferObject)) return;
  wglString = "WGL_ARB_pixel_format WGL_ARB_pbuffer WGL_ARB_render_texture";
  if (glExtensions.limits.maxSamples >= 2) wglString += " WGL_ARB_multisample";
  if (HasRectangleTextures()) wglString += " WGL_NV_render_texture_rectangle";
}

const char* wglGetExtensionsStringARB() { return wglString.c_str(); }

void StopWgl() { wglString.clear(); }

}  // namespace render
