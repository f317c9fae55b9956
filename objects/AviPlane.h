// The video plane (LINK type 8, element "avi_plane"): an AVI video on a textured
// rectangle in the space of its parent's bone: intro videos on interface objects,
// screens in the world. Frames come from platform/Video.h through the resolver, advance
// with game time (a paused game holds the video), are keyed (strong blue becomes
// transparent) and replace the corner of one 1024 x 1024 texture.
//
// After its last repetition the plane stops, leaves its parent and is deleted; the scene
// frees it once the walk that drew it has returned, and its handle resolves to null at
// once. Video planes are not saved, and a clone is a bare node without video.
//
// A stream the texture cannot hold (a side past 1024), without frames or with frames
// shorter than 1 ms is refused like a file that does not open.
//
// What this leaves to others: the video's decoding (platform/), the texture and the
// drawing (the drawing interface of the object context), and the interface object the
// scene's CreateAviWindow builds around a plane.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "scene/Link.h"

namespace platform {
class VideoReader;
}

namespace scene {
class NodeServices;
}

namespace objects {

using scene::kLinkTypeAviPlane;
constexpr int kVideoTextureSize = 1024;  // one texture a plane; frames larger are refused
constexpr size_t kMaxAviNameLength = 63;

// The boxes of a video that cannot be shown.
extern const char* const kAviStreamFailedText;  // "Failed To Open The AVI Stream"
extern const char* const kAviFrameFailedText;   // "Failed To Open The AVI Frame"

class AVIPlane : public scene::LINK {
 public:
  explicit AVIPlane(scene::LINK* parentNode = nullptr);
  ~AVIPlane() override;  // gives its texture back (not forced)

  int GetType() const override { return kLinkTypeAviPlane; }
  // Nothing: video planes are not saved. Clone is the base's (a bare node).
  std::string SaveXML() const override { return {}; }
  // Advances by game time, uploads a changed frame and draws the quad; the end of the
  // last repetition deletes the plane instead (see above). Only while playing.
  void Render(uint32_t timeMs) override;

  // "aviname", "keying", "repeat" and the position, size, uvposition and uvsize
  // children, then Open. Never refuses the element: a video that will not open leaves a
  // plane that draws nothing.
  bool LoadXml(const platform::XmlNode& element);
  // Opens fileName and fits the uv rectangle to the frame inside the texture. False,
  // after the box, when the video cannot be shown.
  bool Open();

  // Keys RGBA pixels: r + g past 255 stays opaque; else blue of at least r + g becomes
  // transparency (alpha 255 - b, blue 0); else opaque.
  static void KeyFrame(uint8_t* rgba, size_t pixelCount);

  uint32_t lastTimeMs = 0;  // game time of the last render; 0 before the first
  uint32_t texture = 0;
  core::vec3_t size;        // x width, y height of the rectangle
  core::vec3_t position;    // its corner; z its depth
  core::vec3_t uvPosition;  // texture coordinates at the corner
  core::vec3_t uvSize;
  int repeat = 1;           // plays left: n plays n times, 0 once, negative forever
  int frameCount = 0;       // >= 1 once open
  int width = 0, height = 0;  // 1 .. 1024 once open
  uint32_t frameTimeMs = 0;   // >= 1 once open
  std::string fileName;       // at most 63 characters
  bool isKeyed = true;        // RGBA with blue keyed; else opaque RGB
  uint32_t elapsedMs = 0;     // in the current repetition
  uint32_t currentFrame = 0;
  bool isPlaying = false;
  int uploadCount = 0;        // frames uploaded so far; tests read it

 private:
  void UploadFrame(uint32_t frameIndex);
  void Stop();
  bool Refuse(const char* box, const char* why);

  std::unique_ptr<platform::VideoReader> reader;
  std::vector<uint8_t> pixels;  // the last decoded frame, bottom-up rows
  bool hasLoggedBadOwner = false;
};

// The script function, plain C++ until the script interface binds it: a plane without
// parent, its fields from the arguments, opened; the script attaches it to an object.
AVIPlane* CreateAVIPlane(const core::vec3_t& pos, const core::vec3_t& size, const core::vec3_t& uvpos,
                         const core::vec3_t& uvsize, bool keying, const char* name, int rep = 1);

// Registers "avi_plane" as a node kind and as the scene's window kind, and sends the
// video decoder's errors to the log. Once at start.
void RegisterAviPlaneKind(scene::NodeServices& services);

}  // namespace objects
