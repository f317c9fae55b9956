// The flare node (LINK type 15, element "flare"): a glow sprite at a point on a bone of
// its object (lamps, lights seen from afar). The renderer fades it in and out by
// whether its point is hidden, keeping the fade in the node's visibility; scripts
// switch it on and off.
//
// What this leaves to others: the occlusion test and the drawing (the current render
// target's flare visibility pass and DrawFlare), and the script bindings.
#pragma once

#include <cstdint>
#include <string>

#include "render/LightNodes.h"

namespace scene {
class NodeServices;
}

namespace objects {

class Flare : public render::FLARE {
 public:
  explicit Flare(scene::LINK* parentNode = nullptr);
  ~Flare() override;  // releases the sprite texture's reference
  Flare(const Flare&) = delete;
  Flare& operator=(const Flare&) = delete;

  // owner_bone_id, size, texture, then position and color; no_rotate is not written.
  std::string SaveXML() const override;
  // Texture (one more reference), position, colour, size and name; enabled, visibility,
  // no_rotate and the owner bone take their defaults.
  scene::LINK* Clone() const override;
  // A disabled flare drops to visibility 0 at once.
  void Update(uint32_t timeMs) override;
  // Outside the transparent pass: queued unless r_flares is 0. In it: drawn.
  void Render(uint32_t timeMs) override;
  // Reads the element over the defaults; never fails.
  bool LoadXml(const platform::XmlNode& element);

  // Script methods.
  void SetEnabled(bool isOn) { enabled = isOn; }
  bool GetEnabled() const { return enabled; }

  bool enabled = true;
  std::string textureName;  // <= 31 characters, empty: none
};

// Registers "flare" with the scene's node kinds. Once at start.
void RegisterFlareKind(scene::NodeServices& services);

}  // namespace objects
