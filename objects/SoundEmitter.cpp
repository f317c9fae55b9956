// The sound emitter: its element, its source in the sound manager and the start at the
// first update.
#include "objects/SoundEmitter.h"

#include <algorithm>
#include <cmath>

#include "core/CLocale.h"
#include "objects/ObjectContext.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "sound/Sound.h"

namespace objects {

namespace {

sound::SoundManager* Sound() { return Objects().sound; }

}  // namespace

SoundEmitter::~SoundEmitter() {
  if (source != 0 && Sound()) Sound()->DeleteSourceOf(source, sourceOwner);
}

int SoundEmitter::SourceFlags() const {
  // Persistent: the level starts it at the first update, and the slot outlives the
  // sound's end, so the emitter's handle stays good. No fade-in: a loop on a machine is
  // heard at once when the level starts.
  int flags = sound::SND_PERSISTENT | sound::SND_NOFADEIN;
  if (isStreamed) flags |= sound::SND_STREAMING;
  if (loopDelayMs >= 0) flags |= sound::SND_LOOPING;
  if (!isGlobal) flags |= sound::SND_RELATIVE;
  return flags;
}

bool SoundEmitter::LoadXml(const platform::XmlNode& element) {
  isGlobal = true;
  (void)scene::ReadIntAttribute(element, "parent_bone_id", ownerBoneId);
  (void)scene::ReadIntAttribute(element, "looping", loopDelayMs);
  int value = 0;
  if (scene::ReadIntAttribute(element, "global", value)) isGlobal = value != 0;
  if (scene::ReadIntAttribute(element, "stream", value)) isStreamed = value != 0;
  if (scene::ReadIntAttribute(element, "group", value)) group = std::clamp(value, 0, 7);
  if (scene::ReadFloatAttribute(element, "volume", volume) && !(volume >= 0.0f && std::isfinite(volume))) volume = 0.0f;
  const char* const soundName = element.Attribute("sound");
  if (soundName && Sound()) {
    sourceOwner = parent;
    source = Sound()->CreateSource(parent, soundName, group, SourceFlags(), loopDelayMs, core::vec3_t(), volume);
    isStartPending = source != 0;
  }
  return true;
}

void SoundEmitter::Update(uint32_t) {
  if (!isStartPending) return;
  if (source != 0 && Sound()) Sound()->PlaySource(source, true);
  isStartPending = false;
}

void SoundEmitter::Pause() {
  if (source != 0 && Sound()) Sound()->PauseSource(source);
}

void SoundEmitter::Resume() {
  if (source != 0 && Sound()) Sound()->ResumeSource(source);
}

std::string SoundEmitter::SaveXML() const {
  std::string out = "<sound_emitter ";
  core::AppendFormatC(out, "parent_bone_id=\"%i\" looping=\"%i\" global=\"%i\" stream=\"%i\" group=\"%i\" ",
                      ownerBoneId, loopDelayMs, isGlobal ? 1 : 0, isStreamed ? 1 : 0, group);
  core::AppendFormatC(out, "volume=\"%f\" ", volume);
  if (source != 0 && Sound()) {
    out += "sound=\"" + platform::EscapeXml(Sound()->SourceFileName(source)) + "\" ";
  }
  out += "/>\n\r";
  return out;
}

scene::LINK* SoundEmitter::Clone() const { return new SoundEmitter; }

namespace {

scene::LINK* ConstructSoundEmitter(scene::GAME_OBJECT& parent) { return new SoundEmitter(&parent); }

bool ReadSoundEmitter(scene::LINK& node, const platform::XmlNode& element, int) {
  return static_cast<SoundEmitter&>(node).LoadXml(element);
}

}  // namespace

void RegisterSoundEmitterKind(scene::NodeServices& services) {
  services.RegisterNodeKind("sound_emitter", scene::NodeKind{ConstructSoundEmitter, ReadSoundEmitter});
}

}  // namespace objects
