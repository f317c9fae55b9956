// The two node kinds of the scene objects that the scene pass reads field by field: the
// light source (AddLight, the light choice and the light parameters of mesh drawing) and
// the flare (the occlusion test before the transparent pass). Only the fields the
// renderer reads live here; how the nodes are read from scene files, updated and drawn
// is the scene objects' work, which derives its behaviour from these records.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Matrix.h"
#include "scene/Frustum.h"
#include "scene/Link.h"

namespace scene {
class GAME_OBJECT;
}

namespace render {

using scene::kLinkTypeFlare;
using scene::kLinkTypeLight;

// Light types; any other value is lit as a cube-projected light.
constexpr int32_t kLightDirectional = 0;
constexpr int32_t kLightOmni = 1;
constexpr int32_t kLightSpot = 3;

class LIGHT_SOURCE : public scene::LINK {
 public:
  explicit LIGHT_SOURCE(LINK* parentNode = nullptr) : LINK(parentNode) {}
  int GetType() const override { return kLinkTypeLight; }

  int32_t lightType = kLightOmni;
  core::vec3_t localPosition;               // in the frame of the owner's bone ownerBoneId
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float radius = 1.0f;                      // above 0 for a light that is added to a list
  core::Matrix4x4 matrix;                   // column 1: a directional light's direction
  uint32_t projectedTexture = 0;            // GL name of a cube map, 0 none
  uint32_t flareTexture = 0;
  float flareSize = 0.0f;                   // no flare at 0 or below
  float shaftColour[4] = {};                // r, g, b drawn; a kept for the scene file
  uint8_t drawShaft = 0;
  scene::Frustum cone{};                    // built for spot lights
  // Non-empty: lights only the objects whose node handles are listed here. Handles, not
  // pointers: a listed object that is deleted is never matched again, even when a new
  // object takes its memory. 0 stands for a name that matched nothing.
  std::vector<uint32_t> objectHandles;
};

// Whether a light may light the meshes of owner: any object for a light without a list,
// else only the listed objects that still live under the handle they had.
bool IsLightListed(const LIGHT_SOURCE& light, const scene::LINK& owner);

class FLARE : public scene::LINK {
 public:
  explicit FLARE(LINK* parentNode = nullptr) : LINK(parentNode) {}
  int GetType() const override { return kLinkTypeFlare; }

  core::vec3_t localPosition;  // in the frame of the owner's bone ownerBoneId
  uint32_t texture = 0;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // r, g, b drawn; a kept for the scene file
  float size = 0.0f;
  float visibility = 0.0f;     // 0..1, kept from frame to frame by the scene pass
  uint8_t noRotate = 0;
};

}  // namespace render
