/*
 * Paints the pictures of a level load straight onto the visible screen and switches which texture
 * stands for a save slot. Each Draw turns GL to the front buffer, paints at most one quad, waits
 * for GL, then restores blending off, white colour and the back buffer for the code that follows.
 * The loading screen has to be drawn before the progress bar, because the bar reuses the texture
 * name kept from it.
 */
#include "render/LoadPictures.h"

#include "render/GlQuadDraw.h"
#include "render/GlTable.h"
#include "render/RenderDevice.h"
#include "render/TextureImage.h"

namespace render {
namespace {

constexpr float kScreenWidth = 1024.0f;
constexpr float kScreenHeight = 768.0f;
// The loading-screen texture holds the screen picture in its rows from t = 0.25 up and
// the bar's picture in its bottom 16 of 1024 rows.
constexpr float kScreenPictureBottom = 0.25f;
constexpr float kBarHeight = 16.0f;
// 16 / 1024 = 0.015625, the bar picture's top edge as a texture coordinate.
constexpr float kBarPictureTop = 0.015625f;
constexpr float kFadeAlpha = 0.1f;
constexpr int kShotWidth = 256;
constexpr int kShotHeight = 128;

}  // namespace

// A quad from (0, 0) to (right, top) with texture rows vBottom .. vTop across 0 .. uTop.
void LoadPictures::DrawScreenQuad(float right, float top, float uTop, float vTop, float vBottom) {
  // The corners run around the edge: bottom left, top left, top right, bottom right. Another order
  // would cross the quad over itself.
  const core::TexVertex quad[4] = {{0.0f, 0.0f, 0.0f, 0.0f, vBottom},
                                   {0.0f, top, 0.0f, 0.0f, vTop},
                                   {right, top, 0.0f, uTop, vTop},
                                   {right, 0.0f, 0.0f, uTop, vBottom}};
  draw.DrawQuads(quad, 4);
}

void LoadPictures::Draw(scene::LoadPicture picture, const char* textureName, float fraction) {
  if (device.Width() < 1) return;
  draw.Begin2D();
  gl.DrawBuffer(GL_FRONT);
  switch (picture) {
    case scene::LoadPicture::BlackOut:
      draw.SetTexturing(false);
      draw.SetBlending(false);
      draw.SetColor(0.0f, 0.0f, 0.0f, 1.0f);
      DrawScreenQuad(kScreenWidth, kScreenHeight, 1.0f, 1.0f, 0.0f);
      break;
    case scene::LoadPicture::LoadingScreen:
      loadingScreen = draw.LoadTextureWithFlags(textureName ? textureName : "", 0);
      draw.SetTexturing(true);
      draw.BindTexture(loadingScreen);
      draw.SetBlending(false);
      draw.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
      DrawScreenQuad(kScreenWidth, kScreenHeight, 1.0f, 1.0f, kScreenPictureBottom);
      break;
    case scene::LoadPicture::ProgressBar: {
      // f sets both the quad's width and its right texture edge, so the bar is uncovered and not
      // stretched: 0.5 draws 512 units with u from 0 to 0.5.
      const float f = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
      draw.SetTexturing(true);
      draw.BindTexture(loadingScreen);
      draw.SetBlending(false);
      draw.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
      DrawScreenQuad(f * kScreenWidth, kBarHeight, f, kBarPictureTop, 0.0f);
      break;
    }
    case scene::LoadPicture::FadeStep:
      draw.SetTexturing(false);
      draw.SetBlending(true);
      // With source-alpha blending each step keeps 0.9 of what is on screen, so ten steps leave
      // about 0.35 of it.
      draw.SetColor(0.0f, 0.0f, 0.0f, kFadeAlpha);
      DrawScreenQuad(kScreenWidth, kScreenHeight, 1.0f, 1.0f, 0.0f);
      break;
    case scene::LoadPicture::Finish:
      break;
  }
  gl.Finish();
  draw.SetBlending(false);
  draw.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  gl.DrawBuffer(GL_BACK);
}

void LoadPictures::ShowSaveShot(const std::vector<uint8_t>& pixels) {
  // 256 * 128 * 4 = 131072 bytes; with another size, or none, the current picture stays.
  if (pixels.size() != static_cast<size_t>(kShotWidth) * kShotHeight * 4 || systemTextures.sysSave == 0) return;
  TextureImage image;
  image.wrapS = image.wrapT = kWrapClamp;
  image.textureName = systemTextures.sysSave;
  image.width = kShotWidth;
  image.height = kShotHeight;
  image.pixelFormat = PixelFormat::Bgra;
  image.dataSize = static_cast<int32_t>(pixels.size());
  image.pixels = pixels.data();
  // The image only borrows pixels for this call. currentSave changes after a successful upload, so
  // a failed one keeps the old picture.
  if (device.UploadTexture(&image)) systemTextures.currentSave = systemTextures.sysSave;
}

void LoadPictures::ResetSaveShot() { systemTextures.currentSave = systemTextures.newSave; }

}  // namespace render
