// The drawing interface of on-screen text over GL and the texture manager, and the
// interface layer's state around the scene's interface objects.
#include "render/GlQuadDraw.h"

#include "render/GlTable.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"

namespace render {

// Draws textured quads and triangles for text and interface through GL's fixed-function pipeline,
// and passes texture loading, naming and release on to the texture manager. Begin2D or
// BeginInterfaceLayer sets up a 1024 x 768 space, the setters then change colour, blending and
// texturing, and the draw calls send their vertices at once. The class keeps no drawing state of
// its own: it all lives in GL, so each setting lasts until another call changes it. PushTransform
// needs its PopTransform, and BeginInterfaceLayer its EndInterfaceLayer.
void GlQuadDraw::ReleaseTexture(uint32_t texture) { (void)textures.ReleaseTexture(texture, false); }

std::string GlQuadDraw::TextureName(uint32_t texture) const { return textures.FindByHandle(texture).name; }

uint32_t GlQuadDraw::DefaultTexture() const { return textures.DefaultTexture(); }

// Video planes have always asked for their texture under this name; it keeps no name in
// the manager, so every plane gets a texture of its own.
uint32_t GlQuadDraw::CreateTexture(int width, int height, int bitsPerPixel) {
  return textures.CreateTexture("texture256x256", 0, width, height, bitsPerPixel);
}

// Overwrites level 0 from texel (0, 0), so the texture must already have storage of at least width
// x height. The pixels hold 4 bytes each with alpha, otherwise 3.
void GlQuadDraw::ReplaceTextureRegion(uint32_t texture, int width, int height, bool hasAlpha,
                                      const uint8_t* pixels) {
  if (texture == 0 || !pixels || width < 1 || height < 1) return;
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);  // RGB rows are packed, not padded to 4 bytes
  gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, hasAlpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, pixels);
  // Back to GL's default, which uploads elsewhere may count on.
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

uint32_t GlQuadDraw::LoadTextureWithFlags(const char* name, uint32_t flags) {
  return textures.LoadTexture(name, flags);
}

void GlQuadDraw::Begin2D() {
  // GL calls act on the current context, so the window's must be selected before any state is set.
  device.MakeWindowCurrent();
  // Shader passes leave programs, units and blending behind them.
  if (device.mainTarget) device.mainTarget->ApplyShaderPass(-1);
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  // Here y runs upwards from the bottom edge, the reverse of BeginInterfaceLayer. The matrices are
  // replaced, not pushed, so there is nothing to pop afterwards.
  gl.Ortho(0.0, 1024.0, 0.0, 768.0, -1.0, 1.0);
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  // Enabling 2D texturing affects only the active unit, so unit 0 is selected first.
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  gl.Enable(GL_TEXTURE_2D);
  // Without depth testing, later quads cover earlier ones, and with depth writes off the scene's
  // depth values stay as they are.
  gl.Disable(GL_DEPTH_TEST);
  gl.DepthMask(GL_FALSE);
  gl.Disable(GL_ALPHA_TEST);
  gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
  gl.Disable(GL_CULL_FACE);
  SetBlending(true);
}

void GlQuadDraw::BeginInterfaceLayer() {
  gl.MatrixMode(GL_MODELVIEW);
  gl.PushMatrix();
  gl.LoadIdentity();
  gl.MatrixMode(GL_PROJECTION);
  gl.PushMatrix();
  gl.LoadIdentity();
  device.MakeWindowCurrent();
  if (device.mainTarget) device.mainTarget->ApplyShaderPass(-1);
  // Ortho multiplies into the current matrix, hence the identity loaded before. Near and far are
  // distances along -z, so vertices with z from -20000 to 10000 are visible.
  gl.Ortho(0.0, 1024.0, 768.0, 0.0, -10000.0, 20000.0);
  gl.DepthMask(GL_FALSE);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_ALPHA_TEST);
  SetBlending(true);
  gl.Enable(GL_TEXTURE_2D);
  // Leaves the model-view matrix selected, so matrix calls made while drawing the objects do not
  // alter the projection.
  gl.MatrixMode(GL_MODELVIEW);
}

// Only the matrices return to their saved values; the switches get fixed settings, whatever they
// were before the layer began.
void GlQuadDraw::EndInterfaceLayer() {
  gl.Disable(GL_TEXTURE_2D);
  gl.Disable(GL_ALPHA_TEST);
  gl.Disable(GL_BLEND);
  gl.Enable(GL_DEPTH_TEST);
  gl.DepthMask(GL_TRUE);
  gl.MatrixMode(GL_PROJECTION);
  gl.PopMatrix();
  gl.MatrixMode(GL_MODELVIEW);
  gl.PopMatrix();
}

void GlQuadDraw::BindTexture(uint32_t texture) { gl.BindTexture(GL_TEXTURE_2D, texture); }

void GlQuadDraw::SetColor(float r, float g, float b, float a) { gl.Color4f(r, g, b, a); }

// Turning blending on also selects the normal alpha factors, so this call ends additive blending
// as well.
void GlQuadDraw::SetBlending(bool isOn) {
  if (!isOn) {
    gl.Disable(GL_BLEND);
    return;
  }
  gl.Enable(GL_BLEND);
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GlQuadDraw::SetAdditiveBlending() {
  gl.Enable(GL_BLEND);
  // The picture behind is kept in full and the source is added, scaled by its alpha: 100 at alpha
  // 0.5 over 80 gives 130.
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
}

void GlQuadDraw::SetTexturing(bool isOn) {
  if (isOn) {
    gl.Enable(GL_TEXTURE_2D);
  } else {
    gl.Disable(GL_TEXTURE_2D);
  }
}

// Multiplies onto the current matrix, so nested transforms combine, the innermost reaching the
// vertices first. GL reads the 16 floats column by column.
void GlQuadDraw::PushTransform(const core::Matrix4x4& m) {
  gl.MatrixMode(GL_MODELVIEW);
  gl.PushMatrix();
  gl.MultMatrixf(m.m);
}

void GlQuadDraw::PopTransform() {
  gl.MatrixMode(GL_MODELVIEW);
  gl.PopMatrix();
}

void GlQuadDraw::ResetModelView() {
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
}

namespace {

void DrawPrimitive(GLenum mode, const core::TexVertex* vertices, int vertexCount) {
  if (!vertices || vertexCount <= 0) return;
  gl.Begin(mode);
  for (int i = 0; i < vertexCount; ++i) {
    // Vertex3f emits the vertex with the coordinates current at that moment, so TexCoord2f has to
    // come before it.
    gl.TexCoord2f(vertices[i].u, vertices[i].v);
    gl.Vertex3f(vertices[i].x, vertices[i].y, vertices[i].z);
  }
  gl.End();
}

}  // namespace

void GlQuadDraw::DrawQuads(const core::TexVertex* vertices, int vertexCount) {
  // An incomplete last quad is dropped: 10 vertices draw as 8.
  DrawPrimitive(GL_QUADS, vertices, vertexCount - vertexCount % 4);
}

void GlQuadDraw::DrawTriangles(const core::TexVertex* vertices, int vertexCount) {
  DrawPrimitive(GL_TRIANGLES, vertices, vertexCount - vertexCount % 3);
}

// Texture 0 switches the second layer off. Otherwise its texels multiply the first layer's result,
// so 0.5 over 0.5 gives 0.25.
void GlQuadDraw::SetSecondLayer(uint32_t texture) {
  gl.ActiveTextureARB(GL_TEXTURE1_ARB);
  if (texture != 0) {
    gl.Enable(GL_TEXTURE_2D);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  } else {
    gl.Disable(GL_TEXTURE_2D);
  }
  // Unit 0 must be active again, because BindTexture and SetTexturing act on whichever unit is
  // active.
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Expects SetSecondLayer to have set the second texture, and secondUv to hold a pair for each
// vertex drawn.
void GlQuadDraw::DrawQuadsTwoLayers(const core::TexVertex* vertices, const float (*secondUv)[2], int vertexCount) {
  const int count = vertexCount - vertexCount % 4;
  if (!vertices || !secondUv || count <= 0) return;
  gl.Begin(GL_QUADS);
  for (int i = 0; i < count; ++i) {
    // These calls name their unit, since the active unit cannot be switched between Begin and End.
    gl.MultiTexCoord2fARB(GL_TEXTURE0_ARB, vertices[i].u, vertices[i].v);
    gl.MultiTexCoord2fARB(GL_TEXTURE1_ARB, secondUv[i][0], secondUv[i][1]);
    gl.Vertex3f(vertices[i].x, vertices[i].y, vertices[i].z);
  }
  gl.End();
}

}  // namespace render
