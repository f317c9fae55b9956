// The environment point (LINK type 13, element "env_point"): gives reflective materials
// a cube map of their surroundings. Placed under an object, it has the scene drawn from
// the object's bone 0 into a small cube map once (at the first use, or when a level has
// loaded), and from then on only binds it. All points sit in one table of 256 slots;
// when a shader pass needs an environment map, the table binds the map of the point
// nearest to what is being drawn.
//
// What this leaves to others: the GL work (render/EnvironmentMaps.h draws the six
// faces into the environment target, reads them back, cleans and loads them, and binds
// the maps), reached through EnvironmentServices, which main fills.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Vector.h"
#include "scene/Link.h"

namespace scene {
class NodeServices;
}

namespace objects {

using scene::kLinkTypeEnvPoint;
constexpr int kEnvPointSlots = 256;
constexpr int kEnvMapSize = 64;  // texels along a cube face

class EnvPoint;

// What the points reach of the renderer; main fills it. An empty member does nothing.
struct EnvironmentServices {
  // Draws the six faces of a point's cube map ("em" + parent name) from eye; returns the
  // texture's name (0 when it could not be made).
  std::function<uint32_t(const char* textureName, const core::vec3_t& eye)> renderCubeMap;
  std::function<void(uint32_t texture)> bindCubeMap;
  std::function<void()> bindDefault;  // "sky_cube"
  std::function<void(uint32_t texture)> releaseCubeMap;
};

class EnvPoint : public scene::LINK {
 public:
  // Takes the first empty slot of the table, unless all 256 are taken.
  explicit EnvPoint(scene::LINK* parentNode = nullptr);
  // Gives the slot back and releases the cube map when it was made.
  ~EnvPoint() override;

  int GetType() const override { return kLinkTypeEnvPoint; }
  std::string SaveXML() const override { return "<env_point/>\n\r"; }
  // A fresh point, registered like any other; nothing is copied.
  scene::LINK* Clone() const override { return new EnvPoint; }
  bool LoadXml(const platform::XmlNode&) { return true; }

  // Draws the cube map the first time (once in the point's life); binds it when bind is
  // set. A point without a parent has no eye: it draws nothing.
  void RenderCubeMap(bool bind);
  // Where the point sees from: its parent's bone 0; false without a parent.
  bool EyePosition(core::vec3_t& eye) const;

  bool IsRendered() const { return isRendered; }
  uint32_t Texture() const { return texture; }
  int Slot() const { return slot; }

 private:
  bool isRendered;
  bool isBusy;
  uint32_t texture;
  int slot;  // -1: not registered
};

// The one table of points.
class EnvPointTable {
 public:
  // Draws the map of every registered point, in slot order, without binding; after a
  // level has loaded. Six small scene renders per point not drawn yet.
  void RenderAll();
  // Binds the map of the registered point nearest to position (the lower slot on a
  // tie), drawing it first when needed; the default map with no point or while a map
  // is being drawn. Points without a parent are never chosen.
  void BindNearest(const core::vec3_t& position);

  int Count() const { return count; }
  EnvPoint* At(int slotIndex) const { return slots[slotIndex]; }

 private:
  friend class EnvPoint;
  EnvPoint* slots[kEnvPointSlots] = {};
  int count = 0;
  bool isBusy = false;
};

EnvPointTable& EnvPoints();

// The services points use from now on; null goes back to none. The caller keeps them
// alive while installed.
void InstallEnvironmentServices(const EnvironmentServices* services);

// Registers "env_point" with the scene's node kinds. Once at start.
void RegisterEnvPointKind(scene::NodeServices& services);

}  // namespace objects
