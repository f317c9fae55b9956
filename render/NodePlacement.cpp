// Where a scene node sits for the drawing code (NodePlacement.h).
#include "render/NodePlacement.h"

#include <algorithm>

#include "render/LightNodes.h"

namespace render {

const scene::POSITION_NODE* OwnerNode(const scene::LINK& node) {
  const scene::LINK* parent = node.parent;
  if (!parent || parent->GetType() != scene::kLinkTypeGameNode) return nullptr;
  return static_cast<const scene::POSITION_NODE*>(parent);
}

const scene::LINK* RootOf(const scene::LINK* node) {
  while (node->parent) node = node->parent;
  return node;
}

core::vec3_t PointOnOwnerBone(const scene::LINK& node, const core::vec3_t& local) {
  const scene::POSITION_NODE* owner = OwnerNode(node);
  const scene::Bone* bone = owner ? owner->FindBone(node.ownerBoneId) : nullptr;
  if (!bone) return local;
  core::vec3_t world;
  return local.Transform(bone->world, world);
}

bool IsLightListed(const LIGHT_SOURCE& light, const scene::LINK& owner) {
  if (light.objectHandles.empty()) return true;
  const uint32_t handle = owner.Handle();
  if (handle == 0) return false;  // an object without a handle is never a listed one
  return std::find(light.objectHandles.begin(), light.objectHandles.end(), handle) != light.objectHandles.end();
}

}  // namespace render
