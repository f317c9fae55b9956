// The ragdoll link and its file element (see RagdollAnimation.h).
//
// The element names bones by id and the body trusts them as point indices, so each
// child is checked before it touches the body. A child is refused, with a log line, when
// a bone id is no bone of the owner, when it would make a point out of bone order (point
// k must belong to bone k), when an axis names no constraint yet or no point, or when an
// eval constraint's extra points are no points. A refused child keeps its line in the
// text. Children beyond the body's capacity are ignored, logged once per element.
#include "physics/RagdollAnimation.h"

#include <cstdarg>
#include <vector>

#include "core/CLocale.h"
#include "core/Log.h"
#include "physics/PhysicsAnimation.h"
#include "physics/PhysicsWorld.h"
#include "physics/RagdollBody.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace physics {

namespace {

// Line feed comes first, then carriage return; Line and LoadXML both append it, so each line of
// the kept text ends alike.
constexpr const char* kLineEnd = "\n\r";
constexpr float kMassScale = 100.0f;  // inverse mass = 100 / bone_mass
// Hit: strength x inverse mass / 12, then a sixth of it per repetition.
constexpr float kHitScale = 0.083333336f;
constexpr float kHitShare = 0.16666667f;
// Stands in for the plain share in all nine repeats of a link's first hit: nine times 50/6 adds up
// to 75 times the base push, against 1.5 times for a later hit, before collisions and constraints
// act.
constexpr float kFirstHitScale = 50.0f;
constexpr int kHitRepeats = 9;
// SatisfyConstraints sweeps the constraints twice, so five rounds make ten sweeps after each
// repetition.
constexpr int kHitConstraintRounds = 5;

// The cast holds only for a game node, so the link type is tested first; a null result means there
// are no bones to use.
scene::POSITION_NODE* BoneOwner(scene::LINK* node) {
  return node && node->GetType() == scene::kLinkTypeGameNode ? static_cast<scene::POSITION_NODE*>(node) : nullptr;
}

// The read's result is dropped: if it stores nothing the value stays 0, which callers cannot tell
// from a written 0, and 0 can be a bone id.
int IntOf(const platform::XmlNode& element, const char* name) {
  int value = 0;
  (void)scene::ReadIntAttribute(element, name, value);
  return value;
}

float FloatOf(const platform::XmlNode& element, const char* name) {
  float value = 0.0f;
  (void)scene::ReadFloatAttribute(element, name, value);
  return value;
}

// Reads the children of one element into one body.
class RagdollReader {
 public:
  RagdollReader(RagdollBody& target, scene::POSITION_NODE* node, std::string& out)
      : body(target), owner(node), text(out) {}

  // Appends the child's line before checking it, which is how refused children stay in the text.
  // The checks run before the body changes. A tag that matches no branch adds neither text nor
  // constraint.
  void Read(const platform::XmlNode& child);

 private:
  // Without an owner this is false for every id, so no child can reach the unchecked BoneAt.
  bool IsBone(int id) const { return owner && owner->IsBoneIndex(id); }
  const scene::Bone& BoneAt(int id) const { return owner->bones[static_cast<size_t>(id)]; }
  // Every id a bone, and the points the segments a-b would add keep bone order.
  bool CheckSegments(const char* name, const std::vector<std::pair<int, int>>& segments);
  bool CheckPoint(const char* name, int id);
  // Only logs; the caller must still return.
  void Refuse(const char* name, const char* reason) const {
    WriteLogParams("Ragdoll of \"%s\": <%s> refused: %s.", owner ? owner->name : "", name, reason);
  }
  // The segment's constraint, or -1 after the once-per-element capacity line.
  int Segment(int a, int b, float radius);
  bool Full(int constraint);
  // The hidden this is argument 1, so the format is argument 2 and the values start at 3.
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));

  RagdollBody& body;
  scene::POSITION_NODE* owner;
  std::string& text;
  bool hasLoggedFull = false;
};

void RagdollReader::Line(const char* format, ...) {
  // A float printed with %f takes at most 47 characters, and no line carries more than two of them
  // or four ints, so 512 is ample.
  char line[512];
  va_list args;
  va_start(args, format);
  core::VFormatC(line, sizeof(line), format, args);
  va_end(args);
  text += line;
  text += kLineEnd;
}

// A dry run of the points that AddBoneConstraint would make, a before b as there, leaving the body
// alone. All segments are tested before the caller adds one, so a child is refused whole. Capacity
// is not tested here.
bool RagdollReader::CheckSegments(const char* name, const std::vector<std::pair<int, int>>& segments) {
  int nextPoint = body.pointCount;
  std::vector<int> made;
  auto place = [&](int id) {
    if (body.FindPoint(id) >= 0) return true;
    for (int m : made) {
      if (m == id) return true;
    }
    // A new point gets index nextPoint, so its bone id must equal it. With two points, segment 2-3
    // passes (2, then 3), while 3-2 fails because 3 is not 2. This is what lets Read use bone ids
    // as point indices.
    if (id != nextPoint) return false;
    made.push_back(id);
    ++nextPoint;
    return true;
  };
  for (const auto& [a, b] : segments) {
    if (!IsBone(a) || !IsBone(b)) {
      Refuse(name, "a bone id is no bone of the object");
      return false;
    }
    if (!place(a) || !place(b)) {
      Refuse(name, "its bones would not be in bone order");
      return false;
    }
  }
  return true;
}

// A true result allows points[id] directly, as point k belongs to bone k.
bool RagdollReader::CheckPoint(const char* name, int id) {
  if (IsBone(id) && body.IsPoint(id)) return true;
  Refuse(name, "the bone has no point yet");
  return false;
}

bool RagdollReader::Full(int constraint) {
  if (constraint >= 0) return false;
  if (!hasLoggedFull) {
    WriteLogParams("Ragdoll of \"%s\": more than %d points or %d constraints; the rest is ignored.",
                   owner ? owner->name : "", body.PointCapacity(), body.ConstraintCapacity());
    hasLoggedFull = true;
  }
  return true;
}

// AddBoneConstraint checks room for the constraint and its new points before making either, so a
// -1 leaves the body as it was. Both ids must have passed IsBone.
int RagdollReader::Segment(int a, int b, float radius) {
  const int c = body.AddBoneConstraint(BoneAt(a), BoneAt(b), radius);
  return Full(c) ? -1 : c;
}

void RagdollReader::Read(const platform::XmlNode& child) {
  const std::string& tag = child.Name();
  const char* const name = tag.c_str();
  if (tag == "bone_constraint") {
    const int id = IntOf(child, "bone_id");
    const float radius = FloatOf(child, "radius");
    Line("<bone_constraint bone_id=\"%d\" radius=\"%f\"/>", id, radius);
    if (!IsBone(id)) {
      Refuse(name, "a bone id is no bone of the object");
      return;
    }
    const int parent = BoneAt(id).parentIndex;
    // A bone whose parent is no bone of the object ends here without a log line, since the test
    // stops before CheckSegments.
    if (!IsBone(parent) || !CheckSegments(name, {{parent, id}})) return;
    (void)Segment(parent, id, radius);
  } else if (tag == "support_sphere") {
    const int id = IntOf(child, "bone_id");
    const float radius = FloatOf(child, "radius");
    Line("<support_sphere bone_id=\"%d\" radius=\"%f\"/>", id, radius);
    std::vector<std::pair<int, int>> segments;
    for (int v = 0; owner && v < owner->BoneCount(); ++v) {
      bool isParent = false;
      for (const scene::Bone& other : owner->bones) isParent = isParent || other.parentIndex == v;
      // Bones that are nobody's parent, in the order and direction AddSupportConstraints uses. The
      // two walks must stay alike, or the check would cover other points than those made.
      if (!isParent) segments.emplace_back(v, id);
    }
    if (!IsBone(id)) {
      Refuse(name, "a bone id is no bone of the object");
      return;
    }
    // If room runs out partway through AddSupportConstraints, the constraints already added stay
    // and the capacity line is logged.
    if (!CheckSegments(name, segments)) return;
    (void)Full(body.AddSupportConstraints(id, radius));
  } else if (tag == "support_constraint" || tag == "angle_constraint" || tag == "delta_constraint" ||
             tag == "max_constraint") {
    const int a = IntOf(child, "bone_id1");
    const int b = IntOf(child, "bone_id2");
    float first = 0.0f;
    float second = 0.0f;
    if (tag == "support_constraint") {
      Line("<support_constraint bone_id1=\"%d\" bone_id2=\"%d\"/>", a, b);
    } else if (tag == "angle_constraint") {
      first = FloatOf(child, "min");
      second = FloatOf(child, "max");
      Line("<angle_constraint bone_id1=\"%d\" bone_id2=\"%d\" min=\"%f\" max=\"%f\"/>", a, b, first, second);
    } else if (tag == "delta_constraint") {
      first = FloatOf(child, "delta");
      Line("<delta_constraint bone_id1=\"%d\" bone_id2=\"%d\" delta=\"%f\"/>", a, b, first);
    } else {
      first = FloatOf(child, "force");
      Line("<max_constraint bone_id1=\"%d\" bone_id2=\"%d\" force=\"%f\"/>", a, b, first);
    }
    if (!CheckSegments(name, {{a, b}})) return;
    // The radius can be 0 because each branch below changes the type, and both CollideWorld and
    // PoseBone use only kConstraintStick segments.
    const int index = Segment(a, b, 0.0f);
    if (index < 0) return;
    VerletConstraint& c = body.constraints[static_cast<size_t>(index)];
    if (tag == "support_constraint") {
      c.type = kConstraintStickToo;
    } else if (tag == "angle_constraint") {
      // Despite the tag, min and max are stored as lengths between the two points, not as angles.
      c.minLength = first;
      c.maxLength = second;
      c.type = kConstraintRange;
    } else if (tag == "delta_constraint") {
      // The range is centred on the rest length: a rest length of 40 and a delta of 5 allow 35 to
      // 45.
      c.minLength = c.restLength - first;
      c.maxLength = c.restLength + first;
      c.type = kConstraintRange;
      c.push = first;
    } else {
      c.type = kConstraintPush;
      c.push = first;
    }
  } else if (tag == "eval_constraint") {
    const int ids[4] = {IntOf(child, "bone_id1"), IntOf(child, "bone_id2"), IntOf(child, "bone_id3"),
                        IntOf(child, "bone_id4")};
    Line("<eval_constraint bone_id1=\"%d\" bone_id2=\"%d\" bone_id3=\"%d\" bone_id4=\"%d\"/>", ids[0], ids[1], ids[2],
         ids[3]);
    if (!CheckSegments(name, {{ids[0], ids[1]}})) return;
    // k and l must be points once the segment's own points exist.
    const int pointsAfter = body.pointCount + (body.FindPoint(ids[0]) < 0) + (body.FindPoint(ids[1]) < 0 && ids[0] != ids[1]);
    for (int k : {ids[2], ids[3]}) {
      if (k < 0 || k >= pointsAfter) {
        Refuse(name, "bone_id3 or bone_id4 is no point");
        return;
      }
    }
    const int index = Segment(ids[0], ids[1], 0.0f);
    if (index < 0) return;
    VerletConstraint& c = body.constraints[static_cast<size_t>(index)];
    c.k = ids[2];
    c.l = ids[3];
    c.type = kConstraintFourPoint;
  } else if (tag == "bone_mass") {
    const int id = IntOf(child, "bone_id");
    const float value = FloatOf(child, "value");
    Line("<bone_mass bone_id=\"%d\" value=\"%f\"/>", id, value);
    if (!CheckPoint(name, id)) return;
    // 100 / 0 is an infinite weight and a negative mass pulls the sticks apart.
    if (!(value > 0.0f)) {
      // The negated comparison also brings a NaN here.
      Refuse(name, "a mass must be above 0");
      return;
    }
    // A mass of 200 gives 0.5 and 50 gives 2; 100 gives 1, the value PointOf hands to new points.
    body.points[static_cast<size_t>(id)].inverseMass = kMassScale / value;
  } else if (tag == "bone_fixator" || tag == "bone_skip2" || tag == "bone_dummy") {
    const int id = IntOf(child, "bone_id");
    Line("<%s bone_id=\"%d\"/>", name, id);
    if (!CheckPoint(name, id)) return;
    MassPoint& point = body.points[static_cast<size_t>(id)];
    if (tag == "bone_fixator") {
      // For point 0 this also stops KeepRootOutOfWalls, and the player and rigid bodies no longer
      // move the root.
      point.isFixed = 1;
    } else {
      // With kFlagKeepRotation PoseBone sets the bone's position but not its rotation. With
      // kFlagDummy it leaves the bone untouched, and SleepTest ignores the point's speed.
      point.ragdollFlags[tag == "bone_skip2" ? kFlagKeepRotation : kFlagDummy] = 1;
    }
  } else if (tag == "bone_axis_x" || tag == "bone_axis_y" || tag == "bone_axis_z") {
    const int main = IntOf(child, "bone_id_main");
    const int a = IntOf(child, "bone_id1");
    const int b = IntOf(child, "bone_id2");
    Line("<%s bone_id_main=\"%d\" bone_id1=\"%d\" bone_id2=\"%d\"/>", name, main, a, b);
    // This id is a constraint index, not a bone: PoseBone looks up the axes for bone n in
    // constraints[n].
    if (main < 0 || main >= body.constraintCount) {
      Refuse(name, "bone_id_main names no constraint");
      return;
    }
    if (!CheckPoint(name, a) || !CheckPoint(name, b)) return;
    // The tag's last letter picks group 0, 1 or 2. PoseBone takes each axis as point a minus point
    // b, so swapping the two ids reverses it; group 2 replaces the bone's X direction.
    ConstraintAxis& axis = body.constraints[static_cast<size_t>(main)].axes[tag.back() - 'x'];
    axis.a = a;
    axis.b = b;
    axis.isUsed = 1;
  }
}

scene::ANILINK* ConstructRagdoll(scene::LINK& owner) { return new RAGDOLL_ANI(&owner); }

// The cast relies on this reader being registered together with ConstructRagdoll. It reports
// success even when children or the whole body were refused.
bool ReadRagdoll(scene::ANILINK& link, const platform::XmlNode& element) {
  static_cast<RAGDOLL_ANI&>(link).LoadXML(element);
  return true;
}

}  // namespace

void RegisterRagdollKind(scene::NodeServices& services) {
  services.RegisterAniLinkKind("ragdoll_animation", scene::AniLinkKind{ConstructRagdoll, ReadRagdoll});
}

RAGDOLL_ANI::RAGDOLL_ANI(scene::LINK* ownerNode) { owner = ownerNode; }

// The world was given a raw pointer, so the body is taken out of its table before the member frees
// it. Adopt leaves no body without a slot.
RAGDOLL_ANI::~RAGDOLL_ANI() {
  if (!body) return;
  if (PhysicsWorld* world = PhysicsLinks().world) world->RemoveRagdoll(slot, body.get());
}

void RAGDOLL_ANI::Adopt(std::unique_ptr<RagdollBody> newBody) {
  body = std::move(newBody);
  slot = -1;
  // With no world the slot stays -1, and the body is dropped just as when the table is full.
  PhysicsWorld* world = PhysicsLinks().world;
  if (body && world) slot = world->AddRagdoll(body.get());
  // A body the world refused is never stepped: nothing may update, hit or clone it.
  if (slot < 0) body.reset();
}

void RAGDOLL_ANI::LoadXML(const platform::XmlNode& element) {
  scene::POSITION_NODE* node = BoneOwner(owner);
  if (node) {
    // New points take their position from the bone's world matrix, so the matrices must be current
    // before any child is read.
    for (int i = 0; i < node->BoneCount(); ++i) node->UpdateBoneMatrix(i);
  }
  auto newBody = std::make_unique<RagdollBody>(kRagdollPointCapacity, kRagdollConstraintCapacity);
  // Must precede the reading: AddSupportConstraints finds its bones through the owner and fails
  // without one.
  newBody->owner = node;
  int isPlayer = 0;
  (void)scene::ReadIntAttribute(element, "player", isPlayer);
  newBody->followsEveryFrame = isPlayer != 0 ? 1 : 0;
  text.clear();
  // Both counts are only written back; the body's capacity comes from the constants above.
  core::AppendFormatC(text, "<ragdoll_animation vertex_count=\"%d\" constraint_count=\"%d\">%s",
                      IntOf(element, "vertex_count"), IntOf(element, "constraint_count"), kLineEnd);
  RagdollReader reader(*newBody, node, text);
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    reader.Read(*child);
  }
  text += "</ragdoll_animation>";
  text += kLineEnd;
  Adopt(std::move(newBody));
}

// The copy starts in state 0 and unhit, whatever this link's state. Its points have no bones until
// Update supplies the owner.
scene::ANILINK* RAGDOLL_ANI::Clone() const {
  auto* copy = new RAGDOLL_ANI();
  copy->text = text;
  if (body) copy->Adopt(body->Clone());
  return copy;
}

// The state is kept even without a body. Waking also clears the rest count, so the ragdoll must
// pass the full run of slow tests before it sleeps again; isSimulating follows at the next Update.
void RAGDOLL_ANI::SetPhysicsState(int newState) {
  state = newState;
  if (state != kRagdollStateSimulated || !body) return;
  body->isAsleep = 0;
  body->restCounter = 0;
  body->SatisfyOnce();
}

void RAGDOLL_ANI::Update(uint32_t /*timeMs*/) {
  scene::POSITION_NODE* node = BoneOwner(owner);
  // A ragdoll without points has no root to follow or pose: it never takes part.
  if (!body || !node || body->pointCount == 0) return;
  RagdollBody& ragdoll = *body;
  ragdoll.isActive = 1;
  ragdoll.owner = node;  // a clone learns its object here
  const PhysicsLinkContext& links = PhysicsLinks();
  if (state == kRagdollStateSimulated) {
    // PoseBones returns at once while isSimulating is 0, so the first update after the switch
    // leaves the bones alone and only starts the simulation.
    ragdoll.PoseBones(node, links.world ? links.world->Interpolation() : 0.0f);
    ragdoll.isSimulating = 1;
    return;
  }
  if (ragdoll.followsEveryFrame) {
    ragdoll.BindToBones(node);
    (void)ragdoll.KeepRootOutOfWalls();
    ragdoll.isAsleep = 1;
    ragdoll.isSimulating = 0;
    return;
  }
  FollowBones(*node);
}

void RAGDOLL_ANI::FollowBones(scene::POSITION_NODE& node) {
  RagdollBody& ragdoll = *body;
  const PhysicsLinkContext& links = PhysicsLinks();
  accumulatedMs += links.scene ? static_cast<int>(links.scene->FrameTime()) : 0;
  const int steps = scene::PhysicsStepCount(accumulatedMs);
  if (steps > 0) {
    node.UpdateBoneMatrix(0);
    for (int i = 0; i < steps; ++i) {
      // BindToBones puts previous halfway between the old and new position. For a bone moved from
      // 0 to 10, the first bind gives previous 5 and speed 5; a second in the same frame gives 10
      // and 0.
      ragdoll.BindToBones(&node);
      ragdoll.isAsleep = 1;
      ragdoll.isSimulating = 0;
    }
    accumulatedMs = scene::ConsumePhysicsSteps(accumulatedMs, steps);
  }
  // The root meets the walls at every update; the bone keeps the push, the point goes
  // back to where the follow steps put it.
  scene::Bone* root = ragdoll.PointBone(0);
  if (!root) return;
  const core::vec3_t kept = ragdoll.points[0].position;
  // KeepRootOutOfWalls pushes the point and then copies it into the bone. Starting from the bone's
  // current position keeps a push from setting the bone back to the last follow step.
  ragdoll.points[0].position = root->position;
  (void)ragdoll.KeepRootOutOfWalls();
  ragdoll.points[0].position = kept;
}

void RAGDOLL_ANI::Hit(core::vec3_t direction, int point, float strength) {
  if (!body || !body->IsPoint(point)) return;
  RagdollBody& ragdoll = *body;
  direction.normalize();
  // Flattened after normalising, so a slanting blow loses strength: (0.6, 0, -0.8) becomes (0.6,
  // 0, 0). A blow straight down moves nothing but still wakes the ragdoll and counts as the first
  // hit.
  if (direction.z < 0.0f) direction.z = 0.0f;
  // With strength 120 and inverse mass 1, f is 10: each repetition moves the point by about 1.67,
  // or 83.3 on the first hit.
  const float f = strength * ragdoll.points[static_cast<size_t>(point)].inverseMass * kHitScale;
  core::vec3_t impulse;
  direction.Scaled(impulse, f * kHitShare);
  core::vec3_t firstImpulse;
  impulse.Scaled(firstImpulse, kFirstHitScale);
  for (int repeat = 0; repeat < kHitRepeats; ++repeat) {
    // isHit changes only after the loop, so all nine repetitions of the first hit are strong ones.
    // Later hits on point 0, the root, add no push of their own.
    if (!isHit) {
      ragdoll.points[static_cast<size_t>(point)].position.AddAssign(firstImpulse);
    } else if (point != 0) {
      ragdoll.points[static_cast<size_t>(point)].position.AddAssign(impulse);
    }
    ragdoll.isAsleep = 0;
    ragdoll.restCounter = 0;
    // Colliding and tightening after each part of the push lets walls and neighbouring points
    // answer before the next part is added.
    ragdoll.CollideWorld();
    for (int round = 0; round < kHitConstraintRounds; ++round) ragdoll.SatisfyConstraints();
  }
  isHit = true;
}

}  // namespace physics
