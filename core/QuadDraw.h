// The small drawing interface of on-screen text: the console, its text drawers, the
// text windows and later interface nodes draw textured, coloured quads and triangles
// through it, and get their textures by name. render/ implements it over GL and the
// texture manager (render/GlQuadDraw.h); tests record the calls instead, so a layout
// is checked as numbers, not pixels.
//
// Every call is for the main thread with the window's context current; none of them
// allocates, so text can be drawn every frame.
#pragma once

#include <cstdint>
#include <string>

#include "core/Matrix.h"

namespace core {

// One corner: position and texture coordinates.
struct TexVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
};

class QuadDraw {
 public:
  virtual ~QuadDraw() = default;

  // Textures by name through the texture manager (flags 0): always a usable GL name,
  // its default texture when the file is missing. Release drops one reference, never
  // forced. TextureName is the name the manager keeps the texture under ("" for none).
  uint32_t LoadTexture(const char* name) { return LoadTextureWithFlags(name, 0); }
  virtual void ReleaseTexture(uint32_t texture) = 0;
  virtual std::string TextureName(uint32_t texture) const = 0;
  virtual uint32_t DefaultTexture() const = 0;
  // The same with texture flags (the texture manager's: 2 repeats s, 4 repeats t):
  // interface planes choose their wrapping per texture.
  virtual uint32_t LoadTextureWithFlags(const char* name, uint32_t flags) = 0;

  // A texture of width x height with undefined content, 32 bits (RGBA) or 24 (RGB),
  // clamped and without mipmaps, for a maker that fills it itself (video planes); 0
  // where there are no textures. Released like a loaded one.
  virtual uint32_t CreateTexture(int /*width*/, int /*height*/, int /*bitsPerPixel*/) { return 0; }
  // Replaces the region (0, 0, width, height) of texture with tightly packed rows, the
  // first row at the texture's row 0: RGBA bytes with alpha, else RGB. Not for a frame
  // that draws text only; a video plane calls it when its picture changes.
  virtual void ReplaceTextureRegion(uint32_t /*texture*/, int /*width*/, int /*height*/, bool /*hasAlpha*/,
                                    const uint8_t* /*pixels*/) {}

  // The console's 2D state: the window's context current, the shader pass state reset,
  // projection glOrtho(0, 1024, 0, 768, -1, 1), identity model-view, unit 0, 2D
  // texturing on, depth test and writes off, alpha test off, colour white, culling off,
  // blending on with source alpha and one minus source alpha.
  virtual void Begin2D() = 0;

  virtual void BindTexture(uint32_t texture) = 0;
  virtual void SetColor(float r, float g, float b, float a) = 0;
  // Source alpha, one minus source alpha.
  virtual void SetBlending(bool isOn) = 0;
  // Source alpha, one: additive planes. SetBlending(true) goes back to the usual.
  virtual void SetAdditiveBlending() = 0;
  virtual void SetTexturing(bool isOn) = 0;

  // Multiplies m onto the model-view matrix after saving it; PopTransform restores it.
  virtual void PushTransform(const Matrix4x4& m) = 0;
  virtual void PopTransform() = 0;
  virtual void ResetModelView() = 0;

  // vertexCount / 4 quads (corners in drawing order) and vertexCount / 3 triangles.
  virtual void DrawQuads(const TexVertex* vertices, int vertexCount) = 0;
  virtual void DrawTriangles(const TexVertex* vertices, int vertexCount) = 0;

  // A second texture layer (unit 1, modulated onto the first, which modulates too) for
  // the next DrawQuadsTwoLayers; 0 switches it off again and leaves unit 0 active.
  virtual void SetSecondLayer(uint32_t texture) = 0;
  // As DrawQuads, with secondUv[i] the second layer's coordinates of vertex i.
  virtual void DrawQuadsTwoLayers(const TexVertex* vertices, const float (*secondUv)[2], int vertexCount) = 0;
};

}  // namespace core
