// What the screen shows while a level loads, and the picture of a save slot. A load
// draws straight into the front buffer, in the console's 2D space (1024 x 768, y up),
// each picture finished with glFinish: the frame does not run meanwhile, so nothing
// else would show it. The save slot's picture is the thumbnail of its file, uploaded
// into "_sys_save", which interface planes showing "newsave" then show instead.
// Main fills the scene's drawLoadPicture, showSaveShot and resetSaveShot with these.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/Scene.h"

namespace render {

class GlQuadDraw;
class RenderDevice;

class LoadPictures {
 public:
  LoadPictures(RenderDevice& device, GlQuadDraw& draw) : device(device), draw(draw) {}

  // One picture of a load. LoadingScreen loads textureName; the progress bar, drawn
  // after each object, shows the bottom 16 rows of that same texture across fraction
  // (0 .. 1) of the width. Without a started device nothing is drawn.
  void Draw(scene::LoadPicture picture, const char* textureName, float fraction);

  // pixels: 256 x 128 BGRA, rows bottom up, as the save header holds them.
  void ShowSaveShot(const std::vector<uint8_t>& pixels);
  // The save-shot texture is "newsave" again.
  void ResetSaveShot();

 private:
  void DrawScreenQuad(float right, float top, float uTop, float vTop, float vBottom);

  RenderDevice& device;
  GlQuadDraw& draw;
  uint32_t loadingScreen = 0;  // the texture of the load under way
};

}  // namespace render
