// The pictures of a level load on the real driver, read back from the front buffer they
// are drawn into: the loading screen from its texture's upper rows, the progress bar
// from its bottom rows across the share of objects read, the merge fade darkening what
// stands; and a save slot's picture taking the place of "newsave" until the reset.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "MesaRenderTest.h"
#include "render/GlQuadDraw.h"
#include "render/LoadPictures.h"
#include "render/RenderTarget.h"
#include "render/TextureManager.h"

namespace {

using render::gl;
using Rgba = std::array<int, 4>;
using scene::LoadPicture;

constexpr int kWindowWidth = 640;  // the fixture's window: 1024 x 768 drawn at 0.625
constexpr int kSide = 64;          // the loading screen's texture

// A 32-bit TGA, rows bottom up: rows from t = 0.25 up red (the screen picture), the
// bottom rows green (the bar's picture is t 0 .. 0.015625, row 0 of 64; rows 1 to 3 are
// green too, as the linear filter reads the row above), blue between.
constexpr int kBarRows = 4;

std::vector<uint8_t> LoadingScreenTga() {
  std::vector<uint8_t> bytes(18, 0);
  bytes[2] = 2;
  bytes[12] = bytes[14] = kSide;
  bytes[16] = 32;
  for (int row = 0; row < kSide; ++row) {
    const uint8_t bgra[4] = {static_cast<uint8_t>(row >= kBarRows && row < kSide / 4 ? 255 : 0),
                             static_cast<uint8_t>(row < kBarRows ? 255 : 0),
                             static_cast<uint8_t>(row >= kSide / 4 ? 255 : 0), 255};
    for (int x = 0; x < kSide; ++x) bytes.insert(bytes.end(), bgra, bgra + 4);
  }
  return bytes;
}

class LoadPicturesTest : public MesaRenderTest {
 protected:
  void SetUp() override {
    MesaRenderTest::SetUp();
    textures.AttachDevice(&device);
    device.UseResources({.textures = &textures});
    // The 2D state resets the main target's shader pass, as in the game.
    targets.device = &device;
    render::InstallTargetContext(&targets);
    Start();
    const std::vector<uint8_t> tga = LoadingScreenTga();
    WriteText(folder.path / "loading.tga", std::string(tga.begin(), tga.end()));
  }
  void TearDown() override {
    render::InstallTargetContext(nullptr);
    textures.AttachDevice(nullptr);
    MesaRenderTest::TearDown();
  }

  // Under the sanitizers the fixture runs Mesa's softpipe, whose read of the front
  // buffer fetches the whole window with XGetImage; the device's 1024 x 768 window
  // reaches past the test screen's 640 x 480, which the X server refuses (BadMatch).
  static bool CanReadFront() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
  }

  Rgba FrontPixel(int x, int y) {
    uint8_t pixel[4] = {};
    gl.ReadBuffer(GL_FRONT);
    gl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
  }

  render::TextureManager textures;
  render::TargetContext targets;
  render::GlQuadDraw draw{device, textures};
  render::LoadPictures pictures{device, draw};
};

TEST_F(LoadPicturesTest, TheLoadingScreenAndItsBarGrowFromTheLeft) {
  if (!CanReadFront()) GTEST_SKIP() << "softpipe cannot read a window larger than the screen";
  pictures.Draw(LoadPicture::BlackOut, nullptr, 0.0f);
  EXPECT_EQ(FrontPixel(320, 240), (Rgba{0, 0, 0, 255})) << "the black-out";
  pictures.Draw(LoadPicture::LoadingScreen, "loading", 0.0f);
  EXPECT_EQ(FrontPixel(320, 240)[0], 255) << "the screen picture, from the upper rows";
  EXPECT_EQ(FrontPixel(320, 5)[1], 0) << "no bar before the first object";
  pictures.Draw(LoadPicture::ProgressBar, nullptr, 0.5f);
  struct Probe {
    int x, y;
    Rgba colour;
    const char* reason;
  };
  const Probe probes[] = {
      {100, 5, {0, 255, 0, 255}, "the bar's own picture, from the bottom rows"},
      {kWindowWidth / 2 - 8, 5, {0, 255, 0, 255}, "its right end at half the width"},
      {kWindowWidth / 2 + 8, 5, {255, 0, 0, 255}, "the loading screen beyond it"},
      {100, 20, {255, 0, 0, 255}, "16 of 768 rows high: 10 of 480"},
  };
  for (const Probe& probe : probes) EXPECT_EQ(FrontPixel(probe.x, probe.y), probe.colour) << probe.reason;
  pictures.Draw(LoadPicture::Finish, nullptr, 0.0f);
  GLint drawBuffer = 0;
  gl.GetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
  EXPECT_EQ(drawBuffer, GL_BACK) << "the frame draws into the back buffer again";
}

TEST_F(LoadPicturesTest, EachFadeStepTakesATenthOfWhatStands) {
  if (!CanReadFront()) GTEST_SKIP() << "softpipe cannot read a window larger than the screen";
  pictures.Draw(LoadPicture::LoadingScreen, "loading", 0.0f);
  pictures.Draw(LoadPicture::FadeStep, nullptr, 0.0f);
  EXPECT_NEAR(FrontPixel(320, 240)[0], 230, 1);
  for (int step = 1; step < 25; ++step) pictures.Draw(LoadPicture::FadeStep, nullptr, 0.0f);
  EXPECT_NEAR(FrontPixel(320, 240)[0], 18, 2) << "255 x 0.9^25 after the 25 steps of a merge";
}

TEST_F(LoadPicturesTest, ASlotsPictureFillsSysSaveUntilTheReset) {
  ASSERT_NE(render::systemTextures.sysSave, 0u);
  EXPECT_EQ(render::systemTextures.currentSave, render::systemTextures.newSave);
  std::vector<uint8_t> shot(256 * 128 * 4);
  for (size_t i = 0; i < shot.size(); i += 4) {
    shot[i] = 10;       // blue
    shot[i + 1] = 20;   // green
    shot[i + 2] = 200;  // red
    shot[i + 3] = 255;
  }
  pictures.ShowSaveShot(std::vector<uint8_t>(100, 0));
  EXPECT_EQ(render::systemTextures.currentSave, render::systemTextures.newSave) << "a short picture is refused";
  pictures.ShowSaveShot(shot);
  EXPECT_EQ(render::systemTextures.currentSave, render::systemTextures.sysSave);
  std::vector<uint8_t> texels(256 * 128 * 4);
  gl.BindTexture(GL_TEXTURE_2D, render::systemTextures.sysSave);
  gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_EQ((Rgba{texels[0], texels[1], texels[2], texels[3]}), (Rgba{200, 20, 10, 255}));
  pictures.ResetSaveShot();
  EXPECT_EQ(render::systemTextures.currentSave, render::systemTextures.newSave);
}

}  // namespace
