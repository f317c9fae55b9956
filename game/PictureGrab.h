// The picture tests' switch. With KORVEL_GRAB_FRAME set to a frame number N, the game
// runs on the stepped clock (each frame advances it 33 ms, so a run is the same
// every time), grabs frame N as the screenshot would (the whole back buffer, before it
// is presented) into the TGA file named by KORVEL_GRAB_FILE ("grab.tga" in the game
// folder when unset), and closes the window. KORVEL_GRAB_CAMERA names an object of the
// level to view the scene from (a camera spot): it becomes the scene's camera object as
// soon as the level has it. Nothing of this runs without KORVEL_GRAB_FRAME.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace game {

struct PictureGrab {
  int frame = 0;     // 1 is the first frame run
  std::string file;  // where the TGA goes
  std::string cameraName;  // the object to view from; empty: the level's own camera
};

// The switch from the environment; nothing when KORVEL_GRAB_FRAME is unset or not a
// number of 1 or more (which is logged).
std::optional<PictureGrab> PictureGrabFromEnvironment();

// The frame step of the clock the switch runs on, in ms.
constexpr uint32_t kPictureStepMs = 33;

// Counts the frames; at the chosen one grabs through `grab` (as the scene's grab hook:
// width, height, BGRA rows bottom up), writes the TGA and asks the window to close.
class PictureGrabber {
 public:
  using Grab = std::function<bool(int& width, int& height, std::vector<uint8_t>& pixels)>;
  PictureGrabber(PictureGrab request, Grab grab) : request(std::move(request)), grab(std::move(grab)) {}

  // After each frame's drawing, before the buffers swap.
  void AfterFrame();
  // The object the picture is taken from; empty for the level's camera.
  const std::string& CameraName() const { return request.cameraName; }

 private:
  PictureGrab request;
  Grab grab;
  int frameCount = 0;
};

}  // namespace game
