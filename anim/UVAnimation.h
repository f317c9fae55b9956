// UVAnimation (element "uv_animation" with up to eight "uv_ani" children): animates the
// materials of the first mesh node after its owner in the owner's chain, on the frame's
// real clock. Each record works on one sub-mesh's material, by kind:
//   0 scrolls the shift along an axis (speed per ms), kept within -1..1;
//   1 turns a rotation value (speed per ms);
//   2, 3 swing the shift or a rotation value: sin(FrameClock x speed) x offset;
//   4 steps the shift by offset every speed seconds, kept within -1..1;
//   5 flips the sub-mesh through a numbered texture sequence ("water00" .. "water07")
//     every speed seconds, carrying the shift and rotation along.
// Materials are shared by every object that shows the mesh, so one link moves them all.
// The materials come through scene/MeshMaterials.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "scene/Link.h"

namespace platform {
class XmlNode;
}

namespace anim {

struct UVAniRecord {
  int32_t material = 0;     // sub-mesh index of the mesh node
  int32_t anitype = 0;      // 0 .. 5 above; others do nothing
  int32_t axis = 0;         // 0, 1 or 2 of the shift or rotation; others are refused on read
  float speed = 0.0f;
  float offset = 0.0f;
  core::vec3_t rotPoint;    // written into the material's rotation centre every update
  uint32_t lastStepMs = 0;  // kinds 4, 5
  int32_t currentFrame = 0; // kind 5: the next frame to show
  int32_t baseMaterial = 0; // kind 5: the sub-mesh's material when the sequence was built
  bool isBuilt = false;     // kind 5: the sequence was built (it may hold no frame)
  bool isMisplacedLogged = false;  // the record's bad material index was reported
  std::vector<int> frames;  // kind 5: one reference each, owned
};

class UVAnimation : public scene::ANILINK {
 public:
  static constexpr int kMaxRecords = 8;
  static constexpr int kMaxFrames = 100;

  explicit UVAnimation(scene::LINK* ownerNode = nullptr);
  // Puts back the base material of every sequence it built, then gives back the frame
  // materials' references; the base material was never referenced by the link.
  ~UVAnimation() override;

  std::string SaveXML() const override;
  // The same records; a sequence is built anew by the clone on its first step.
  ANILINK* Clone() const override;
  void Update(uint32_t timeMs) override;

  // The "uv_ani" children in document order, at most eight; one whose axis is outside
  // 0..2 is skipped with a log line.
  void LoadXML(const platform::XmlNode& element);

  int RecordCount() const { return static_cast<int>(records.size()); }
  const UVAniRecord& Record(int index) const { return records[static_cast<size_t>(index)]; }

 private:
  static constexpr uint32_t kNeverMs = 0xFFFFFFFFu;

  void BuildSequence(UVAniRecord& record, int materialId);
  void ReleaseSequences();

  uint32_t lastClockMs = kNeverMs;
  std::vector<UVAniRecord> records;  // at most kMaxRecords
};

}  // namespace anim
