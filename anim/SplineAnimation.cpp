// The spline link (see SplineAnimation.h).
//
// The angles come from acos and asin of components of vectors normalised in float: a
// component can land a hair past 1, so every argument is clamped first. A direction with
// no horizontal part (a vertical segment) normalises to zero and gives yaw 90, not NaN.
#include "anim/SplineAnimation.h"

#include <algorithm>
#include <cmath>

#include "anim/AnimLocal.h"
#include "anim/Spline.h"
#include "core/CLocale.h"
#include "core/Log.h"
#include "platform/Xml.h"

namespace anim {

namespace {

constexpr double kDegPerRad = 57.29577951308232;
constexpr float kRollFactor = 150.0f;  // radians of asin times 150 make the bank in degrees

float ClampUnit(float value) { return std::clamp(value, -1.0f, 1.0f); }


core::vec3_t Normalised(core::vec3_t v) {
  v.normalize();
  return v;
}

bool IsFinite(const core::vec3_t& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

SplineAnimation::SplineAnimation(scene::LINK* ownerNode) { owner = ownerNode; }

SplineAnimation::~SplineAnimation() {
  if (SplineTable* table = Animations().splines) table->Release(spline);
}

void SplineAnimation::LoadXML(const platform::XmlNode& element) {
  SplineTable* table = Animations().splines;
  if (table) table->Release(spline);
  spline = -1;
  scene::ReadFloatAttribute(element, "speedfactor", speedFactor);
  scene::ReadFloatAttribute(element, "position", position);
  const char* const name = element.Attribute("splinename");
  splineName = name ? name : "";
  if (splineName.empty()) {
    WriteLogParams("Object \"%s\": splineanimation names no spline; it stays where it is.", OwnerName(owner));
    return;
  }
  if (table) spline = table->GetOrLoad(splineName);
  if (spline < 0) WriteLogParams("Object \"%s\": spline \"%s\" cannot be loaded; it stays where it is.",
                                 OwnerName(owner), splineName.c_str());
}

std::string SplineAnimation::SaveXML() const {
  std::string text = "<splineanimation  ";
  core::AppendFormatC(text, "speedfactor=\"%.4f\" position=\"%.4f\" ", double(speedFactor), double(position));
  return text + "splinename=\"" + platform::EscapeXml(splineName) + "\" />\n\r";
}

void SplineAnimation::Update(uint32_t timeMs) {
  if (timeMs == 0) return;
  if (lastTimeMs == 0) lastTimeMs = timeMs;
  const float speed = float(int32_t(timeMs - lastTimeMs)) * speedFactor;
  lastTimeMs = timeMs;
  const SplineTable* table = Animations().splines;
  const Spline* path = table ? table->Get(spline) : nullptr;
  scene::POSITION_NODE* node = BoneOwner(owner);
  if (!path || !node || node->bones.empty()) return;

  core::vec3_t p, ahead, up;
  if (!path->Advance(position, p, ahead, up, speed)) return;
  const core::vec3_t q = path->EvaluatePoint(position + 0.06f).Minus(p);
  const core::vec3_t r = Normalised(path->EvaluatePoint(position + 0.2f).Minus(p));
  // A spline file may hold any float: a path through infinities moves nobody.
  if (!IsFinite(p) || !IsFinite(ahead) || !IsFinite(q) || !IsFinite(r)) return;

  core::vec3_t flat = ahead.Minus(p);
  flat.z = 0.0f;
  flat.normalize();
  float yawDeg = float(std::acos(ClampUnit(flat.x)) * kDegPerRad);
  // d.y exactly 0 (straight along x, or no horizontal part) counts as positive.
  if (flat.y < 0.0f) yawDeg = -yawDeg;

  const core::vec3_t side = Normalised({q.y, -q.x, 0.0f});  // q x (0, 0, 1)
  const float rollDeg = kRollFactor * std::asin(ClampUnit(core::Dot(r, side)));

  const core::vec3_t e = Normalised(ahead.Minus(p));
  const float pitchDeg = float(std::acos(ClampUnit(e.z)) * kDegPerRad) - 90.0f;

  scene::Bone& bone = node->bones[0];
  bone.position = p;
  bone.SetRotationEuler(rollDeg, pitchDeg, yawDeg);
}

}  // namespace anim
