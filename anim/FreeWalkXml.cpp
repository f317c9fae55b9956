// FreeWalk's element (see FreeWalk.h): the reader with the checks the running code needs,
// the writer, the clone and the destructor.
//
// The writer's text is the one level files and saves have always had, quirks included:
// blanks before "=" in the link's attributes, "chanel", line ends inside a state's start
// tag, and every transaction at layer level with its from_id.
//
// A state's further clip that fails to load keeps the name it was given and is written
// back with it; the first clip must load, since every schedule reads its duration.
#include <cmath>
#include <cstdarg>
#include <climits>

#include "anim/AnimLocal.h"
#include "anim/FreeWalk.h"
#include "core/CLocale.h"
#include "core/Log.h"
#include "platform/Xml.h"

namespace anim {

namespace {

// An event's time as a whole frame for the writer; any float the reader could store
// gives an int.
int NearestFrame(float timeSec) {
  // The half-frame shift of ReadState rounds away here: frame 10 is stored as about 0.3183 s,
  // which is 9.55 frames and rounds to 10; frame 0 is stored as 0.015 s, 0.45 frames, and rounds
  // to 0.
  const double frame = std::nearbyint(double(timeSec) * kFramesPerSec);
  // The negated test also catches NaN, which compares false with everything. Past both tests the
  // cast is within int's range.
  if (!(frame > INT_MIN)) return INT_MIN;
  if (!(frame < INT_MAX)) return INT_MAX;
  return static_cast<int>(frame);
}

// state = animation* event*; clips through the table, the first with weight 1.
void ReadState(const platform::XmlNode& element, FreeWalkState& state) {
  scene::ReadIntAttribute(element, "id", state.id);
  scene::ReadIntAttribute(element, "force_transaction", state.forceTransaction);
  scene::ReadFloatAttribute(element, "delta_forward", state.deltaForwardDeg);
  EzaAnimationTable* table = Animations().clips;
  // Events and clips may be mixed in any order, but the order among the clips counts: the first
  // one sets the state's duration and so its whole schedule.
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (child->Name() == "animation") {
      const char* name = child->Attribute("name");
      // A nameless animation is dropped before it takes a place, so the next named one can still
      // become the first clip.
      if (!name) continue;
      FreeWalkClip clip;
      clip.givenName = name;
      // A clip that fails to load still takes its place in the list with index -1. A failed first
      // clip is therefore not replaced by the second; CheckRules finds it and refuses the element.
      clip.clip = table ? table->GetOrLoad(name) : -1;
      // Sample and RootDisplacement skip further clips whose weight is not above 0, so with these
      // weights only the first clip shows.
      clip.weight = state.clips.empty() ? 1.0f : 0.0f;
      state.clips.push_back(std::move(clip));
    } else if (child->Name() == "event") {
      float frame = 0.0f;
      scene::ReadFloatAttribute(*child, "frame", frame);
      // Half a frame toward the frame's middle, so a frame boundary never falls on it.
      float timeSec = frame / kFramesPerSec;
      // Times up to 0.015 s move up instead of down, so frame 0 lands at 0.015 s rather than
      // before the clip's start.
      timeSec = timeSec <= 0.015f ? timeSec + 0.015f : timeSec - 0.015f;
      FreeWalkEvent event{timeSec, 0};
      scene::ReadIntAttribute(*child, "event_id", event.eventId);
      state.events.push_back(event);
    }
  }
}

// transaction = allowed_frames*; from_id only at layer level. False when the ids it
// needs are missing.
bool ReadTransaction(const platform::XmlNode& element, FreeWalkTransaction& transaction, bool isInState) {
  // Inside a state from_id is not even looked at: the caller has already set fromState to that
  // state. At layer level it must be written out, with -1 for any state.
  const bool hasFrom = isInState || scene::ReadIntAttribute(element, "from_id", transaction.fromState);
  const bool hasTo = scene::ReadIntAttribute(element, "to_id", transaction.toState);
  // With a duration of 0 the transition's start and end coincide, so Advance switches states in
  // the first frame past the start, without a cross-fade.
  scene::ReadIntAttribute(element, "duration", transaction.durationFrames);
  // The value is not looked at: inplace="0" counts as in place too, and is saved as inplace="1".
  transaction.isInPlace = element.Attribute("inplace") != nullptr;
  for (const platform::XmlNode* allowed = element.FirstChildElement("allowed_frames"); allowed;
       allowed = allowed->NextSiblingElement("allowed_frames")) {
    // A missing "from" means frame 0, not "at once", which is -1. With the active clip in frame 12
    // of 30, RequestState then waits 0 - 12 + 30 = 18 frames. A transaction that is not in place
    // and has no allowed_frames at all is refused on every request.
    AllowedFrames frames{0, 0};
    scene::ReadIntAttribute(*allowed, "from", frames.fromFrame);
    scene::ReadIntAttribute(*allowed, "to", frames.toFrame);
    transaction.allowedFrames.push_back(frames);
  }
  return hasFrom && hasTo;
}

// layer = (chanel | state | transaction)*
void ReadLayer(const platform::XmlNode& element, FreeWalkLayer& layer, const char* objectName) {
  // Transactions from inside states and from layer level go into one list in document order.
  // RequestState takes the first that fits, so their order decides which one wins when a general
  // and a specific one overlap.
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (child->Name() == "chanel") {
      PoseChannel channel;
      if (!scene::ReadIntAttribute(*child, "id", channel.boneId)) continue;
      layer.channels.push_back(channel);
    } else if (child->Name() == "state") {
      FreeWalkState state;
      state.id = static_cast<int>(layer.states.size());  // a state without id takes its position
      ReadState(*child, state);
      for (const platform::XmlNode* inner = child->FirstChildElement("transaction"); inner;
           inner = inner->NextSiblingElement("transaction")) {
        FreeWalkTransaction transaction;
        // The state is appended only after this loop, so the list's size is still its own
        // position. An id attribute that says otherwise makes CheckRules refuse the element.
        transaction.fromState = static_cast<int>(layer.states.size());
        if (ReadTransaction(*inner, transaction, true)) {
          layer.transactions.push_back(std::move(transaction));
        } else {
          WriteLogParams("Object \"%s\": FreeWalk transaction without to_id in state %d, skipped.", objectName,
                         transaction.fromState);
        }
      }
      layer.states.push_back(std::move(state));
    } else if (child->Name() == "transaction") {
      FreeWalkTransaction transaction;
      if (ReadTransaction(*child, transaction, false)) {
        layer.transactions.push_back(std::move(transaction));
      } else {
        WriteLogParams("Object \"%s\": FreeWalk transaction without from_id or to_id, skipped.", objectName);
      }
    }
  }
  layer.activeState = 0;  // a layer without activestate starts in state 0
  scene::ReadIntAttribute(element, "activestate", layer.activeState);
}

// For a transaction's ends -1 stands for any state, for a force_transaction it stands for none;
// both are valid.
bool IsStateOrAny(const FreeWalkLayer& layer, int id) { return id == -1 || layer.IsState(id); }

}  // namespace

FreeWalkAnimation::FreeWalkAnimation(scene::LINK* ownerNode) { owner = ownerNode; }

// Each loaded clip entry holds its own reference, taken in ReadState or Clone, so a clip used by
// two states is released twice. This also covers a link whose LoadXML returned false after its
// clips were loaded.
FreeWalkAnimation::~FreeWalkAnimation() {
  EzaAnimationTable* table = Animations().clips;
  if (!table) return;
  for (const FreeWalkLayer& layer : layers) {
    for (const FreeWalkState& state : layer.states) {
      for (const FreeWalkClip& clip : state.clips) table->Release(clip.clip);
    }
  }
}

// Runs once the whole element is read, because a transaction may name a state, and driven_layer a
// layer, that comes later in the text. It stops at the first broken rule and logs that one.
bool FreeWalkAnimation::CheckRules(const char* objectName) const {
  const scene::POSITION_NODE* node = BoneOwner(owner);
  // Without a bone owner the count is 0, so any channel, driven or in a layer, is refused.
  const int boneCount = node ? node->BoneCount() : 0;
  // Always returns false, so a check can log and leave in one statement. Layer -1 in the log marks
  // a rule of the link itself.
  const auto refuse = [objectName](const char* rule, int layer, int value) {
    WriteLogParams("Object \"%s\": FreeWalkAnimation refused, layer %d: %s (%d).", objectName, layer, rule, value);
    return false;
  };
  // Written as a negation so that NaN fails too. With a step of 0 MoveRoot would set
  // integratedTime straight to the layer's clock, and the clips would never move the root.
  if (!(integratorStepSec > 0.0f) || !std::isfinite(integratorStepSec)) {
    WriteLogParams("Object \"%s\": FreeWalkAnimation refused: integrator step %g is not a positive time.",
                   objectName, double(integratorStepSec));
    return false;
  }
  // No limit of kMaxPoseBones here: the driven bone is looked up with FindBone and written by
  // MoveRoot, not through the pose table.
  if (drivenChannel != -1 && (drivenChannel < 0 || drivenChannel >= boneCount)) {
    return refuse("the driven channel is no bone of the object", -1, drivenChannel);
  }
  if (drivenLayer != -1 && !IsLayer(drivenLayer)) return refuse("the driven layer is no layer", -1, drivenLayer);
  for (const FreeWalkLayer& layer : layers) {
    for (size_t s = 0; s < layer.states.size(); ++s) {
      const FreeWalkState& state = layer.states[s];
      // State ids are used directly as indices into the layer's states, by activeState and
      // pendingState among others.
      if (state.id != static_cast<int>(s)) return refuse("a state id differs from its position", layer.index, state.id);
      const EzaAnimationTable* table = Animations().clips;
      if (state.clips.empty() || !table || !table->Clip(state.clips.front().clip)) {
        return refuse("a state has no loaded first clip", layer.index, state.id);
      }
      if (!IsStateOrAny(layer, state.forceTransaction)) {
        return refuse("a force_transaction names no state", layer.index, state.forceTransaction);
      }
    }
    for (const PoseChannel& channel : layer.channels) {
      // Update indexes its fixed pose arrays with boneId unchecked, so this test is what keeps it
      // in bounds. On an object of 250 bones channel 199 passes and 200 is refused; on one of 60
      // bones, 60 is already refused.
      if (channel.boneId < 0 || channel.boneId >= kMaxPoseBones || channel.boneId >= boneCount) {
        return refuse("a channel is no bone of the object below 200", layer.index, channel.boneId);
      }
    }
    for (const FreeWalkTransaction& transaction : layer.transactions) {
      if (!IsStateOrAny(layer, transaction.fromState)) {
        return refuse("a transaction names no state", layer.index, transaction.fromState);
      }
      if (!IsStateOrAny(layer, transaction.toState)) {
        return refuse("a transaction names no state", layer.index, transaction.toState);
      }
    }
    // This also refuses a layer without states, as its default activestate 0 then names none.
    if (!layer.IsState(layer.activeState)) return refuse("the activestate names no state", layer.index, layer.activeState);
  }
  return true;
}

bool FreeWalkAnimation::LoadXML(const platform::XmlNode& element) {
  const char* const objectName = OwnerName(owner);
  scene::ReadIntAttribute(element, "driven_layer", drivenLayer);
  scene::ReadIntAttribute(element, "driven_chanel", drivenChannel);
  scene::ReadFloatAttribute(element, "integrator_step", integratorStepSec);
  float angle = 0.0f;
  // Heading and target are set together; otherwise MoveRoot would see a difference and could turn
  // the character from 0 to the angle after loading.
  if (scene::ReadFloatAttribute(element, "active_angle", angle)) {
    SetHeadingNow(angle);
    targetHeading = angle;
  }
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (child->Name() == "layer") {
      // The reference holds for this pass only: the next emplace_back may move the layers.
      FreeWalkLayer& layer = layers.emplace_back();
      ReadLayer(*child, layer, objectName);
      layer.index = LayerCount() - 1;
      // Layers after the first are not advanced, and their clocks stay at -1, until SetLayerWeight
      // gives them a weight above 0.
      layer.weight = layer.index == 0 ? 1.0f : 0.0f;
    } else if (child->Name() == "can_add_rotate") {
      // Without max_speed the entry turns nothing. MoveRoot applies every entry that matches the
      // active state, so two for one state add their turns.
      CanAddRotate entry{0, 0.0f};
      scene::ReadIntAttribute(*child, "state_id", entry.stateId);
      scene::ReadFloatAttribute(*child, "max_speed", entry.maxSpeedDegPerSec);
      canAddRotates.push_back(entry);
    } else if (child->Name() == "support") {
      FreeWalkSupport support{0, {}};
      scene::ReadIntAttribute(*child, "bone_id", support.boneId);
      if (const platform::XmlNode* position = child->FirstChildElement("position")) {
        support.position = scene::ReadXmlVector(*position);
      }
      supports.push_back(support);
    }
  }
  // A handle of 0 means no receiver, and Post drops the message. The receiver of events 100 and up
  // stays 0 until SetGroundHeight names one.
  const uint32_t ownerHandle = owner ? owner->Handle() : 0;
  for (FreeWalkLayer& layer : layers) {
    layer.walk = this;
    layer.notifyHandle = ownerHandle;
  }
  // Must come before the loop below, which indexes states by activeState unchecked.
  if (!CheckRules(objectName)) return false;
  for (FreeWalkLayer& layer : layers) {
    // The starting state is treated as if just entered. The clock still reads as 0, so with an
    // allowed "from" of 10 and a duration of 5 the transition runs from 0.333 s to 0.5 s. If no
    // transaction fits, the request is refused and the layer simply stays in its state.
    const int force = layer.states[static_cast<size_t>(layer.activeState)].forceTransaction;
    if (force != -1) layer.RequestState(force);
  }
  return true;
}

std::string FreeWalkAnimation::SaveXML() const {
  const EzaAnimationTable* table = Animations().clips;
  std::string text;
  // active_angle is the heading reached so far, not the target, so a turn under way ends there on
  // reloading.
  core::AppendFormatC(text, "<FreeWalkAnimation driven_layer =\"%i\" driven_chanel =\"%i\" active_angle =\"%f\" "
               "integrator_step =\"%f\"> ",
         drivenLayer, drivenChannel, double(heading), double(integratorStepSec));
  for (const CanAddRotate& entry : canAddRotates) {
    core::AppendFormatC(text, "<can_add_rotate state_id =\"%i\" max_speed =\"%f\"/>\n\r", entry.stateId,
           double(entry.maxSpeedDegPerSec));
  }
  for (const FreeWalkLayer& layer : layers) {
    // Only the active state is saved. Clocks, offsets and a pending transition are not, so a
    // reloaded layer starts that state's clip anew.
    core::AppendFormatC(text, "<layer activestate=\"%i\"> ", layer.activeState);
    // Written in list order, so that the first fitting transaction is the same one after
    // reloading.
    for (const FreeWalkTransaction& transaction : layer.transactions) {
      core::AppendFormatC(text, "<transaction from_id=\"%i\" to_id=\"%i\" ", transaction.fromState, transaction.toState);
      if (transaction.isInPlace) text += "inplace=\"1\" ";
      core::AppendFormatC(text, "duration=\"%i\">", transaction.durationFrames);
      for (const AllowedFrames& allowed : transaction.allowedFrames) {
        core::AppendFormatC(text, "<allowed_frames from=\"%i\" to=\"%i\"/> \n\r", allowed.fromFrame, allowed.toFrame);
      }
      text += "</transaction>\n\r";
    }
    for (const FreeWalkState& state : layer.states) {
      core::AppendFormatC(text, "<state id=\"%i\" ", state.id);
      // Left out at its default, which the reader restores by itself.
      if (state.forceTransaction != -1) core::AppendFormatC(text, "force_transaction=\"%i\" \n\r", state.forceTransaction);
      if (state.deltaForwardDeg != 0.0f) core::AppendFormatC(text, "delta_forward=\"%f\"\n\r", double(state.deltaForwardDeg));
      text += ">";
      for (const FreeWalkEvent& event : state.events) {
        core::AppendFormatC(text, "<event frame=\"%i\" event_id=\"%i\" />", NearestFrame(event.timeSec), event.eventId);
      }
      for (const FreeWalkClip& clip : state.clips) {
        // A loaded clip is written under the table's name for it, which need not be spelled as the
        // element had it.
        const EzaAnimation* animation = table ? table->Clip(clip.clip) : nullptr;
        const std::string name = animation ? animation->name + ".eza" : clip.givenName;
        text += "<animation name=\"" + platform::EscapeXml(name) + "\"/>\n\r";
      }
      text += "</state>";
    }
    // Only the bone id is saved; the rest of a channel is the latest pose, which Advance samples
    // again.
    for (const PoseChannel& channel : layer.channels) core::AppendFormatC(text, "<chanel id=\"%i\"/>", channel.boneId);
    text += "</layer>";
  }
  text += "</FreeWalkAnimation>\n\r";
  return text;
}

// The caller owns the copy, which has no owner node yet.
scene::ANILINK* FreeWalkAnimation::Clone() const {
  auto* copy = new FreeWalkAnimation();
  copy->layers = layers;
  copy->canAddRotates = canAddRotates;
  copy->drivenChannel = drivenChannel;
  copy->drivenLayer = drivenLayer;
  // Goes with the clocks copied inside the layers. Left at -1, it would make the copy's first
  // MoveRoot integrate up to 4096 past steps and shift the root by them.
  copy->integratedTime = integratedTime;
  copy->lastStepSec = lastStepSec;
  copy->integratorStepSec = integratorStepSec;
  copy->headingRotation = headingRotation;
  copy->pendingHeadingRotation = pendingHeadingRotation;
  copy->rootPosition = rootPosition;
  copy->heading = heading;
  copy->targetHeading = targetHeading;
  copy->rootScale = rootScale;
  // The copy starts afresh: no pending transition, no receivers, a first update that
  // takes the clock and the ground anew.
  EzaAnimationTable* table = Animations().clips;
  for (FreeWalkLayer& layer : copy->layers) {
    layer.pendingState = -1;
    layer.notifyHandle = 0;
    layer.eventReceiverHandle = 0;
    // The copied layer still points at the original link, whose handle its messages would
    // otherwise carry.
    layer.walk = copy;
    for (FreeWalkState& state : layer.states) {
      // The same record, one more reference: a lookup by name could miss a record whose
      // path had no base name to give it.
      for (FreeWalkClip& clip : state.clips) {
        // Copying the layers copied only the clip indices. Without this extra reference, both
        // destructors would release a record that was counted once.
        EzaAnimation* record = table ? table->GetSlot(clip.clip) : nullptr;
        if (record) {
          ++record->referenceCount;
        } else {
          // With no reference taken, the index must not stay, or the destructor would release a
          // clip the copy does not hold. givenName remains for SaveXML.
          clip.clip = -1;
        }
      }
    }
  }
  return copy;
}

}  // namespace anim
