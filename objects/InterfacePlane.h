// The interface plane (LINK type 7, element "interface_plane"): one textured rectangle
// in the space of a bone of its parent, the pictures, buttons and frames of menus, and
// flat pictures in the world. It may blend additively and carry a scrolling fog layer.
//
// Scripts read and write the plane's fields in place, so they live in a 124-byte
// record of the script space (IFPlaneRecord, the script struct IFPlane), which the
// engine draws from as well. Its first header word holds the node's handle: a script
// address of a record leads back to its node (IFPlaneFromRecord), and the node to
// its record (RecordAddress).
//
// Drawing goes through the drawing interface (core/QuadDraw.h); the game and frame
// times, the save-shot textures and the fog state come through the context main
// installs. Until then planes keep their data and draw nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/QuadDraw.h"
#include "core/Vector.h"
#include "scene/Link.h"

namespace scene {
class NodeServices;
}

namespace objects {

using scene::kLinkTypeInterfacePlane;

// Texture flags of a plane's clamp element (the texture manager's repeat bits): x 0
// repeats the texture along s, y 0 along t; 1 clamps it.
constexpr uint32_t kPlaneRepeatS = 2;
constexpr uint32_t kPlaneRepeatT = 4;
// The fog layer's texture ("noise01") is loaded with these flags.
constexpr uint32_t kFogTextureFlags = 7;
// Fog scroll per ms of game time on both axes: 0.05 texture units a second.
constexpr float kFogScrollPerMs = 0.00005f;

// The script struct IFPlane, as scripts address it. Names are the scripts' own.
struct IFPlaneRecord {
  uint32_t header[7];  // vptr .. zptr: header[0] holds the node's handle, the rest 0
  int32_t visible;     // the node header's word; the plane itself does not read it
  int32_t texture_id;  // GL name drawn; a script may point it at any texture
  core::vec3_t size;      // width (x) and height (y)
  core::vec3_t origin;    // corner; z is the depth of the whole rectangle
  core::vec3_t uvorigin;  // texture coordinates at the origin corner
  core::vec3_t uvsize;
  core::vec3_t color;     // r, g, b
  core::vec3_t clamp;     // as read from the file; chose the texture flags at load
  float transparency;     // alpha; 0 or less hides the plane
  int32_t enabled;        // 0 hides the plane
  int32_t additive;       // non-zero: source alpha, one
  int32_t fogged;         // non-zero: the scrolling fog layer
};
static_assert(sizeof(IFPlaneRecord) == 124);
static_assert(offsetof(IFPlaneRecord, visible) == 28 && offsetof(IFPlaneRecord, texture_id) == 32);
static_assert(offsetof(IFPlaneRecord, size) == 36 && offsetof(IFPlaneRecord, origin) == 48 &&
              offsetof(IFPlaneRecord, uvorigin) == 60 && offsetof(IFPlaneRecord, uvsize) == 72 &&
              offsetof(IFPlaneRecord, color) == 84 && offsetof(IFPlaneRecord, clamp) == 96);
static_assert(offsetof(IFPlaneRecord, transparency) == 108 && offsetof(IFPlaneRecord, enabled) == 112 &&
              offsetof(IFPlaneRecord, additive) == 116 && offsetof(IFPlaneRecord, fogged) == 120);

// The fog layer every fogged plane shares: its texture, loaded at the first fogged draw
// and kept, and the scroll offsets, which step once per game time value.
struct InterfaceFog {
  uint32_t texture = 0;
  float su = 0.0f;
  float sv = 0.0f;
  uint32_t lastStepMs = 0;
};

// What planes and the face composer reach of the engine; main installs it once the
// drawing interface exists and removes it before the texture manager goes.
struct InterfaceContext {
  core::QuadDraw* draw = nullptr;
  std::function<uint32_t()> gameTimeMs;   // the scene's game time
  std::function<uint32_t()> frameTimeMs;  // the scene's frame time (0 while paused)
  // The "newsave" texture and the save shot shown in its place (the selected slot's).
  std::function<uint32_t()> saveShotPlaceholder;
  std::function<uint32_t()> currentSaveShot;
  InterfaceFog fog;
};
void InstallInterfaceContext(InterfaceContext* context);
InterfaceContext* Interface();

// The rectangle of a plane or a face layer as one quad, corners in drawing order:
// (o + s.x, o), (o), (o.x, o + s.y), (o + s), each with its texture coordinates from
// the texture origin t and extent d.
void RectangleCorners(const core::vec3_t& o, const core::vec3_t& s, const core::vec3_t& t, const core::vec3_t& d,
                      core::TexVertex (&corners)[4]);

// A rectangle's child element: "position", "size", "uvposition" or "uvsize" is read
// into its vector and true returned; any other child is left alone (false).
bool ReadRectangleChild(const platform::XmlNode& child, core::vec3_t& position, core::vec3_t& size,
                        core::vec3_t& uvPosition, core::vec3_t& uvSize);

// One more reference on texture: the texture manager finds it again by its name.
uint32_t ReloadTexture(core::QuadDraw& draw, uint32_t texture);

class IFPlane : public scene::LINK {
 public:
  explicit IFPlane(scene::LINK* parentNode = nullptr);
  ~IFPlane() override;  // gives back the texture reference and the record

  int GetType() const override { return kLinkTypeInterfacePlane; }
  std::string SaveXML() const override;
  // A plane without parent with the same texture (one more reference), rectangle,
  // texture coordinates, colour and transparency; clamp, enabled, additive, fogged and
  // the owner bone id take the defaults.
  scene::LINK* Clone() const override;
  void Render(uint32_t timeMs) override;

  // The element's parent_bone_id, rectangle, clamp (choosing the texture flags),
  // colour and texture. enabled, additive and fogged are not read. Never refuses.
  bool LoadXml(const platform::XmlNode& element);

  // Script method.
  void SetEnable(bool value) { record->enabled = value ? 1 : 0; }

  // Takes one reference on the texture of name (flags as the texture manager's) and
  // shows it; the texture held before is given back.
  void SetTexture(const char* name, uint32_t flags);

  IFPlaneRecord& Fields() { return *record; }
  const IFPlaneRecord& Fields() const { return *record; }
  // The record's script address; 0 when the script space could not hold it (then the
  // plane keeps its record on the host side and scripts cannot reach it).
  uint32_t RecordAddress() const { return recordAddress; }

 private:
  IFPlaneRecord* record;
  uint32_t recordAddress = 0;
  std::unique_ptr<IFPlaneRecord> hostRecord;  // only when the space refused
  uint32_t ownedTexture = 0;  // the reference this node holds, whatever texture_id says
  bool hasLoggedBadOwner = false;
};

// The plane whose record starts at a script address, or null when none does (any
// address, however bad, is answered).
IFPlane* IFPlaneFromRecord(uint32_t scriptAddress);

// The script function CreateIFPlane, plain C++ until the script interface binds it: a
// plane without parent showing texturename (flags 0), owner bone 0.
IFPlane* CreateIFPlane(const core::vec3_t& position, const core::vec3_t& size, const core::vec3_t& uvposition,
                       const core::vec3_t& uvsize, const char* texturename, float transp = 1.0f);

// Registers "interface_plane" as a node kind and as the scene's window kind. Once at
// start.
void RegisterInterfacePlaneKind(scene::NodeServices& services);

}  // namespace objects
