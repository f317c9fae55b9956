// The render device: owns the GL context of the game window and everything living as
// long as it. This is its first form: context, entry-point table, default state,
// viewport and the clear of each frame. Render paths, targets, shaders and the camera
// grow here later.
#pragma once

#include <cstdint>

#include "core/Shell.h"

namespace render {

// The colour a frame is cleared to before anything is drawn (RGB, 0..1).
constexpr float kClearRed = 0.10f;
constexpr float kClearGreen = 0.20f;
constexpr float kClearBlue = 0.40f;

class RenderDevice {
 public:
  RenderDevice() = default;
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

  // Creates the context on the game window, loads the GL table and sets the default
  // state. On failure the message box has been shown and false is returned; when not
  // even a context could be made, the quit request has been posted as well.
  [[nodiscard]] bool Init(const core::ViewRect& windowRect);

  // Releases what Init made; safe after a failed or partial Init.
  void Shutdown();

  // Stores the size and sets the state every pass starts from.
  void SetDefaultState(int width, int height);

  // Once per frame from the shell: the GL viewport and the stored size.
  void SetViewport(const core::ViewRect& viewport);

  // Clears colour and depth of the back buffer.
  void ClearFrame();

  int Width() const { return width; }
  int Height() const { return height; }

 private:
  bool hasContext = false;
  int width = 0;   // pixels, refreshed every frame from the shell's viewport
  int height = 0;
};

}  // namespace render
