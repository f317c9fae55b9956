// FreeWalk at run time (see FreeWalk.h): the layers' clocks, requests and cross-fades,
// the events they post, the blend of their poses onto the owner's bones, and the root's
// motion, heading and ground height. The element's reader and writer are in
// FreeWalkXml.cpp.
//
// Times are doubles and every frame or loop count is taken with floor in double, never
// through an integer cast: a script may set any speed, and a clock that grew past an
// int must still give a frame. Loops over clip wraps and integration steps are bounded,
// so one frame of a huge speed costs a bounded amount of work.
#include <algorithm>
#include <array>
#include <cmath>

#include "anim/AnimLocal.h"
#include "anim/FreeWalk.h"
#include "core/Trig.h"
#include "scene/Message.h"

namespace anim {

namespace {

// At most this many occurrences of one event (and as many wrap messages) per update: a
// layer run at a huge speed must not flood the message queue.
constexpr int kMaxLoopsPerUpdate = 64;
// At most this many integration steps per update; a longer gap moves the integrated
// time up without root motion for the rest.
constexpr int kMaxIntegrationSteps = 4096;
// A root displacement longer than this in one step is a jump in the data, dropped.
constexpr float kMaxStepDisplacement = 1000.0f;

const EzaAnimation* ClipAt(int index) {
  const EzaAnimationTable* table = Animations().clips;
  return table ? table->Clip(index) : nullptr;
}

// t brought into (-180, 180] by adding or subtracting 360 as often as needed, at a
// constant cost.
float WrapHeadingDeg(float headingDeg) {
  if (!std::isfinite(headingDeg)) return 0.0f;
  double wrapped = std::fmod(double(headingDeg), 360.0);
  if (wrapped > 180.0) wrapped -= 360.0;
  if (wrapped < -180.0) wrapped += 360.0;
  return static_cast<float>(wrapped);
}

core::vec3_t Scaled(const core::vec3_t& v, float f) { return {v.x * f, v.y * f, v.z * f}; }
core::vec3_t Sum(const core::vec3_t& a, const core::vec3_t& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

core::vec3_t Rotated(const core::Quaternion& rotation, const core::vec3_t& v) {
  core::Matrix4x4 m;
  rotation.ToMatrix(m);
  core::vec3_t out;
  return m.RotateVector(out, v);
}

}  // namespace

core::Quaternion HeadingRotation(float headingDeg) {
  core::Quaternion q;
  q.FromEuler(0.0f, 0.0f, headingDeg);
  return q;
}

// --- States ---------------------------------------------------------------------------

float FreeWalkState::Duration() const {
  const EzaAnimation* clip = clips.empty() ? nullptr : ClipAt(clips.front().clip);
  return clip ? clip->Duration() : 1.0f;
}

void FreeWalkState::Sample(PoseChannel& out, int track, double timeSec) const {
  if (clips.empty()) return;
  const EzaAnimation* first = ClipAt(clips.front().clip);
  if (!first) return;
  first->Sample(track, WrapClipTime(timeSec, first->Duration()), out, true);
  out.weight = clips.front().weight;
  for (size_t i = 1; i < clips.size(); ++i) {
    const EzaAnimation* clip = ClipAt(clips[i].clip);
    if (!clip || !(clips[i].weight > 0.0f)) continue;
    PoseChannel sample;
    clip->Sample(track, WrapClipTime(timeSec, clip->Duration()), sample, true);
    sample.weight = clips[i].weight;
    BlendPoseChannel(out, sample);
  }
}

void FreeWalkState::RootDisplacement(core::vec3_t& out, int track, double nowSec, double previousSec) const {
  if (clips.empty()) return;
  const EzaAnimation* first = ClipAt(clips.front().clip);
  if (!first) return;
  const float d = first->Duration();
  first->RootDisplacement(track, WrapClipTime(nowSec, d), WrapClipTime(previousSec, d), out);
  float total = clips.front().weight;
  for (size_t i = 1; i < clips.size(); ++i) {
    const EzaAnimation* clip = ClipAt(clips[i].clip);
    if (!clip || !(clips[i].weight > 0.0f)) continue;
    core::vec3_t moved;
    const float di = clip->Duration();
    clip->RootDisplacement(track, WrapClipTime(nowSec, di), WrapClipTime(previousSec, di), moved);
    // The blend of positions: the accumulated share total / (total + weight).
    const float t = total / (total + clips[i].weight);
    out = Sum(Scaled(out, t), Scaled(moved, 1.0f - t));
    total += clips[i].weight;
  }
}

// --- Layers ---------------------------------------------------------------------------

int FreeWalkLayer::RequestState(int target) {
  if (target == activeState) return kRequestAlreadyActive;
  if (!IsState(target)) return kRequestRefused;
  const FreeWalkTransaction* transaction = nullptr;
  for (const FreeWalkTransaction& candidate : transactions) {
    if ((candidate.fromState == activeState || candidate.fromState == -1) &&
        (candidate.toState == target || candidate.toState == -1)) {
      transaction = &candidate;
      break;
    }
  }
  if (!transaction) return kRequestRefused;
  if (target == pendingState) return kRequestAccepted;
  const double now = ScheduleTime();
  if (transitionStart < now && now <= transitionEnd) return kRequestCrossFading;
  if (transaction->isInPlace) {
    // Recorded and accepted, but no transition follows an in-place transaction.
    isInPlace = true;
    return kRequestAccepted;
  }

  // Where the active clip stands: p frames into its loop, in frame c of N.
  const double d = states[activeState].Duration();
  const double clipTime = now + activeOffset;
  const double p = (clipTime - std::floor(clipTime / d) * d) * kFramesPerSec;
  const double c = std::floor(p);
  const double frameCount = std::floor(d * kFramesPerSec);
  const AllowedFrames* chosen = nullptr;
  double best = 0.0;
  for (const AllowedFrames& allowed : transaction->allowedFrames) {
    // A from equal to the current frame means its next pass.
    const double distance = allowed.fromFrame == -1 ? 0.0
                            : allowed.fromFrame > c ? allowed.fromFrame - c
                                                    : allowed.fromFrame - c + frameCount;
    if (!chosen || distance < best) {
      chosen = &allowed;
      best = distance;
    }
  }
  // Refused: the layer stays as it was (the pending state and in-place flag of an
  // earlier request too), as callers take 0 to mean nothing happened.
  if (!chosen) return kRequestRefused;

  isInPlace = false;
  pendingState = target;
  transitionStart = now - (p - c) / kFramesPerSec + best / kFramesPerSec;
  transitionEnd = transitionStart + transaction->durationFrames / double(kFramesPerSec);
  // The target clip stands at frame "to" when the transition starts.
  const double dp = states[target].Duration();
  double offset = chosen->toFrame / double(kFramesPerSec) - (transitionStart - std::floor(transitionStart / dp) * dp);
  if (offset < 0.0) offset -= std::floor(offset / dp) * dp;
  pendingOffset = offset;
  return kRequestAccepted;
}

int FreeWalkLayer::ForceState(int target, int startFrame, int frames) {
  if (target == activeState) return kRequestAlreadyActive;
  if (!IsState(target)) return kRequestRefused;
  const double d = states[target].Duration();
  if (startFrame < 0 || startFrame / double(kFramesPerSec) > d) return kRequestBadFrame;
  const double now = ScheduleTime();
  transitionStart = now;
  transitionEnd = now + frames / double(kFramesPerSec);
  pendingState = target;
  pendingOffset = startFrame / double(kFramesPerSec) - (now - std::floor(now / d) * d);
  return kRequestAccepted;
}

void FreeWalkLayer::Post(int32_t lparam, uint32_t target) const {
  const AnimationContext& context = Animations();
  if (!context.postMessage || target == 0) return;  // the scene drops a message without target
  scene::message m = scene::MakeMessage(scene::EN_ANIMATION, target);
  m.lparam = lparam;
  m.rparam = activeState;
  m.i[1] = index;
  m.i[2] = static_cast<int32_t>(walk ? walk->Handle() : 0);
  context.postMessage(m);
}

void FreeWalkLayer::FireEvents(double from, double to) const {
  if (!(to > from)) return;
  const FreeWalkState& state = states[activeState];
  const double d = state.Duration();
  double a = from + activeOffset;
  const double loops = std::floor(a / d);
  a -= loops * d;
  const double b = to + activeOffset - loops * d;  // beyond d when the clip wraps between
  for (const FreeWalkEvent& event : state.events) {
    double k = std::max(0.0, std::ceil((a - event.timeSec) / d));
    for (int n = 0; n < kMaxLoopsPerUpdate; ++n, k += 1.0) {
      const double at = event.timeSec + k * d;
      if (at >= b) break;
      if (at >= a) Post(event.eventId, event.eventId >= 100 ? eventReceiverHandle : notifyHandle);
    }
  }
  for (int k = 0; k < kMaxLoopsPerUpdate; ++k) {
    const double at = k * d;
    if (at >= b) break;
    if (a < at) Post(2, notifyHandle);
  }
}

void FreeWalkLayer::SamplePose(double activeTime, double pendingTime) {
  const FreeWalkState& active = states[activeState];
  for (PoseChannel& channel : channels) {
    const int32_t boneId = channel.boneId;
    active.Sample(channel, boneId, activeTime);
    channel.boneId = boneId;
    if (blend != 1.0f && HasPending()) {
      PoseChannel sample;
      states[pendingState].Sample(sample, boneId, pendingTime);
      channel.weight = blend;
      sample.weight = 1.0f - blend;
      BlendPoseChannel(channel, sample);
    }
  }
}

void FreeWalkLayer::Advance(uint32_t frameMs) {
  double dt = frameMs * double(speed) * 0.001;
  if (!std::isfinite(dt) || !std::isfinite(time + dt)) dt = 0.0;  // a clock stands rather than breaks
  blend = 1.0f;
  if (time < 0.0) {
    time = 0.0;
    dt = 0.0;
  } else {
    time += dt;
  }
  if (!HasPending() || time < transitionStart) {
    FireEvents(time - dt, time);
  } else if (time > transitionStart) {
    FireEvents(time - dt, transitionStart);  // the state being left fires up to the start
  }
  if (HasPending() && time > transitionStart) {
    if (time > transitionEnd) {
      const double oldEnd = transitionEnd;
      activeState = pendingState;
      activeOffset = pendingOffset;
      pendingOffset = 0.0;
      pendingState = -1;
      isInPlace = false;
      transitionStart = transitionEnd = 0.0;
      // Only what passed since the end and within this frame: an end scheduled long ago
      // must not replay the new state's events from its start.
      FireEvents(std::max(oldEnd, time - dt), time);
      Post(1, notifyHandle);
      const int force = states[activeState].forceTransaction;
      if (force != -1) RequestState(force);
    } else {
      blend = static_cast<float>((transitionEnd - time) / (transitionEnd - transitionStart));
    }
  }
  SamplePose(activeOffset + time, pendingOffset + time);
}

// --- The link -------------------------------------------------------------------------

void FreeWalkAnimation::SetHeadingNow(float headingDeg) {
  heading = headingDeg;
  headingRotation = HeadingRotation(heading);
}

int FreeWalkAnimation::SetTargetState(int layer, int state) {
  return IsLayer(layer) ? Layer(layer).RequestState(state) : -1;
}

int FreeWalkAnimation::SetNotifyObj(const scene::LINK* object) {
  for (FreeWalkLayer& layer : layers) layer.notifyHandle = object ? object->Handle() : 0;
  return LayerCount();
}

void FreeWalkAnimation::SetTargetForward(core::vec3_t direction) {
  float x = direction.x, y = direction.y;
  const float length = std::sqrt(x * x + y * y);
  if (length != 0.0f) {
    x /= length;
    y /= length;
  }
  // Normalised in float, x can land a rounding past 1, where asin gives NaN.
  float a = std::asin(std::clamp(x, -1.0f, 1.0f)) * core::kRadToDeg;
  if (y > 0.0f) a = 180.0f - a;
  if (a > 180.0f) a -= 360.0f;
  if (a < -180.0f) a += 360.0f;
  if (!std::isfinite(a)) a = 0.0f;
  targetHeading = a;
  if (lastUpdateClockMs == kNeverMs) SetHeadingNow(a);
}

int FreeWalkAnimation::GetActiveState(int layer) const { return IsLayer(layer) ? Layer(layer).activeState : -1; }

void FreeWalkAnimation::SetTargetHeading(float headingDeg) {
  targetHeading = WrapHeadingDeg(headingDeg);
  if (lastUpdateClockMs == kNeverMs) SetHeadingNow(targetHeading);
}

int FreeWalkAnimation::SetGroundHeight(float z, const scene::LINK* receiver) {
  groundTarget = z;
  for (FreeWalkLayer& layer : layers) layer.eventReceiverHandle = receiver ? receiver->Handle() : 0;
  return LayerCount();
}

void FreeWalkAnimation::SetLayerSpeed(int layer, float factor) {
  if (IsLayer(layer)) Layer(layer).speed = factor;
}

void FreeWalkAnimation::SetLayerWeight(int layer, float layerWeight) {
  if (IsLayer(layer)) Layer(layer).weight = layerWeight;
}

int FreeWalkAnimation::ForceTransition(int layer, int state, int startFrame, int frames) {
  return IsLayer(layer) ? Layer(layer).ForceState(state, startFrame, frames) : -1;
}

void FreeWalkAnimation::IntegrateStep(const FreeWalkLayer& driven) {
  const double now = driven.activeOffset + integratedTime;
  core::vec3_t moved;
  driven.states[driven.activeState].RootDisplacement(moved, drivenChannel, now, now - lastStepSec);
  core::vec3_t v = Rotated(headingRotation, moved);
  if (driven.IsCrossFading(integratedTime)) {
    const double pendingNow = driven.pendingOffset + integratedTime;
    core::vec3_t pendingMoved;
    driven.states[driven.pendingState].RootDisplacement(pendingMoved, drivenChannel, pendingNow,
                                                         pendingNow - lastStepSec);
    const core::vec3_t w = Rotated(pendingHeadingRotation, pendingMoved);
    const auto a = static_cast<float>((driven.transitionEnd - integratedTime) /
                                      (driven.transitionEnd - driven.transitionStart));
    v = Sum(Scaled(v, a), Scaled(w, 1.0f - a));
  }
  if (v.Len() > kMaxStepDisplacement) return;
  rootPosition = Sum(rootPosition, {v.x * rootScale.x, v.y * rootScale.y, v.z * rootScale.z});
}

void FreeWalkAnimation::Update(uint32_t /*timeMs*/) {
  if (layers.empty() || !Animations().clips) return;
  const uint32_t clockMs = FrameClockMs();
  if (clockMs == lastUpdateClockMs) return;
  lastUpdateClockMs = clockMs;
  const uint32_t frameMs = FrameTimeMs();

  FreeWalkLayer* driven = IsLayer(drivenLayer) ? &Layer(drivenLayer) : nullptr;
  const int oldActive = driven ? driven->activeState : -1;
  // An in-place transition turns by the state's delta forward too: nothing else gives
  // it a heading.
  const float nextHeading = driven ? driven->states[oldActive].deltaForwardDeg + heading : heading;

  std::array<PoseChannel, kMaxPoseBones> pose;
  std::array<bool, kMaxPoseBones> isPosed{};
  for (FreeWalkLayer& layer : layers) {
    if (!(layer.weight > 0.0f)) continue;  // 0 or less is not run; a negative weight would divide by 0
    layer.Advance(frameMs);
    for (PoseChannel& channel : layer.channels) {
      channel.weight = layer.weight;
      const auto bone = static_cast<size_t>(channel.boneId);  // below kMaxPoseBones, checked at load
      if (!isPosed[bone]) {
        pose[bone] = channel;
        isPosed[bone] = true;
      } else {
        BlendPoseChannel(pose[bone], channel);
      }
    }
  }
  scene::POSITION_NODE* node = BoneOwner(owner);
  if (!node) return;
  const int posedCount = std::min(node->BoneCount(), kMaxPoseBones);
  for (int i = 0; i < posedCount; ++i) {
    if (!isPosed[static_cast<size_t>(i)]) continue;
    const PoseChannel& entry = pose[static_cast<size_t>(i)];
    scene::Bone& bone = node->bones[static_cast<size_t>(i)];
    if (entry.flags & kPosePosition) bone.position = entry.position;
    if (entry.flags & kPoseRotation) QuatCopy(bone.rotation, entry.rotation);
    if (entry.flags & kPoseScale) bone.scale = entry.scale;
  }

  scene::Bone* root = node->FindBone(drivenChannel);
  if (!root || !driven) return;
  rootPosition = root->position;
  rootScale = root->scale;
  if (driven->activeState != oldActive) SetHeadingNow(nextHeading);
  if (driven->HasPending()) pendingHeadingRotation = HeadingRotation(nextHeading);
  MoveRoot(*root, *driven, static_cast<float>(frameMs));
}

void FreeWalkAnimation::MoveRoot(scene::Bone& root, const FreeWalkLayer& driven, float frameMs) {
  if (integratedTime < 0.0) integratedTime = 0.0;
  const double step = integratorStepSec;
  if (driven.time - integratedTime > kMaxIntegrationSteps * step) {
    integratedTime = driven.time - kMaxIntegrationSteps * step;
  }
  while (integratedTime < driven.time) {
    lastStepSec = std::min(driven.time - integratedTime, step);
    integratedTime += lastStepSec;
    IntegrateStep(driven);
  }

  PoseChannel s;
  driven.states[driven.activeState].Sample(s, drivenChannel, driven.activeOffset + integratedTime);
  core::Quaternion turned;
  headingRotation.Multiply(s.rotation, turned);
  s.rotation = turned;
  if (driven.IsCrossFading(integratedTime)) {
    PoseChannel s2;
    driven.states[driven.pendingState].Sample(s2, drivenChannel, driven.pendingOffset + integratedTime);
    pendingHeadingRotation.Multiply(s2.rotation, turned);
    s2.rotation = turned;
    const auto u = static_cast<float>((integratedTime - driven.transitionStart) /
                                      (driven.transitionEnd - driven.transitionStart));
    s.weight = 1.0f - u;
    s2.weight = u;
    BlendPoseChannel(s, s2);
  }

  if (heading != targetHeading) {
    if (heading > 180.0f) heading -= 360.0f;
    if (heading < -180.0f) heading += 360.0f;
    for (const CanAddRotate& entry : canAddRotates) {
      if (entry.stateId != driven.activeState) continue;
      const float m = frameMs * entry.maxSpeedDegPerSec * 0.001f;
      const float d = targetHeading - heading;
      const float e = std::fabs(d) > 180.0f ? 360.0f - std::fabs(d) : std::fabs(d);
      if (e < m) {
        heading = targetHeading;
      } else {
        float turn = d < 0.0f ? -m : m;
        if (std::fabs(d) >= 180.0f) turn = -turn;  // the shorter way, through 180
        heading += turn;
      }
      headingRotation = HeadingRotation(heading);
    }
  }

  const float rootZ = s.position.z * rootScale.x;
  if (groundHeight == kGroundUnset) groundHeight = groundTarget = rootPosition.z - rootZ;
  if (groundHeight != groundTarget) {
    const float inc = frameMs * 0.09f;
    if (std::fabs(groundHeight - groundTarget) < std::max(std::fabs(groundSpeed), inc)) {
      groundHeight = groundTarget;
      groundSpeed = 0.0f;
    } else {
      groundSpeed += groundTarget < groundHeight ? -inc : inc;
      groundHeight += groundSpeed;
    }
  }
  rootPosition.z = rootZ + groundHeight;
  root.position = rootPosition;
  QuatCopy(root.rotation, s.rotation);
}

}  // namespace anim
