// The one table of GL entry points. Every GL call of the renderer goes through `gl`,
// so the renderer runs on whatever the driver offers and tests can put recording
// functions in its place.
//
// The core entries below are loaded when the render device starts; a missing one stops
// the start. Each extension's entries form a group of their own, fetched by the
// extension loader (GlExtensions.h) only when the driver advertises the extension:
// under glvnd a lookup hands out a stub even for a function the driver lacks, so an
// entry of an absent extension is never fetched, let alone called.
//
// An entry is named by the GL function without its "gl" prefix; its type is the one the
// GL headers give that function, so a list holds names only.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1  // the prototypes give the entries their types
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <span>
#include <string>

// X(name): the entry point "gl" name.
#define KORVEL_GL_ENTRY_POINTS(X)                                                   \
  X(Viewport) X(ClearColor) X(ClearDepth) X(Clear) X(Enable) X(DepthFunc)           \
  X(Ortho) X(PolygonMode) X(TexEnvi) X(CallList)                                    \
  X(ReadPixels) X(GetString) X(GetError) X(GetIntegerv) X(PixelStorei)              \
  X(GenTextures) X(DeleteTextures) X(BindTexture) X(TexImage2D) X(TexParameteri)    \
  X(TexParameterf) X(GetTexImage) X(GetTexLevelParameteriv) X(TexImage1D)            \
  X(GetTexParameteriv) X(GetTexParameterfv) X(Disable) X(IsEnabled) X(BlendFunc)     \
  X(GenLists) X(NewList) X(EndList) X(DeleteLists) X(GetTexEnviv) X(MatrixMode)     \
  X(LoadIdentity) X(LoadMatrixf) X(Begin) X(End) X(Vertex2f) X(Color4f) X(TexCoord2f) X(Finish) \
  X(MultMatrixf)                                                        \
  X(DrawBuffer) X(ReadBuffer) X(ShadeModel) X(Hint) X(EnableClientState) X(DepthMask)  \
  X(CullFace) X(FrontFace) X(AlphaFunc) X(ColorMask) X(PolygonOffset) X(ClearStencil)  \
  X(GetFloatv) X(Flush) X(TexEnvfv) KORVEL_GL_MESH_DRAWING(X) KORVEL_GL_EFFECTS(X)

// What the scene pass and mesh drawing call beside the above: vertex arrays, the depth
// and scissor state of shader passes, the matrix stack of the sky, the fog state.
#define KORVEL_GL_MESH_DRAWING(X)                                                   \
  X(DepthRange) X(Scissor) X(DisableClientState) X(VertexPointer) X(NormalPointer)  \
  X(TexCoordPointer) X(DrawElements) X(PushMatrix) X(PopMatrix) X(Translatef)       \
  X(Scalef) X(Fogi) X(Fogf) X(Fogfv)

// What the effects draw with: wallmark stencil stamps, particle arrays, flare and shaft
// quads in immediate mode, and the frames video planes replace in their textures.
#define KORVEL_GL_EFFECTS(X)                                                        \
  X(StencilFunc) X(StencilOp) X(DrawArrays) X(ColorPointer) X(Vertex3f) X(TexCoord3f) \
  X(TexSubImage2D)

#define KORVEL_GL_ARB_MULTITEXTURE(X)                                               \
  X(ActiveTextureARB) X(ClientActiveTextureARB)                                     \
  X(MultiTexCoord1dARB) X(MultiTexCoord1dvARB) X(MultiTexCoord1fARB)                \
  X(MultiTexCoord1fvARB) X(MultiTexCoord1iARB) X(MultiTexCoord1ivARB)               \
  X(MultiTexCoord1sARB) X(MultiTexCoord1svARB) X(MultiTexCoord2dARB)                \
  X(MultiTexCoord2dvARB) X(MultiTexCoord2fARB) X(MultiTexCoord2fvARB)               \
  X(MultiTexCoord2iARB) X(MultiTexCoord2ivARB) X(MultiTexCoord2sARB)                \
  X(MultiTexCoord2svARB) X(MultiTexCoord3dARB) X(MultiTexCoord3dvARB)               \
  X(MultiTexCoord3fARB) X(MultiTexCoord3fvARB) X(MultiTexCoord3iARB)                \
  X(MultiTexCoord3ivARB) X(MultiTexCoord3sARB) X(MultiTexCoord3svARB)               \
  X(MultiTexCoord4dARB) X(MultiTexCoord4dvARB) X(MultiTexCoord4fARB)                \
  X(MultiTexCoord4fvARB) X(MultiTexCoord4iARB) X(MultiTexCoord4ivARB)               \
  X(MultiTexCoord4sARB) X(MultiTexCoord4svARB)

#define KORVEL_GL_ARB_TEXTURE_COMPRESSION(X)                                        \
  X(CompressedTexImage3DARB) X(CompressedTexImage2DARB) X(CompressedTexImage1DARB)  \
  X(CompressedTexSubImage3DARB) X(CompressedTexSubImage2DARB)                       \
  X(CompressedTexSubImage1DARB) X(GetCompressedTexImageARB)

#define KORVEL_GL_ARB_VERTEX_BUFFER_OBJECT(X)                                       \
  X(BindBufferARB) X(DeleteBuffersARB) X(GenBuffersARB) X(IsBufferARB)              \
  X(BufferDataARB) X(BufferSubDataARB) X(GetBufferSubDataARB) X(MapBufferARB)       \
  X(UnmapBufferARB) X(GetBufferParameterivARB) X(GetBufferPointervARB)

// The program functions that the vertex and the fragment program extensions share.
#define KORVEL_GL_ARB_PROGRAM(X)                                                    \
  X(ProgramStringARB) X(BindProgramARB) X(DeleteProgramsARB) X(GenProgramsARB)      \
  X(ProgramEnvParameter4dARB) X(ProgramEnvParameter4dvARB)                          \
  X(ProgramEnvParameter4fARB) X(ProgramEnvParameter4fvARB)                          \
  X(ProgramLocalParameter4dARB) X(ProgramLocalParameter4dvARB)                      \
  X(ProgramLocalParameter4fARB) X(ProgramLocalParameter4fvARB)                      \
  X(GetProgramEnvParameterdvARB) X(GetProgramEnvParameterfvARB)                     \
  X(GetProgramLocalParameterdvARB) X(GetProgramLocalParameterfvARB)                 \
  X(GetProgramivARB) X(GetProgramStringARB) X(IsProgramARB)

// Vertex attribute queries, fetched by both program loaders as well.
#define KORVEL_GL_ARB_VERTEX_ATTRIB_QUERIES(X)                                      \
  X(GetVertexAttribdvARB) X(GetVertexAttribfvARB) X(GetVertexAttribivARB)           \
  X(GetVertexAttribPointervARB)

// The rest of GL_ARB_vertex_program: attributes and their arrays.
#define KORVEL_GL_ARB_VERTEX_ATTRIBS(X)                                             \
  X(VertexAttrib1dARB) X(VertexAttrib1dvARB) X(VertexAttrib1fARB)                   \
  X(VertexAttrib1fvARB) X(VertexAttrib1sARB) X(VertexAttrib1svARB)                  \
  X(VertexAttrib2dARB) X(VertexAttrib2dvARB) X(VertexAttrib2fARB)                   \
  X(VertexAttrib2fvARB) X(VertexAttrib2sARB) X(VertexAttrib2svARB)                  \
  X(VertexAttrib3dARB) X(VertexAttrib3dvARB) X(VertexAttrib3fARB)                   \
  X(VertexAttrib3fvARB) X(VertexAttrib3sARB) X(VertexAttrib3svARB)                  \
  X(VertexAttrib4NbvARB) X(VertexAttrib4NivARB) X(VertexAttrib4NsvARB)              \
  X(VertexAttrib4NubARB) X(VertexAttrib4NubvARB) X(VertexAttrib4NuivARB)            \
  X(VertexAttrib4NusvARB) X(VertexAttrib4bvARB) X(VertexAttrib4dARB)                \
  X(VertexAttrib4dvARB) X(VertexAttrib4fARB) X(VertexAttrib4fvARB)                  \
  X(VertexAttrib4ivARB) X(VertexAttrib4sARB) X(VertexAttrib4svARB)                  \
  X(VertexAttrib4ubvARB) X(VertexAttrib4uivARB) X(VertexAttrib4usvARB)              \
  X(VertexAttribPointerARB) X(EnableVertexAttribArrayARB)                           \
  X(DisableVertexAttribArrayARB)

#define KORVEL_GL_ATI_FRAGMENT_SHADER(X)                                            \
  X(GenFragmentShadersATI) X(BindFragmentShaderATI) X(DeleteFragmentShaderATI)      \
  X(BeginFragmentShaderATI) X(EndFragmentShaderATI) X(PassTexCoordATI)              \
  X(SampleMapATI) X(ColorFragmentOp1ATI) X(ColorFragmentOp2ATI)                     \
  X(ColorFragmentOp3ATI) X(AlphaFragmentOp1ATI) X(AlphaFragmentOp2ATI)              \
  X(AlphaFragmentOp3ATI) X(SetFragmentShaderConstantATI)

#define KORVEL_GL_EXT_DRAW_RANGE_ELEMENTS(X) X(DrawRangeElementsEXT)

#define KORVEL_GL_EXT_TEXTURE3D(X) X(TexImage3DEXT)

#define KORVEL_GL_NV_REGISTER_COMBINERS(X)                                          \
  X(CombinerParameterfvNV) X(CombinerParameterfNV) X(CombinerParameterivNV)         \
  X(CombinerParameteriNV) X(CombinerInputNV) X(CombinerOutputNV)                    \
  X(FinalCombinerInputNV) X(GetCombinerInputParameterfvNV)                          \
  X(GetCombinerInputParameterivNV) X(GetCombinerOutputParameterfvNV)                \
  X(GetCombinerOutputParameterivNV) X(GetFinalCombinerInputParameterfvNV)           \
  X(GetFinalCombinerInputParameterivNV)

#define KORVEL_GL_NV_REGISTER_COMBINERS2(X)                                         \
  X(CombinerStageParameterfvNV) X(GetCombinerStageParameterfvNV)

// Framebuffer objects: what our WGL layer offers in the pbuffer's place (Wgl.h).
#define KORVEL_GL_ARB_FRAMEBUFFER_OBJECT(X)                                         \
  X(IsRenderbuffer) X(BindRenderbuffer) X(DeleteRenderbuffers) X(GenRenderbuffers)  \
  X(RenderbufferStorage) X(GetRenderbufferParameteriv) X(IsFramebuffer)             \
  X(BindFramebuffer) X(DeleteFramebuffers) X(GenFramebuffers)                       \
  X(CheckFramebufferStatus) X(FramebufferTexture1D) X(FramebufferTexture2D)         \
  X(FramebufferTexture3D) X(FramebufferRenderbuffer)                                \
  X(GetFramebufferAttachmentParameteriv) X(GenerateMipmap) X(BlitFramebuffer)       \
  X(RenderbufferStorageMultisample) X(FramebufferTextureLayer)

// Every group, for the table's declaration.
#define KORVEL_GL_EXTENSION_ENTRY_POINTS(X)                                         \
  KORVEL_GL_ARB_MULTITEXTURE(X) KORVEL_GL_ARB_TEXTURE_COMPRESSION(X)                \
  KORVEL_GL_ARB_VERTEX_BUFFER_OBJECT(X) KORVEL_GL_ARB_PROGRAM(X)                    \
  KORVEL_GL_ARB_VERTEX_ATTRIB_QUERIES(X) KORVEL_GL_ARB_VERTEX_ATTRIBS(X)            \
  KORVEL_GL_ATI_FRAGMENT_SHADER(X) KORVEL_GL_EXT_DRAW_RANGE_ELEMENTS(X)             \
  KORVEL_GL_EXT_TEXTURE3D(X) KORVEL_GL_NV_REGISTER_COMBINERS(X)                     \
  KORVEL_GL_NV_REGISTER_COMBINERS2(X) KORVEL_GL_ARB_FRAMEBUFFER_OBJECT(X)

namespace render {

struct GlTable {
#define KORVEL_GL_DECLARE(name) decltype(&::gl##name) name = nullptr;
  KORVEL_GL_ENTRY_POINTS(KORVEL_GL_DECLARE)
  KORVEL_GL_EXTENSION_ENTRY_POINTS(KORVEL_GL_DECLARE)
#undef KORVEL_GL_DECLARE
};

extern GlTable gl;

// The GLU functions the renderer calls (mipmap chains without GL_SGIS_generate_mipmap,
// the start-up projection). They are the library's own, filled in from the start, and
// call the driver directly; tests may put recording functions in their place.
struct GluTable {
  decltype(&::gluBuild1DMipmaps) Build1DMipmaps = ::gluBuild1DMipmaps;
  decltype(&::gluBuild2DMipmaps) Build2DMipmaps = ::gluBuild2DMipmaps;
  decltype(&::gluPerspective) Perspective = ::gluPerspective;
  decltype(&::gluScaleImage) ScaleImage = ::gluScaleImage;
};

extern GluTable glu;

// Looks up an entry point by its full name ("glViewport"); null when absent.
using GlLoader = void* (*)(const char* name);

// One entry of a group: its full name and how its address lands in a table.
struct GlEntry {
  const char* name;
  void (*store)(GlTable& table, void* address);
};

#define KORVEL_GL_ENTRY(name)                                                       \
  ::render::GlEntry{"gl" #name, [](::render::GlTable& table, void* address) {       \
                      table.name = reinterpret_cast<decltype(table.name)>(address); \
                    }},

// Fills `table` with the entries from the loader. False at the first entry the loader
// does not know; its name is then in *missing (when given), and the entries before it
// are already in the table.
[[nodiscard]] bool LoadGlEntries(GlLoader loader, std::span<const GlEntry> entries,
                                 GlTable& table, std::string* missing);

// Empties `gl` and fills its core entries from the loader. False when a core entry is
// missing; its name is then in *missing (when given) and `gl` is left as it was.
[[nodiscard]] bool LoadGlTable(GlLoader loader, std::string* missing);

// The loader the core entries came from; the extension loader fetches its groups
// through it. Null before LoadGlTable and after ClearGlTable.
GlLoader CurrentGlLoader();

// Empties `gl` again (after the context is gone).
void ClearGlTable();

}  // namespace render
