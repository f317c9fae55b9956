// Our WGL. Windows reaches pixel formats, pbuffers, render-to-texture and multisampled
// surfaces through WGL extensions; here the window's context comes from the platform
// layer, and what stands in the pbuffer's place is the GL's own framebuffer objects.
// This layer names what it can offer in the WGL extension string the renderer tests,
// so the renderer's checks read as they were written:
//   WGL_ARB_pixel_format, WGL_ARB_pbuffer, WGL_ARB_render_texture  with framebuffer objects;
//   WGL_ARB_multisample              with multisampled renderbuffers and blits (both are
//                                    framebuffer-object functions) of 2 samples or more;
//   WGL_NV_render_texture_rectangle  with framebuffer objects and rectangle textures.
// The surfaces themselves are the render targets' business.
#pragma once

namespace render {

// Loads the framebuffer-object group and makes the string from the driver's GL
// extension string (glExtensions.glString must be kept already). Once per context.
void StartWgl();

// The WGL extension string of the window; empty before StartWgl.
const char* wglGetExtensionsStringARB();

// Forgets the string (the context is gone).
void StopWgl();

}  // namespace render
