// Video planes: opening the video through the resolver, the fit of the uv rectangle,
// frame timing and repetitions, keying, the upload and the quad, and the ways planes are
// made (the element's node kind, the scene's window kind and the script function).
#include "objects/AviPlane.h"

#include <algorithm>
#include <climits>

#include "core/Log.h"
#include "core/MessageBox.h"
#include "core/QuadDraw.h"
#include "core/ResourceFile.h"
#include "objects/InterfacePlane.h"
#include "objects/ObjectContext.h"
#include "platform/Video.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace objects {

const char* const kAviStreamFailedText = "Failed To Open The AVI Stream";
const char* const kAviFrameFailedText = "Failed To Open The AVI Frame";

namespace {

constexpr const char* kBoxCaption = "Error";

// A file of the search list as the video reader's byte source.
class ResourceVideoInput final : public platform::VideoInput {
 public:
  explicit ResourceVideoInput(const std::string& name) { file.Open(name); }
  bool IsOpen() const { return file.GetSize() != 0; }
  size_t Read(uint8_t* destination, size_t byteCount) override { return file.Read(destination, byteCount); }
  bool Seek(int64_t offset, int whence) override {
    const int64_t base = whence == 0 ? 0 : whence == 1 ? static_cast<int64_t>(file.Tell()) : Size();
    const int64_t target = base + offset;
    // The resolver's files seek by 32-bit offsets; none of ours is larger.
    if (target < 0 || target > Size() || target > INT32_MAX) return false;
    (void)file.Seek(static_cast<int32_t>(target), 0);
    return file.Tell() == static_cast<uint32_t>(target);
  }
  int64_t Tell() override { return file.Tell(); }
  int64_t Size() override { return file.GetSize(); }

 private:
  core::ResourceFile file;
};

void LogVideoLine(const char* line) { WriteLogParams("Video: %s", line); }

core::QuadDraw* Draw() { return Objects().draw; }

}  // namespace

AVIPlane::AVIPlane(scene::LINK* parentNode) : LINK(parentNode) {}

AVIPlane::~AVIPlane() {
  if (texture != 0 && Draw()) Draw()->ReleaseTexture(texture);
}

void AVIPlane::KeyFrame(uint8_t* rgba, size_t pixelCount) {
  for (size_t i = 0; i < pixelCount; ++i, rgba += 4) {
    const unsigned sum = unsigned(rgba[0]) + rgba[1];
    if (sum > 255) {
      rgba[3] = 255;  // the 8-bit sum overflowed: a bright pixel is never keyed
    } else if (rgba[2] >= sum) {
      rgba[3] = static_cast<uint8_t>(255 - rgba[2]);
      rgba[2] = 0;
    } else {
      rgba[3] = 255;
    }
  }
}

bool AVIPlane::Refuse(const char* box, const char* why) {
  WriteLogParams("Video %s: %s", fileName.c_str(), why);
  core::ShowMessageBox(box, kBoxCaption, core::MessageIcon::Warning);
  reader.reset();
  return false;
}

bool AVIPlane::Open() {
  isPlaying = false;
  auto input = std::make_unique<ResourceVideoInput>(fileName);
  if (!input->IsOpen()) return Refuse(kAviStreamFailedText, "not found");
  std::string error;
  reader = platform::VideoReader::Open(std::move(input), error);
  if (!reader) return Refuse(kAviStreamFailedText, error.c_str());
  const platform::VideoInfo& info = reader->Info();
  // The texture holds one frame, the frame count and the frame time divide the clock:
  // a stream outside these would overrun the texture or divide by zero.
  if (info.width < 1 || info.height < 1 || info.width > kVideoTextureSize || info.height > kVideoTextureSize) {
    return Refuse(kAviStreamFailedText, "frames outside 1 .. 1024 pixels a side");
  }
  if (info.frameCount < 1 || info.frameCount > INT_MAX) return Refuse(kAviStreamFailedText, "no frames");
  if (info.frameTimeMs < 1 || info.frameTimeMs > INT_MAX) return Refuse(kAviStreamFailedText, "frames under 1 ms");
  width = info.width;
  height = info.height;
  frameCount = static_cast<int>(info.frameCount);
  frameTimeMs = static_cast<uint32_t>(info.frameTimeMs);
  // The first frame must decode, as Video for Windows' frame decompressor had to open.
  if (!reader->ReadFrame(0, isKeyed ? platform::VideoPixels::Rgba : platform::VideoPixels::Rgb, pixels)) {
    return Refuse(kAviFrameFailedText, "the first frame does not decode");
  }
  if (Draw()) texture = Draw()->CreateTexture(kVideoTextureSize, kVideoTextureSize, 32);
  isPlaying = true;
  // The picture fills the texture's corner; the 0.01 keeps the edge's filtering off the
  // texels beyond it.
  uvSize.x = (static_cast<float>(width) / kVideoTextureSize - 0.01f) * uvSize.x;
  uvSize.y = (static_cast<float>(height) / kVideoTextureSize - 0.01f) * uvSize.y;
  uvPosition.y = uvPosition.y - (uvSize.y + 1.0f);
  return true;
}

void AVIPlane::UploadFrame(uint32_t frameIndex) {
  if (!reader->ReadFrame(frameIndex, isKeyed ? platform::VideoPixels::Rgba : platform::VideoPixels::Rgb, pixels)) {
    return;  // a frame that does not decode leaves the last picture up
  }
  if (isKeyed) KeyFrame(pixels.data(), pixels.size() / 4);
  if (Draw()) Draw()->ReplaceTextureRegion(texture, width, height, isKeyed, pixels.data());
  ++uploadCount;
}

void AVIPlane::Stop() {
  // Deleting inside the walk that draws it is safe: the walk frees the plane when it
  // returns, and the handle is gone at once. Nothing of this object is touched after.
  isPlaying = false;
  Delete();  // leaves the parent first
}

void AVIPlane::Render(uint32_t timeMs) {
  if (!isPlaying) return;
  const uint32_t previousFrame = currentFrame;
  elapsedMs += lastTimeMs == 0 ? 1u : timeMs - lastTimeMs;
  lastTimeMs = timeMs;
  currentFrame = elapsedMs / frameTimeMs;
  if (currentFrame >= static_cast<uint32_t>(frameCount)) {
    if (repeat > 0) --repeat;
    if (repeat == 0) {
      Stop();
      return;
    }
    currentFrame = 0;
    elapsedMs = 0;
  }
  if (currentFrame != previousFrame) UploadFrame(currentFrame);
  core::QuadDraw* const draw = Draw();
  if (!draw) return;
  draw->SetBlending(true);
  draw->SetTexturing(true);
  draw->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  draw->PushTransform(scene::OwnerBoneMatrix(*this, "avi_plane", hasLoggedBadOwner));
  draw->BindTexture(texture);
  core::TexVertex quad[4];
  RectangleCorners(position, size, uvPosition, uvSize, quad);
  draw->DrawQuads(quad, 4);
  draw->SetTexturing(false);
  draw->SetBlending(false);
  draw->PopTransform();
}

bool AVIPlane::LoadXml(const platform::XmlNode& element) {
  if (const char* name = element.Attribute("aviname")) fileName = std::string(name).substr(0, kMaxAviNameLength);
  int value = 0;
  if (scene::ReadIntAttribute(element, "keying", value)) isKeyed = value != 0;
  (void)scene::ReadIntAttribute(element, "repeat", repeat);
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    (void)ReadRectangleChild(*child, position, size, uvPosition, uvSize);
  }
  (void)Open();
  return true;
}

AVIPlane* CreateAVIPlane(const core::vec3_t& pos, const core::vec3_t& size, const core::vec3_t& uvpos,
                         const core::vec3_t& uvsize, bool keying, const char* name, int rep) {
  auto* plane = new AVIPlane;
  plane->position = pos;
  plane->size = size;
  plane->uvPosition = uvpos;
  plane->uvSize = uvsize;
  plane->isKeyed = keying;
  plane->fileName = std::string(name ? name : "").substr(0, kMaxAviNameLength);
  plane->repeat = rep;
  (void)plane->Open();
  return plane;
}

namespace {

scene::LINK* ConstructAviPlane(scene::GAME_OBJECT& parent) { return new AVIPlane(&parent); }

bool ReadAviPlane(scene::LINK& node, const platform::XmlNode& element, int) {
  return static_cast<AVIPlane&>(node).LoadXml(element);
}

// SCENE.CreateAviWindow: CreateAVIPlane's plane at the object's bone origin, the
// window's size, played once, on the window's object.
scene::LINK* MakeSceneAviPlane(scene::GAME_OBJECT& parent, const scene::WindowSetup& setup) {
  AVIPlane* const plane = CreateAVIPlane(core::vec3_t(), core::vec3_t(setup.width, setup.height, 0.0f),
                                         core::vec3_t(setup.uvX, setup.uvY, 0.0f),
                                         core::vec3_t(setup.uvWidth, setup.uvHeight, 0.0f), setup.isKeyed,
                                         setup.aviName);
  plane->parent = &parent;
  return plane;
}

}  // namespace

void RegisterAviPlaneKind(scene::NodeServices& services) {
  platform::SetVideoLog(LogVideoLine);  // the decoder's errors go to the log from now on
  services.RegisterNodeKind("avi_plane", scene::NodeKind{ConstructAviPlane, ReadAviPlane});
  services.RegisterWindowKind("avi_plane", MakeSceneAviPlane);
}

}  // namespace objects
