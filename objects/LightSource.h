// The light source node (LINK type 5, element "light_source"): a dynamic light hung on a
// bone of its object. Types: 0 the sun (the renderer's directional light; its matrix is
// rebuilt each update without the position; it may carry a flare), 1 a point light
// whose matrix is fixed when it is read, 2 a light whose matrix follows its bone every
// update, 3 a spot light: a cone of spread angle, a clip frustum of length radius, a
// projected cube map and, with draw_shaft, a visible shaft. Any light may carry a flare.
// A light may be limited to a list of named objects.
//
// What this leaves to others: the drawing (the current render target's light list,
// mesh lighting, DrawLightShaft) and the script bindings of the methods below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "render/LightNodes.h"

namespace scene {
class NodeServices;
}

namespace objects {

constexpr int kMaxLightObjects = 64;  // names of one light's objects list

class LightSource : public render::LIGHT_SOURCE {
 public:
  explicit LightSource(scene::LINK* parentNode = nullptr);
  ~LightSource() override;  // releases the projected texture's reference
  LightSource(const LightSource&) = delete;
  LightSource& operator=(const LightSource&) = delete;

  // The element: attributes, then position, direction, color, shaft_color when
  // draw_shaft is set, then the objects list; "\n\r" line ends, numbers "%.4f".
  std::string SaveXML() const override;
  // Owner bone, type, both textures (one more reference on the projected one), position,
  // direction, colour, radius, spread, cast_shadows and flare size. No shaft, no objects
  // list, identity matrix until an update.
  scene::LINK* Clone() const override;
  // Resolves the objects list at the first update, rebuilds the matrix of types 0, 2
  // and 3, offers the light to the current target and queues its shaft and flare.
  void Update(uint32_t timeMs) override;
  // In the transparent pass, once per time value: the target draws shaft and flare.
  void Render(uint32_t timeMs) override;

  // Reads the element over the defaults; never fails. Past 64 object names the rest are
  // ignored with one log line.
  bool LoadXml(const platform::XmlNode& element);
  // The light matrix (and a spot's frustum): M = owner bone's world x rotation (with
  // the position but for type 0), times a spot's cone scale. A spread angle outside
  // (0, 180) is brought to 1 or 179 and kept so.
  void UpdateMatrix();

  // Script methods; they take effect at the next update of a type 0, 2 or 3 light.
  void SetPosition(const core::vec3_t& pos) { localPosition = pos; }
  void SetDirection(const core::vec3_t& dir) { direction = dir; }
  void SetColor(float r, float g, float b, float a);
  void SetRadius(float value) { radius = value; }
  void SetSpreadAngle(float angle) { spreadAngle = angle; }
  void GetPosition(core::vec3_t& out) const { out = localPosition; }
  void GetDirection(core::vec3_t& out) const { out = direction; }
  void GetColor(float& r, float& g, float& b) const;  // alpha is not returned
  double GetRadius() const { return radius; }
  double GetSpreadAngle() const { return spreadAngle; }

  core::vec3_t direction;    // Euler angles in degrees (x, y, z), not a unit vector
  float spreadAngle = 90.0f;  // full cone angle of a spot, degrees
  bool castShadows = false;   // kept and written back; nothing draws by it
  std::string textureName;    // <= 31 characters, empty: none
  std::string flareTextureName;
  std::vector<std::string> objectNames;  // <= kMaxLightObjects
  bool isResolved = false;    // the names have been looked up (at the first update)
};

// Registers "light_source" with the scene's node kinds. Once at start.
void RegisterLightSourceKind(scene::NodeServices& services);

}  // namespace objects
