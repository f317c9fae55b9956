// FreeWalkAnimation (element "FreeWalkAnimation"): the layered state machine that drives
// characters. Each layer is a state machine whose states play EZA clips on a list of
// bone channels; a state changes only at the frames its transaction allows, cross-fading
// over a number of frames. On top of the layers the link moves the character itself:
// the driven channel (the root bone) follows the driven layer's root motion, turned by a
// heading the game logic steers, and keeps a ground height.
//
// Units: layer times in seconds, frames 1/30 s, angles in degrees. Layer clocks and the
// integrated root-motion time are doubles: in float a clock steps by 8 ms after a day
// and stands still past 2^19 s, where the 0.03 s integration step no longer adds.
//
// What the running code relies on (state ids equal to their positions, a loaded first
// clip in every state, channels of the owner's bones below kMaxPoseBones, state ids that
// exist) is checked when the element is read; an element that breaks it is refused
// whole (LoadXML returns false) and the scene keeps its text.
//
// Messages (EN_ANIMATION) go out through the animation context's sink (anim/Animation.h);
// receivers are kept as node handles, so a receiver deleted meanwhile gets nothing.
// The script view FREE_ANI and the game logic's calls are the public methods below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "anim/EzaAnimation.h"
#include "scene/Bone.h"
#include "scene/Link.h"

namespace platform {
class XmlNode;
}

namespace anim {

class FreeWalkAnimation;

// The pose table of one update has one entry per bone id below this; channels at or
// above it are refused at load.
constexpr int kMaxPoseBones = 200;
constexpr float kFramesPerSec = 30.0f;

struct FreeWalkClip {
  int clip = -1;          // index in the clip table; -1 when it did not load
  float weight = 0.0f;    // the first clip of a state 1, further ones 0
  std::string givenName;  // the name as read, written back when the clip did not load
};

struct FreeWalkEvent {
  float timeSec;    // frame / 30, moved half a frame toward the frame's middle
  int32_t eventId;  // 1 and 2 are the layer's own; 100 and up go to the event receiver
};

struct FreeWalkState {
  int id = 0;                     // equals the state's position in its layer
  std::vector<FreeWalkClip> clips;  // the first one is loaded (checked at load)
  std::vector<FreeWalkEvent> events;
  int forceTransaction = -1;      // a state to request on entering this one; -1 none
  float deltaForwardDeg = 0.0f;   // heading change when the driven layer leaves it

  // The first clip's sample of track at timeSec, further clips of non-zero weight
  // folded in by their weights.
  void Sample(PoseChannel& out, int track, double timeSec) const;
  // The same for the root displacement from previousSec to nowSec.
  void RootDisplacement(core::vec3_t& out, int track, double nowSec, double previousSec) const;
  // The first clip's duration; 1 when the clip table is gone (nothing then runs).
  float Duration() const;
};

struct AllowedFrames {
  int fromFrame;  // frame of the active clip at which the transition may start; -1 at once
  int toFrame;    // frame of the target clip at the transition's start
};

struct FreeWalkTransaction {
  int fromState = -1;  // -1 any
  int toState = -1;    // -1 any
  int durationFrames = 0;
  bool isInPlace = false;  // set whenever the attribute is present
  std::vector<AllowedFrames> allowedFrames;
};

struct CanAddRotate {
  int stateId;
  float maxSpeedDegPerSec;  // turn toward the target heading in this driven state
};

struct FreeWalkSupport {  // read and kept, used by nothing
  int boneId;
  core::vec3_t position;
};

// Results of RequestState and ForceState.
enum RequestResult : int {
  kRequestRefused = 0,     // no state with that id, or no usable transaction
  kRequestAccepted = 1,    // scheduled, or already pending
  kRequestAlreadyActive = 2,
  kRequestCrossFading = 3,  // a running cross-fade refuses requests
  kRequestBadFrame = 4,     // ForceState: start frame negative or beyond the clip
};

class FreeWalkLayer {
 public:
  // Schedules a transition to target through the first fitting transaction, at the
  // nearest allowed frame of the active clip. A refusal (0) leaves the layer as it was.
  int RequestState(int target);
  // Cross-fades to target at once over frames, its clip starting at startFrame; no
  // transaction needed, a running cross-fade is replaced.
  int ForceState(int target, int startFrame, int frames);
  // One frame of frameMs game time: the clock, the events, the end of a cross-fade
  // (with the target's force transaction), the pose of the channels.
  void Advance(uint32_t frameMs);

  int index = 0;
  float weight = 1.0f;  // a layer of weight 0 or less is not run
  float speed = 1.0f;   // factor on the frame time
  std::vector<PoseChannel> channels;  // bone ids from the file; the rest is the latest pose
  std::vector<FreeWalkState> states;
  std::vector<FreeWalkTransaction> transactions;
  int activeState = 0;
  int pendingState = -1;
  bool isInPlace = false;  // the last accepted request went through an in-place transaction
  double transitionStart = 0.0;  // layer time of the running or scheduled transition
  double transitionEnd = 0.0;
  double time = -1.0;            // layer clock; -1 not started
  double activeOffset = 0.0;     // layer time + this = the active clip's time
  double pendingOffset = 0.0;    // likewise for the pending state
  float blend = 1.0f;            // share of the active state in the pose
  uint32_t notifyHandle = 0;     // node handle receiving the layer's messages; 0 none
  uint32_t eventReceiverHandle = 0;  // node handle receiving events 100 and up
  FreeWalkAnimation* walk = nullptr;  // the link the layer belongs to, named in messages

  bool IsState(int id) const { return id >= 0 && id < static_cast<int>(states.size()); }
  bool HasPending() const { return pendingState >= 0; }
  bool IsCrossFading(double at) const { return HasPending() && transitionStart < at && at < transitionEnd; }

 private:
  friend class FreeWalkAnimation;
  void FireEvents(double from, double to) const;
  void Post(int32_t lparam, uint32_t target) const;
  void SamplePose(double activeTime, double pendingTime);
  // The clock as the schedule reads it: a layer not started yet starts at 0.
  double ScheduleTime() const { return time < 0.0 ? 0.0 : time; }
};

class FreeWalkAnimation : public scene::ANILINK {
 public:
  static constexpr int kAnimationClass = scene::kAnimationClassFreeWalk;
  static constexpr float kGroundUnset = -1000000.0f;
  static constexpr uint32_t kNeverMs = 0xFFFFFFFFu;

  explicit FreeWalkAnimation(scene::LINK* ownerNode = nullptr);
  ~FreeWalkAnimation() override;  // gives every clip's reference back

  std::string SaveXML() const override;
  ANILINK* Clone() const override;
  // Once per frame clock: the layers, their blended pose on the owner's bones, then the
  // root's motion, heading and ground height.
  void Update(uint32_t timeMs) override;
  int GetType() const override { return kAnimationClass; }

  // Reads the element; false (one log line naming the object and the broken rule)
  // when it breaks what the running code needs. Once, on a fresh link.
  [[nodiscard]] bool LoadXML(const platform::XmlNode& element);

  // FREE_ANI.
  int SetTargetState(int layer, int state);  // -1 for a bad layer
  int SetNotifyObj(const scene::LINK* object);  // every layer; returns the layer count
  void SetTargetForward(core::vec3_t direction);

  // The game logic's calls.
  int GetActiveState(int layer) const;
  void SetTargetHeading(float headingDeg);
  float GetHeading() const { return heading; }
  int SetGroundHeight(float z, const scene::LINK* receiver);
  void SetLayerSpeed(int layer, float factor);
  void SetLayerWeight(int layer, float layerWeight);
  int ForceTransition(int layer, int state, int startFrame, int frames);

  int LayerCount() const { return static_cast<int>(layers.size()); }
  FreeWalkLayer& Layer(int layer) { return layers[static_cast<size_t>(layer)]; }
  const FreeWalkLayer& Layer(int layer) const { return layers[static_cast<size_t>(layer)]; }
  const std::vector<CanAddRotate>& CanAddRotates() const { return canAddRotates; }
  int DrivenChannel() const { return drivenChannel; }
  int DrivenLayer() const { return drivenLayer; }
  float TargetHeading() const { return targetHeading; }
  float GroundHeight() const { return groundHeight; }
  double IntegratedTime() const { return integratedTime; }
  const core::vec3_t& RootPosition() const { return rootPosition; }

 private:
  bool IsLayer(int layer) const { return layer >= 0 && layer < LayerCount(); }
  void SetHeadingNow(float headingDeg);
  bool CheckRules(const char* objectName) const;
  void IntegrateStep(const FreeWalkLayer& driven);
  void MoveRoot(scene::Bone& root, const FreeWalkLayer& driven, float frameMs);

  std::vector<FreeWalkLayer> layers;
  std::vector<CanAddRotate> canAddRotates;
  std::vector<FreeWalkSupport> supports;
  int drivenChannel = -1;  // the root bone receiving root motion; -1 none
  int drivenLayer = -1;    // the layer whose states move the root; -1 none
  double integratedTime = -1.0;  // driven layer time integrated into root motion; -1 not started
  double lastStepSec = 0.0;
  float integratorStepSec = 0.03f;  // positive, checked at load
  core::Quaternion headingRotation{0.0f, 0.0f, 0.0f, 1.0f};
  core::Quaternion pendingHeadingRotation{0.0f, 0.0f, 0.0f, 1.0f};
  core::vec3_t rootPosition;  // the integrated root position
  float heading = 0.0f;
  float targetHeading = 0.0f;
  uint32_t lastUpdateClockMs = kNeverMs;
  float groundHeight = kGroundUnset;
  float groundTarget = 0.0f;
  float groundSpeed = 0.0f;
  core::vec3_t rootScale;
};

// Rz(a): the rotation about z by a degrees.
core::Quaternion HeadingRotation(float headingDeg);

}  // namespace anim
