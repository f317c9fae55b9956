// The camera rig of levels played from behind the character, and the zones that set it
// up. The rig is an object named "camera" run by WatchCameraController ("_watch_camera"):
// bone 0 the pivot, bone 1 the camera; it makes itself the scene's camera object and
// follows the object named "hero". A CameraZoneController ("_cam_...") is an invisible
// box (its bone 0): while the hero stands wholly inside it, the zone's setup (mode,
// boom length, field of view, position, angles) replaces the rig's. Zones entered later
// win; the active ones are kept in CameraStack, at most 10.
//
// Camera modes: 1 follow (pivot on the smoothed hero point, pitch from the mouse, yaw
// from the hero's heading, the boom shortened by walls); 2 watch (the rig stays and
// turns toward the hero); 16 follow at a fixed orientation and boom length; 32 static
// (placed once by the zone).
//
// The stack holds zone controllers: a zone deleted while on it takes itself off, and
// every scene clear empties it (ChainCameraStackClear). What this leaves to others: the
// device's field of view, reached through the seam main installs
// (SetFieldOfViewSetter).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Vector.h"
#include "game/Controller.h"

namespace scene {
struct message;
class SerialStream;
struct SceneHooks;
}  // namespace scene

namespace game {

constexpr int kCameraFollow = 1;
constexpr int kCameraWatch = 2;
constexpr int kCameraFixedFollow = 16;
constexpr int kCameraStatic = 32;

class CameraZoneController : public Controller {
 public:
  static constexpr ControllerType kType = ControllerType::CameraZone;
  static constexpr float kHeroRadius = 15.0f;  // the sphere that must be wholly in or out
  static constexpr int kSavedSize = 36;

  CameraZoneController() : Controller(kType) {}
  ~CameraZoneController() override;  // off the stack, without applying anything
  CameraZoneController(const CameraZoneController&) = delete;
  CameraZoneController& operator=(const CameraZoneController&) = delete;
  void OnEvent(scene::message* m) override;
  // cameraPosition, cameraAngles, mode, fieldOfView, distance: 4 bytes each. A level's
  // zones are set up through these saved variables.
  void Serialize(scene::SerialStream* stream) override;
  void DescribeFields(std::string& line) const override;

  core::vec3_t cameraPosition;
  core::vec3_t cameraAngles;  // degrees
  uint32_t hero = 0;          // node handle of "hero", looked up at EM_CREATE
  uint8_t active = 0;         // 1 while the hero is inside
  int32_t mode = kCameraFollow;
  float fieldOfView = 55.0f;  // degrees; the device's own until a level sets it
  float distance = 200.0f;    // the rig's preset boom length

 private:
  void TestHero();
};

// The zones in the order they became active; the last is the top.
struct CameraStack {
  static constexpr int kMaxZones = 10;
  CameraZoneController* zones[kMaxZones] = {};
  int count = 0;
};
const CameraStack& ActiveCameraZones();

// A zone already on the stack is not pushed again. Otherwise it goes on top ("Setup new
// cam %s") and the setup is applied; with 10 zones on the stack it is not pushed and
// says so in the log (once until it has left).
void PushCameraZone(CameraZoneController& zone);
// A zone on the stack is taken out ("Remove cam %s") and the new top applied; others do
// nothing.
void RemoveCameraZone(CameraZoneController& zone);
// The top zone's setup on the rig (the camera object's WatchCameraController), or the
// rig's own ("return to no cam") with the stack empty; then one rig step at once. A
// camera object with another controller is left alone, logged.
void ApplyCameraZone();
// Empties the stack without applying anything.
void ClearCameraStack();
// Makes every scene clear (freeLevelResources) also empty the stack, after what the hook
// already did. main and the tests call it on their hooks before the scene takes them.
void ChainCameraStackClear(scene::SceneHooks& hooks);

// Sets the device's field of view in degrees; main installs the render device's. Empty:
// zones change no field of view.
using FieldOfViewSetter = std::function<void(float fieldOfViewDeg)>;
void SetFieldOfViewSetter(FieldOfViewSetter setter);

class WatchCameraController : public Controller {
 public:
  static constexpr ControllerType kType = ControllerType::WatchCamera;
  static constexpr float kHeroEyeHeight = 160.0f;
  static constexpr float kMinDistance = 50.0f;
  static constexpr float kMaxDistance = 1400.0f;
  static constexpr float kBoomRayLength = 500.0f;
  static constexpr float kJumpDistance = 1000.0f;  // SmoothFollow jumps past this
  static constexpr float kRestDistance = 10.0f;    // and stands still within this

  WatchCameraController() : Controller(kType) {}
  void OnEvent(scene::message* m) override;
  ObjectController* Clone() const override { return new WatchCameraController; }
  void DescribeFields(std::string& line) const override;

  // Moves smoothedTarget toward target: at once after a reset or from over 1000 away,
  // not at all within 10, else by 0.012 of the way per millisecond of frame time.
  void SmoothFollow(const core::vec3_t& target, uint32_t frameMs);

  int32_t mode = kCameraFollow;
  uint32_t hero = 0;        // node handle of "hero"
  uint32_t heroWalker = 0;  // link handle of the hero's first FreeWalk, 0 when none
  float targetDistance = 200.0f;
  float currentDistance = 200.0f;
  float yawOffset = 0.0f;
  float presetDistance = 200.0f;
  uint8_t resetSmoothing = 1;
  core::vec3_t smoothedTarget;

 private:
  void Start();
  void Step();
  void Watch(const core::vec3_t& heroPoint, uint32_t now, uint32_t frameMs);
  void Follow(const core::vec3_t& heroPoint, uint32_t now, uint32_t frameMs);
  float BoomLength(uint32_t frameMs);
  void UpdateRig(uint32_t now);
};

}  // namespace game
