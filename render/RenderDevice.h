// The render device: owns the GL context of the game window and everything living as
// long as it. So far: context, entry-point table and extensions, the render path,
// default state, viewport, the clear of each frame and the camera record. Targets and
// shaders grow here later.
#pragma once

#include <cstdint>

#include "core/Matrix.h"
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

  // Creates the context on the game window, loads the GL table, makes our WGL string,
  // sets the default state and chooses the render path ("Render: ..." lines to the
  // console and log.out). On failure the message box has been shown and false is
  // returned; when not even a window context could be made, the quit request has been
  // posted as well.
  [[nodiscard]] bool Init(const core::ViewRect& windowRect);

  // Releases what Init made; safe after a failed or partial Init.
  void Shutdown();

  // Stores the size and sets the state every pass starts from.
  void SetDefaultState(int width, int height);

  // Once per frame from the shell: the GL viewport and the stored size.
  void SetViewport(const core::ViewRect& viewport);

  // Clears colour and depth of the back buffer.
  void ClearFrame();

  // The camera of the shell's start: identity view, field of view 55, turned 90 degrees
  // about y and -90 about x, then moved 200 units back along its viewing axis.
  void SetDefaultCamera();

  // The one camera: view matrix (column order), scale and vertical field of view.
  core::Matrix4x4 view;
  float scale = 1.0f;
  float fieldOfViewDeg = 55.0f;

  // Set by the render-path choice (RenderPath.h).
  int renderPath = 0;        // 0..5
  int maxHardwareBones = 0;  // bones a vertex program may skin with
  int textureUnits = 0;      // units a shader pass may bind, at most 16
  bool isArbFragmentProgramPath = false;  // paths 1, 4 and 5

  int Width() const { return width; }
  int Height() const { return height; }

 private:
  // The window's pixel format in WGL's terms: the context, the GL table, our WGL
  // string and its pixel-format extension. False after the message box.
  bool SetupPixelFormat();

  bool hasContext = false;
  int width = 0;   // pixels, refreshed every frame from the shell's viewport
  int height = 0;
};

}  // namespace render
