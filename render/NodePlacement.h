// Where a scene node sits for the drawing code: the object it hangs on, the root of its
// chain and a point given in the frame of its owner's bone. Shared by the scene pass,
// mesh drawing and the effects; no GL.
#pragma once

#include "core/Vector.h"
#include "scene/GameObject.h"
#include "scene/Link.h"

namespace render {

// The game node the node hangs on directly, or null.
const scene::POSITION_NODE* OwnerNode(const scene::LINK& node);

// The first node of the node's chain (itself when it has no parent).
const scene::LINK* RootOf(const scene::LINK* node);

// The world position of a point given in the frame of the owner's bone ownerBoneId; a
// node on no object, or on a bone its object lacks, keeps the point as it is.
core::vec3_t PointOnOwnerBone(const scene::LINK& node, const core::vec3_t& local);

}  // namespace render
