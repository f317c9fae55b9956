// The simple clip link (see SimpleAnimation.h).
#include "anim/SimpleAnimation.h"

#include "anim/AnimLocal.h"
#include "anim/EzaAnimation.h"
#include "core/Log.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"

namespace anim {

SimpleAnimation::SimpleAnimation(scene::LINK* ownerNode) { owner = ownerNode; }

SimpleAnimation::~SimpleAnimation() {
  if (EzaAnimationTable* table = Animations().clips) table->Release(clip);
}

void SimpleAnimation::LoadXML(const platform::XmlNode& element) {
  EzaAnimationTable* table = Animations().clips;
  if (table) table->Release(clip);
  clip = -1;
  timeSec = -1.0f;
  const char* const name = element.Attribute("animation_name");
  givenName = name ? name : "";
  if (givenName.empty()) {
    const scene::POSITION_NODE* node = BoneOwner(owner);
    WriteLogParams("Object \"%s\": simple_ani names no animation; it plays nothing.", node ? node->name : "");
    return;
  }
  if (table) clip = table->GetOrLoad(givenName);
}

std::string SimpleAnimation::SaveXML() const {
  const EzaAnimationTable* table = Animations().clips;
  const EzaAnimation* animation = table ? table->Clip(clip) : nullptr;
  // A loaded clip is found again by its base name (its folder must be on the search
  // list); a clip that never loaded keeps the path it was given, so the element survives.
  const std::string name = animation ? animation->name + ".eza" : givenName;
  return "<simple_ani animation_name = \"" + platform::EscapeXml(name) + "\"/>";
}

scene::ANILINK* SimpleAnimation::Clone() const {
  auto* copy = new SimpleAnimation();
  copy->givenName = givenName;
  EzaAnimationTable* table = Animations().clips;
  if (const EzaAnimation* animation = table ? table->Clip(clip) : nullptr) {
    copy->clip = table->GetOrLoad(animation->name);
  }
  return copy;
}

void SimpleAnimation::Update(uint32_t /*timeMs*/) {
  const EzaAnimationTable* table = Animations().clips;
  const EzaAnimation* animation = table ? table->Clip(clip) : nullptr;
  if (!animation) return;
  const uint32_t nowMs = FrameClockMs();
  if (lastClockMs == kNeverMs) lastClockMs = nowMs;
  const uint32_t elapsedMs = nowMs - lastClockMs;
  if (elapsedMs == 0) return;
  lastClockMs = nowMs;
  timeSec = timeSec < 0.0f ? 0.0f : timeSec + static_cast<float>(elapsedMs) * 0.001f;
  timeSec = WrapClipTime(timeSec, animation->Duration());

  scene::POSITION_NODE* node = BoneOwner(owner);
  if (!node) return;
  for (int i = 0; i < animation->TrackCount(); ++i) {
    // Track ids come from the file: one that names no bone of this owner is skipped
    // (an id past 2^31 turns negative here and names none either).
    scene::Bone* bone = node->FindBone(static_cast<int>(animation->Track(i).id));
    if (!bone) continue;
    PoseChannel sample;
    animation->Sample(i, timeSec, sample, true);
    if (sample.flags & kPosePosition) bone->position = sample.position;
    if (sample.flags & kPoseRotation) {
      QuatCopy(bone->rotation, sample.rotation);
      // Only the first track's rotation is renormalised, as clips have always been
      // played; the slerp of near keys stays close to unit length anyway.
      if (i == 0) bone->rotation.Normalize();
    }
    if (sample.flags & kPoseScale) bone->scale = sample.scale;
  }
}

}  // namespace anim
