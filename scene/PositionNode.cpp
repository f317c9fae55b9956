// The position node: its bone update, the box of bone 0 and the position element.
//
// Bone indexes come from files and scripts, so the update checks what it follows: a
// parent index must name an earlier bone (the bones are updated in index order), and
// the owner bone must exist in the parent node. A bone that breaks either rule hangs
// on the nearest sound matrix instead, and the node says so once in the log.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/SceneLocal.h"

namespace scene {
namespace {

const core::Matrix4x4& IdentityMatrix() {
  static const core::Matrix4x4 identity;
  return identity;
}

// The tags of animation links the game knows. A child of animations with one of
// these whose kind has not registered yet is kept as it is; any other is ignored.
constexpr const char* kAniLinkTags[] = {
    "splineanimation", "manual_control",    "simple_ani",    "FreeWalkAnimation",
    "physics_animation", "ragdoll_animation", "gib_animation", "uv_animation",
};

bool IsAniLinkTag(const std::string& tag) {
  return std::find(std::begin(kAniLinkTags), std::end(kAniLinkTags), tag) != std::end(kAniLinkTags);
}

}  // namespace

POSITION_NODE::POSITION_NODE(LINK* parentNode) : LINK(parentNode), name{}, bones(), viewDistance(0.0f) {}

void POSITION_NODE::SetName(const char* text) {
  std::strncpy(name, text ? text : "", sizeof name - 1);
  name[sizeof name - 1] = '\0';
}

bool POSITION_NODE::MakeBones(int count) {
  if (count < 0 || count > kMaxBones) {
    WriteLogParams("Object \"%s\": bone count %d refused (0 to %d); it has no bones.", name, count,
                   kMaxBones);
    bones.clear();
    return false;
  }
  bones.assign(static_cast<size_t>(count), Bone());
  return true;
}

void POSITION_NODE::LogBadBone(const char* text, int boneIndex, int value) {
  WriteLogParams("Object \"%s\": bone %d %s %d; it hangs on the base of the node.", name, boneIndex,
                 text, value);
}

const core::Matrix4x4& OwnerBoneMatrix(const LINK& node, const char* nodeName, bool& hasLoggedBadOwner) {
  const LINK* const parent = node.parent;
  if (!parent || parent->GetType() != kLinkTypeGameNode) return IdentityMatrix();
  const POSITION_NODE& holder = static_cast<const POSITION_NODE&>(*parent);
  const int ownerBoneId = node.ownerBoneId;
  if (holder.IsBoneIndex(ownerBoneId)) return holder.bones[static_cast<size_t>(ownerBoneId)].world;
  if (!hasLoggedBadOwner) {
    hasLoggedBadOwner = true;
    WriteLogParams("Object \"%s\": owner bone %d is not a bone of \"%s\" (%d bones); it takes %s.", nodeName,
                   ownerBoneId, holder.name, holder.BoneCount(),
                   holder.bones.empty() ? "the identity" : "bone 0");
  }
  return holder.bones.empty() ? IdentityMatrix() : holder.bones[0].world;
}

const core::Matrix4x4& POSITION_NODE::BaseMatrix() { return OwnerBoneMatrix(*this, name, hasLoggedBadOwner); }

void POSITION_NODE::UpdateBoneMatrix(int boneIndex) {
  if (!IsBoneIndex(boneIndex)) return;
  Bone& bone = bones[static_cast<size_t>(boneIndex)];
  const int parentIndex = bone.parentIndex;
  if (boneIndex == 0) {
    bone.Update(1, BaseMatrix());
  } else if (parentIndex >= 0 && parentIndex < boneIndex) {
    bone.Update(1, bones[static_cast<size_t>(parentIndex)].world);
  } else {
    if (!hasLoggedBadParent) {
      hasLoggedBadParent = true;
      LogBadBone("names parent", boneIndex, parentIndex);
    }
    bone.Update(1, BaseMatrix());
  }
}

void POSITION_NODE::UpdateBones(uint32_t /*timeMs*/) {
  const int boneCount = BoneCount();
  for (int i = 0; i < boneCount; ++i) UpdateBoneMatrix(i);
  if (boneCount >= 1) viewDistance = 1.0f;
  if (boneCount < 2) return;

  // Bone 0's box around the other bones, in bone 0's frame: each bone's centre in the
  // world, relative to bone 0's origin, projected on bone 0's axes, widened by its
  // radius. The maximum starts at -100000, not -1e7, as it always has: objects whose
  // bones all lie beyond -100000 on an axis get a box reaching up to -100000.
  Bone& root = bones[0];
  const float* m = root.world.m;
  const core::vec3_t origin(m[12], m[13], m[14]);
  const core::vec3_t axes[3] = {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}};
  float low[3] = {1e7f, 1e7f, 1e7f};
  float high[3] = {-100000.0f, -100000.0f, -100000.0f};
  for (int i = 1; i < boneCount; ++i) {
    const Bone& bone = bones[static_cast<size_t>(i)];
    core::vec3_t centre;
    bone.centre.Transform(bone.world, centre);
    core::vec3_t relative;
    centre.Sub(relative, origin);
    for (int axis = 0; axis < 3; ++axis) {
      const float along = Dot(relative, axes[axis]);
      low[axis] = std::min(low[axis], along - bone.radius);
      high[axis] = std::max(high[axis], along + bone.radius);
    }
  }
  root.centre = core::vec3_t((high[0] + low[0]) / 2, (high[1] + low[1]) / 2, (high[2] + low[2]) / 2);
  root.halfSize = core::vec3_t(std::fabs(high[0] - low[0]) / 2, std::fabs(high[1] - low[1]) / 2,
                               std::fabs(high[2] - low[2]) / 2);
  root.radius = root.halfSize.Len();
}

std::string POSITION_NODE::SaveXML() const {
  std::string text;
  AppendFormatC(text, "<position owner_bone_id=\"%i\" bonecount=\"%i\" >\n\r", ownerBoneId, BoneCount());
  text += "<bones>\n\r";
  for (const Bone& bone : bones) text += bone.SaveXML();
  text += "</bones>\n\r";
  if (GetAniLink()) {
    text += "<animations>\n\r";
    for (const ANILINK* link = GetAniLink(); link; link = link->GetChild()) text += link->SaveXML();
    text += "</animations>\n\r";
  }
  text += "</position>\n\r";
  return text;
}

bool POSITION_NODE::LoadXml(const platform::XmlNode& element) {
  ReadIntAttribute(element, "owner_bone_id", ownerBoneId);
  int boneCount = BoneCount();
  ReadIntAttribute(element, "bonecount", boneCount);
  const bool isCountGood = MakeBones(boneCount);
  const NodeServices& services = Services();
  for (const platform::XmlNode* child = element.FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    if (child->Name() == "bones" && isCountGood) {
      for (const platform::XmlNode* boneElement = child->FirstChildElement("bone"); boneElement;
           boneElement = boneElement->NextSiblingElement("bone")) {
        Bone bone;
        bone.LoadXML(*boneElement);
        if (!IsBoneIndex(bone.id)) {
          WriteLogParams("Object \"%s\": bone id %d outside 0 to %d, dropped.", name, bone.id, BoneCount() - 1);
          continue;
        }
        bones[static_cast<size_t>(bone.id)] = bone;
      }
    } else if (child->Name() == "animations") {
      for (const platform::XmlNode* linkElement = child->FirstChildElement(); linkElement;
           linkElement = linkElement->NextSiblingElement()) {
        const std::string& tag = linkElement->Name();
        if (const AniLinkKind* kind = services.FindAniLinkKind(tag)) {
          ANILINK* link = kind->construct(*this);
          if (!link) continue;
          if (kind->read && !kind->read(*link, *linkElement)) {
            delete link;  // in no chain yet
            link = MakeKeptAniLink(*linkElement);
          }
          AppendAniLink(link);
        } else if (IsAniLinkTag(tag)) {
          AppendAniLink(MakeKeptAniLink(*linkElement));
        } else {
          WriteLogParams("Object \"%s\": animation element <%s> names no kind; ignored.", name, tag.c_str());
        }
      }
    }
  }
  // Parents must come before their children; a slot no bone element filled keeps
  // parent -1 and is caught here too.
  for (int i = 1; i < BoneCount() && !hasLoggedBadParent; ++i) {
    const int parentIndex = bones[static_cast<size_t>(i)].parentIndex;
    if (parentIndex < 0 || parentIndex >= i) {
      hasLoggedBadParent = true;
      LogBadBone("names parent", i, parentIndex);
    }
  }
  return isCountGood;
}

}  // namespace scene
