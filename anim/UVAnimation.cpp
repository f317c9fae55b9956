// The texture-coordinate animation (see UVAnimation.h).
//
// The swings of kinds 2 and 3 take the sine of FrameClock x speed in double: FrameClock
// counts milliseconds from system start, and a float product of a clock past a few hours
// moves in steps too coarse for a smooth swing.
//
// Ownership of kind 5: each frame material holds one reference taken for the link (a new
// one, or one more on a material of that name that exists already, such as the base
// itself). The base material is never referenced by the link: the destructor shows it
// again and gives back the frames only.
#include "anim/UVAnimation.h"

#include <cmath>

#include "anim/AnimLocal.h"
#include "core/CLocale.h"
#include "core/Log.h"
#include "core/ResourceFile.h"
#include "platform/Xml.h"
#include "scene/MeshMaterials.h"

namespace anim {

namespace {

// "Неверно назначен индекс материала в текстурной анимации %s"
constexpr const char* kMisplacedMaterial =
    "\xcd\xe5\xe2\xe5\xf0\xed\xee \xed\xe0\xe7\xed\xe0\xf7\xe5\xed \xe8\xed\xe4\xe5\xea\xf1 "
    "\xec\xe0\xf2\xe5\xf0\xe8\xe0\xeb\xe0 \xe2 \xf2\xe5\xea\xf1\xf2\xf3\xf0\xed\xee\xe9 "
    "\xe0\xed\xe8\xec\xe0\xf6\xe8\xe8 %s";

// Into -1..1 by whole units, as often as needed; 1 itself stays. Constant time.
float WrapShift(float value) {
  // An infinity or NaN would stay in the material's shift, which Update reads back the next time
  // it adds to it, so such a value restarts at 0.
  if (!std::isfinite(value)) return 0.0f;
  // ceil gives the fewest whole units that bring the value down to 1 or less: 1.5 loses 1 and
  // becomes 0.5, 3.25 loses ceil(2.25) = 3 and becomes 0.25.
  if (value > 1.0f) value -= std::ceil(value - 1.0f);
  if (value < -1.0f) value += std::ceil(-1.0f - value);
  return value;
}

// The first mesh node after owner in its chain.
scene::LINK* MeshNodeAfter(scene::LINK* owner) {
  return owner ? scene::FirstNodeOfType(owner->GetChild(), scene::kLinkTypeMesh) : nullptr;
}

bool IsTextureFound(const std::string& name) {
  core::ResourceFile file;
  return file.Locate(name + ".tga") || file.Locate(name + ".dds");
}

std::string FrameName(const std::string& stem, int frame) {
  char number[8];
  // The precision pads with a zero, so 3 gives "03". With kMaxFrames at 100 the highest number is
  // 99, which keeps the width equal to the two characters BuildSequence cuts off.
  core::FormatC(number, sizeof number, "%.2d", frame);
  return stem + number;
}

}  // namespace

UVAnimation::UVAnimation(scene::LINK* ownerNode) { owner = ownerNode; }

UVAnimation::~UVAnimation() { ReleaseSequences(); }

// Undoes BuildSequence for the records it ran on. Clearing frames and isBuilt makes a second call
// harmless and lets a later step build the sequence again.
void UVAnimation::ReleaseSequences() {
  scene::MeshMaterials* materials = Animations().materials;
  scene::LINK* mesh = MeshNodeAfter(owner);
  for (UVAniRecord& record : records) {
    if (!record.isBuilt) continue;
    if (materials) {
      // The sub-mesh gets its base material back before the frames are released, so it is not left
      // showing a frame whose last reference has just gone. Without a mesh the references are
      // still given back.
      if (mesh && !record.frames.empty()) materials->SetMatID(*mesh, record.material, record.baseMaterial);
      for (const int frame : record.frames) materials->Release(frame);
    }
    record.frames.clear();
    record.isBuilt = false;
  }
}

void UVAnimation::LoadXML(const platform::XmlNode& element) {
  // Has to come before the clear, which would drop the frame ids while their references are still
  // held.
  ReleaseSequences();
  records.clear();
  // The limit counts the records kept, so an element skipped below does not use up one of the
  // eight places.
  for (const platform::XmlNode* child = element.FirstChildElement("uv_ani");
       child && RecordCount() < kMaxRecords; child = child->NextSiblingElement("uv_ani")) {
    if (child->AttributeCount() == 0) continue;
    UVAniRecord record;
    scene::ReadIntAttribute(*child, "material", record.material);
    scene::ReadIntAttribute(*child, "anitype", record.anitype);
    scene::ReadIntAttribute(*child, "axis", record.axis);
    scene::ReadFloatAttribute(*child, "speed", record.speed);
    scene::ReadFloatAttribute(*child, "offset", record.offset);
    if (const platform::XmlNode* point = child->FirstChildElement("rot_point")) {
      record.rotPoint = scene::ReadXmlVector(*point);
    }
    // Update uses the axis to pick a vector component, so a value outside the three components
    // must not get into records.
    if (record.axis < 0 || record.axis > 2) {
      WriteLogParams("Object \"%s\": uv_ani with axis %d skipped; the axis is 0, 1 or 2.", OwnerName(owner),
                     record.axis);
      continue;
    }
    records.push_back(record);
  }
}

std::string UVAnimation::SaveXML() const {
  std::string text = "<uv_animation>\n\r";
  for (const UVAniRecord& record : records) {
    core::AppendFormatC(text, "<uv_ani material =\"%i\" anitype =\"%i\" axis =\"%i\" speed =\"%f\" offset =\"%f\" > ",
                        record.material, record.anitype, record.axis, double(record.speed), double(record.offset));
    text += scene::WriteXmlVector("rot_point", record.rotPoint);
    text += "</uv_ani>\n\r";
  }
  return text + "</uv_animation>\n\r";
}

// Copies the settings only. The frame references belong to this link, and a copy holding the same
// ids would release them a second time. The copy has no owner yet, and until it gets one its
// Update finds no mesh and changes nothing.
scene::ANILINK* UVAnimation::Clone() const {
  auto* copy = new UVAnimation();
  for (const UVAniRecord& record : records) {
    UVAniRecord settings;
    settings.material = record.material;
    settings.anitype = record.anitype;
    settings.axis = record.axis;
    settings.speed = record.speed;
    settings.offset = record.offset;
    settings.rotPoint = record.rotPoint;
    copy->records.push_back(settings);
  }
  return copy;
}

void UVAnimation::BuildSequence(UVAniRecord& record, int materialId) {
  scene::MeshMaterials& materials = *Animations().materials;
  // Set before anything can fail, so an unusable texture name is logged once and the files are not
  // searched again at every step.
  record.isBuilt = true;
  record.baseMaterial = materialId;
  record.currentFrame = 0;
  const std::string name = materials.FirstTextureName(materialId);
  if (name.size() < 2) {
    WriteLogParams("Object \"%s\": texture \"%s\" has no two-digit number; the sequence shows nothing.",
                   OwnerName(owner), name.c_str());
    return;
  }
  const std::string stem = name.substr(0, name.size() - 2);
  int frameCount = kMaxFrames;
  // Frame 00 is taken without a lookup, so the search starts at 1 and the first missing number
  // ends the sequence. With "water01" to "water07" present it stops at n = 8, giving the eight
  // frames 00 to 07. Numbers after a gap are not reached.
  for (int n = 1; n < kMaxFrames; ++n) {
    if (!IsTextureFound(FrameName(stem, n))) {
      frameCount = n;
      break;
    }
  }
  for (int j = 0; j < frameCount; ++j) {
    const int frame = materials.TakeFrameMaterial(FrameName(stem, j), materialId);
    // A material that could not be had is left out, so frames can be shorter than frameCount, or
    // empty. Update therefore takes its cycle length from frames.
    if (frame > 0) record.frames.push_back(frame);
  }
}

void UVAnimation::Update(uint32_t /*timeMs*/) {
  const uint32_t nowMs = FrameClockMs();
  // The first update counts as 1 ms. Later ones use an unsigned difference, which stays right when
  // the 32-bit clock wraps round.
  const uint32_t dtMs = lastClockMs == kNeverMs ? 1 : nowMs - lastClockMs;
  // Stored before the return below, so time spent without a mesh is not made up in one jump when
  // the mesh appears.
  lastClockMs = nowMs;
  scene::MeshMaterials* materials = Animations().materials;
  scene::LINK* mesh = MeshNodeAfter(owner);
  if (!materials || !mesh) return;
  const float dt = float(dtMs);
  for (UVAniRecord& record : records) {
    // Asked for at every update because kind 5 changes the sub-mesh's material; for such a record
    // this is the frame now on show.
    const int id = materials->GetMatID(*mesh, record.material);
    scene::MaterialUV uv;
    if (id <= 0 || !materials->GetUV(id, uv)) {
      if (!record.isMisplacedLogged) WriteLogParams(kMisplacedMaterial, OwnerName(owner));
      record.isMisplacedLogged = true;
      continue;
    }
    materials->LoadTextures(id);
    *uv.rotationPoint = record.rotPoint;
    // These refer to the material's own values, so kinds 0, 1 and 4 accumulate in the material and
    // not in the record.
    float& shift = Component(*uv.shift, record.axis);
    float& rotation = Component(*uv.rotation, record.axis);
    // For the stepping kinds speed is an interval in seconds: 0.5 is due once more than 500 ms
    // have passed.
    const bool isStepDue = double(nowMs - record.lastStepMs) > double(record.speed) * 1000.0;
    switch (record.anitype) {
      case 0:
        shift = WrapShift(shift + dt * record.speed);
        break;
      case 1:
        rotation += dt * record.speed;
        break;
      case 2:
        // Computed from the clock alone and not added to the old shift, so the swing does not
        // depend on the frame rate and stays within offset of 0.
        shift = float(std::sin(double(nowMs) * double(record.speed)) * double(record.offset));
        break;
      case 3:
        rotation = float(std::sin(double(nowMs) * double(record.speed)) * double(record.offset));
        break;
      case 4:
        if (!isStepDue) break;
        // The next interval starts now and not at the moment the step fell due, so a long frame
        // gives one step, not several.
        record.lastStepMs = nowMs;
        shift = WrapShift(shift + record.offset);
        break;
      case 5: {
        if (!isStepDue) break;
        if (!record.isBuilt) BuildSequence(record, id);
        record.lastStepMs = nowMs;
        // Leaves the current material in place, and keeps the modulo below from dividing by zero.
        if (record.frames.empty()) break;
        const int frame = record.frames[size_t(record.currentFrame)];
        scene::MaterialUV frameUV;
        // The frame can already be on show, as in a sequence of one; then there is nothing to
        // carry over.
        if (frame != id && materials->GetUV(frame, frameUV)) {
          *frameUV.shift = *uv.shift;
          *frameUV.rotation = *uv.rotation;
        }
        materials->SetMatID(*mesh, record.material, frame);
        // Points to the frame for the next step; with eight frames, 7 is followed by (7 + 1) % 8 =
        // 0.
        record.currentFrame = (record.currentFrame + 1) % int(record.frames.size());
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace anim
