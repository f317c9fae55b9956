// The GL and WGL extension loader: one flag per extension, both extension strings and
// the limits the loaders query, in one process-wide record, and one loader per
// extension that tests the names, sets the flag and fetches the extension's group of
// entry points into `gl` (GlTable.h).
//
// Presence comes from the extension strings only. An advertised extension whose entry
// points the driver does not all return counts as absent, with one log line naming the
// first missing one, so nothing ever calls a null entry. The WGL string is our own
// layer's (Wgl.h). Main thread only, with the window's context current.
#pragma once

#include <cstdint>
#include <string>

namespace render {

// X(id, names tested in order, separated by blanks). The row marked "ours" is not
// tested by the render-path choice: it is what our WGL layer stands on (Wgl.h).
#define KORVEL_GL_EXTENSIONS(X)                                                        \
  X(ArbMultitexture, "GL_ARB_multitexture")                                            \
  X(ArbMultisample, "GL_ARB_multisample")                                              \
  X(ArbTextureBorderClamp, "GL_ARB_texture_border_clamp")                              \
  X(ArbTextureCompression, "GL_ARB_texture_compression")                               \
  X(TextureCubeMap, "GL_ARB_texture_cube_map GL_EXT_texture_cube_map")                 \
  X(TextureMirroredRepeat, "GL_ARB_texture_mirrored_repeat GL_IBM_texture_mirrored_repeat") \
  X(TextureRectangle,                                                                  \
    "GL_ARB_texture_rectangle GL_EXT_texture_rectangle GL_NV_texture_rectangle")       \
  X(ArbVertexBufferObject, "GL_ARB_vertex_buffer_object")                              \
  X(ArbVertexProgram, "GL_ARB_vertex_program")                                         \
  X(ArbFragmentProgram, "GL_ARB_fragment_program")                                     \
  X(AtiFragmentShader, "GL_ATI_fragment_shader")                                       \
  X(ExtDrawRangeElements, "GL_EXT_draw_range_elements")                                \
  X(ExtTexture3D, "GL_EXT_texture3D")                                                  \
  X(NvFragmentProgramOption, "GL_NV_fragment_program_option")                          \
  X(NvFragmentProgram2, "GL_NV_fragment_program2")                                     \
  X(NvRegisterCombiners, "GL_NV_register_combiners")                                   \
  X(NvRegisterCombiners2, "GL_NV_register_combiners2")                                 \
  X(NvTextureExpandNormal, "GL_NV_texture_expand_normal")                              \
  X(NvTextureShader, "GL_NV_texture_shader")                                           \
  X(NvVertexProgram2Option, "GL_NV_vertex_program2_option")                            \
  X(NvVertexProgram3, "GL_NV_vertex_program3")                                         \
  X(SgisGenerateMipmap, "GL_SGIS_generate_mipmap")                                     \
  X(WglArbMultisample, "WGL_ARB_multisample")                                          \
  X(WglArbPbuffer, "WGL_ARB_pbuffer")                                                  \
  X(WglArbPixelFormat, "WGL_ARB_pixel_format")                                         \
  X(WglArbRenderTexture, "WGL_ARB_render_texture")                                     \
  X(WglAtiRenderTextureRectangle, "WGL_ATI_render_texture_rectangle")                  \
  X(WglNvRenderTextureRectangle, "WGL_NV_render_texture_rectangle")                    \
  X(WglGetExtensionsString, "")                                                        \
  X(ArbFramebufferObject, "GL_ARB_framebuffer_object") /* ours */

enum class GlExtension {
#define KORVEL_GL_EXTENSION_ID(id, names) id,
  KORVEL_GL_EXTENSIONS(KORVEL_GL_EXTENSION_ID)
#undef KORVEL_GL_EXTENSION_ID
  Count
};

constexpr int kGlExtensionCount = static_cast<int>(GlExtension::Count);

// What the loaders query. Of these the texture-unit counts and the vertex-program
// parameter limit choose the render path; the WGL layer reads maxSamples; the others
// are kept only.
struct GlLimits {
  int32_t textureUnits = 0;        // GL_MAX_TEXTURE_UNITS_ARB
  int32_t textureImageUnits = 0;   // GL_MAX_TEXTURE_IMAGE_UNITS_ARB
  int32_t fragmentInstructions = 0;  // native limits of fragment programs
  int32_t fragmentAluInstructions = 0;
  int32_t fragmentTexInstructions = 0;
  int32_t fragmentTexIndirections = 0;
  int32_t fragmentAttribs = 0;
  int32_t fragmentParameters = 0;
  int32_t fragmentTemporaries = 0;
  int32_t vertexInstructions = 0;  // native limits of vertex programs
  int32_t vertexAttribs = 0;
  int32_t vertexParameters = 0;
  int32_t vertexTemporaries = 0;
  int32_t vertexAddressRegisters = 0;
  int32_t maxSamples = 0;          // GL_MAX_SAMPLES of framebuffer objects
};

struct GLExtensionFlags {
  std::string glString;       // glGetString(GL_EXTENSIONS), kept at start
  std::string wglString;      // wglGetExtensionsStringARB(), kept at start
  std::string overlayString;  // names the NV overlay supplies (NvOverlay.h), else empty
  bool isPresent[kGlExtensionCount] = {};
  GlLimits limits;

  bool Has(GlExtension extension) const { return isPresent[static_cast<int>(extension)]; }
};

extern GLExtensionFlags glExtensions;

// The name test: the first occurrence of name in the WGL string (wgl true) or in the
// GL string counts when the string ends right after it or a blank follows; nothing
// else is looked at, not even the character before it. The GL test also looks at the
// overlay's names. An empty name is never present.
bool isExtensionSupported(const char* name, bool wgl);

// The loader of one extension: clears its flag, tests its names in order and sets the
// flag at the first that passes; then fetches its entry points and makes its queries.
// Returns the flag. WglGetExtensionsString is ours and present once the WGL layer has
// made its string.
bool LoadExtension(GlExtension extension);

// The extension's first name, for log lines.
const char* ExtensionName(GlExtension extension);

// Back to the zero record of start (the device shuts down; tests).
void ResetExtensions();

}  // namespace render
