// The drawing interface of on-screen text (core/QuadDraw.h) over GL immediate mode and
// the texture manager: one glBegin a call, as the console and the text windows always
// drew. Main builds it after the render device and the texture manager.
#pragma once

#include "core/QuadDraw.h"

namespace render {

class RenderDevice;
class TextureManager;

class GlQuadDraw : public core::QuadDraw {
 public:
  GlQuadDraw(RenderDevice& device, TextureManager& textures) : device(device), textures(textures) {}

  void ReleaseTexture(uint32_t texture) override;
  std::string TextureName(uint32_t texture) const override;
  uint32_t DefaultTexture() const override;
  uint32_t CreateTexture(int width, int height, int bitsPerPixel) override;
  void ReplaceTextureRegion(uint32_t texture, int width, int height, bool hasAlpha, const uint8_t* pixels) override;
  uint32_t LoadTextureWithFlags(const char* name, uint32_t flags) override;
  void Begin2D() override;
  void BindTexture(uint32_t texture) override;
  void SetColor(float r, float g, float b, float a) override;
  void SetBlending(bool isOn) override;
  void SetAdditiveBlending() override;
  void SetTexturing(bool isOn) override;
  void PushTransform(const core::Matrix4x4& m) override;
  void PopTransform() override;
  void ResetModelView() override;
  void DrawQuads(const core::TexVertex* vertices, int vertexCount) override;
  void DrawTriangles(const core::TexVertex* vertices, int vertexCount) override;
  void SetSecondLayer(uint32_t texture) override;
  void DrawQuadsTwoLayers(const core::TexVertex* vertices, const float (*secondUv)[2], int vertexCount) override;

  // The scene's interface layer around its objects' drawing: both matrices saved, the
  // window current with the shader state reset, a 1024 x 768 layer with y downwards
  // (depth -10000 .. 20000), depth off, alpha test off, blending and 2D texturing on;
  // the end turns texturing, alpha test and blending off, depth back on, and restores
  // the projection, then the model-view matrix.
  void BeginInterfaceLayer();
  void EndInterfaceLayer();

 private:
  RenderDevice& device;
  TextureManager& textures;
};

}  // namespace render
