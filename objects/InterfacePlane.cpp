// Interface planes: the record in the script space, reading and writing the element,
// cloning, drawing with the fog layer and the save shot, and the ways planes are made
// (the element's node kind, the scene's window kind and CreateIFPlane).
#include "objects/InterfacePlane.h"

#include <cstring>
#include <new>
#include <string_view>

#include "DadU/Src/ScriptSpace.h"
#include "DadU/Src/SmallBlocks.h"
#include "core/CLocale.h"
#include "core/Log.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/XmlColor.h"

namespace objects {

namespace {

// Not owned: the installer keeps the object alive while it is set. Null means no drawing, no
// textures and no times, so code here tests it, mostly through Draw(), before touching any of
// them.
InterfaceContext* context = nullptr;

core::QuadDraw* Draw() { return context ? context->draw : nullptr; }

// An unset hook answers 0, which Render takes as "nothing": no placeholder to swap, and a frame
// time that adds no fog scroll.
uint32_t Call(const std::function<uint32_t()>& hook) { return hook ? hook() : 0; }

}  // namespace

void InstallInterfaceContext(InterfaceContext* value) { context = value; }
InterfaceContext* Interface() { return context; }

// Order is right, left, left, right, first along o.y, then along o.y + s.y; Render's fog
// coordinates follow the same order. With o (10, 20), s (100, 50), t (0, 0), d (1, 1) the corners
// are (110, 20), (10, 20), (10, 70), (110, 70) with texture coordinates (1, 0), (0, 0), (0, 1),
// (1, 1). Only o.z counts; the other z values are ignored.
void RectangleCorners(const core::vec3_t& o, const core::vec3_t& s, const core::vec3_t& t, const core::vec3_t& d,
                      core::TexVertex (&corners)[4]) {
  corners[0] = {o.x + s.x, o.y, o.z, t.x + d.x, t.y};
  corners[1] = {o.x, o.y, o.z, t.x, t.y};
  corners[2] = {o.x, o.y + s.y, o.z, t.x, t.y + d.y};
  corners[3] = {o.x + s.x, o.y + s.y, o.z, t.x + d.x, t.y + d.y};
}

// Picks the destination by name first, so the value is parsed in one place and an unknown child
// changes none of the four vectors.
bool ReadRectangleChild(const platform::XmlNode& child, core::vec3_t& position, core::vec3_t& size,
                        core::vec3_t& uvPosition, core::vec3_t& uvSize) {
  const std::string_view name = child.Name();
  core::vec3_t* const target = name == "position"     ? &position
                               : name == "size"       ? &size
                               : name == "uvposition" ? &uvPosition
                               : name == "uvsize"     ? &uvSize
                                                      : nullptr;
  if (!target) return false;
  *target = scene::ReadXmlVector(child);
  return true;
}

// Works only for a texture that has a name, so Clone tests for an empty one before calling this.
uint32_t ReloadTexture(core::QuadDraw& draw, uint32_t texture) {
  return draw.LoadTexture(draw.TextureName(texture).c_str());
}

IFPlane::IFPlane(scene::LINK* parentNode) : LINK(parentNode), record(nullptr) {
  // Address 0 is the allocator's refusal. The plane then gets host memory and still draws, as
  // everything else goes through record and never asks where it lies.
  recordAddress = scSmall_Alloc(sizeof(IFPlaneRecord));
  void* memory = nullptr;
  if (recordAddress != 0) {
    memory = scSpace_Host(recordAddress);
  } else {
    WriteLog("interface_plane: the script space is full; scripts cannot reach this plane.");
    // Raw storage, like the script block, so one piece of set-up below serves both cases;
    // hostRecord frees it with the plane.
    hostRecord.reset(static_cast<IFPlaneRecord*>(::operator new(sizeof(IFPlaneRecord))));
    memory = hostRecord.get();
  }
  std::memset(memory, 0, sizeof(IFPlaneRecord));
  // Starts the record's lifetime in the raw bytes. Integers left at 0 mean no texture, normal
  // blending and no fog; the lines below set what must not be 0, or the plane would stay hidden.
  record = new (memory) IFPlaneRecord{};
  record->header[0] = Handle();
  record->visible = visible;
  record->color = core::vec3_t(1.0f, 1.0f, 1.0f);
  record->transparency = 1.0f;
  record->enabled = 1;
}

IFPlane::~IFPlane() {
  // Releases ownedTexture, not texture_id: a script may have pointed the latter at a texture this
  // node holds no reference on.
  if (ownedTexture != 0 && Draw()) Draw()->ReleaseTexture(ownedTexture);
  // The record's words go with it: a script still holding its address reads a freed
  // block of its own space, never engine memory, and IFPlaneFromRecord answers null.
  if (recordAddress != 0) {
    record->header[0] = 0;
    (void)scSmall_Free(recordAddress);
  }
}

void IFPlane::SetTexture(const char* name, uint32_t flags) {
  core::QuadDraw* const draw = Draw();
  if (!draw) return;
  const uint32_t previous = ownedTexture;
  // The new texture is loaded before the old one is released, so setting the same name again never
  // drops this node's last reference in between.
  ownedTexture = draw->LoadTextureWithFlags(name ? name : "", flags);
  record->texture_id = static_cast<int32_t>(ownedTexture);
  if (previous != 0) draw->ReleaseTexture(previous);
}

bool IFPlane::LoadXml(const platform::XmlNode& element) {
  (void)scene::ReadIntAttribute(element, "parent_bone_id", ownerBoneId);
  uint32_t flags = 0;
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string_view name = child->Name();
    if (ReadRectangleChild(*child, record->origin, record->size, record->uvorigin, record->uvsize)) continue;
    if (name == "clamp") {
      record->clamp = scene::ReadXmlVector(*child);
      // Starts afresh, so a second clamp element replaces the first. A clamp of (0, 1) gives flags
      // 2, (0, 0) gives 6 and (1, 1) gives 0.
      flags = 0;
      if (record->clamp.x == 0.0f) flags |= kPlaneRepeatS;
      if (record->clamp.y == 0.0f) flags |= kPlaneRepeatT;
    } else if (name == "color") {
      const scene::Color colour = scene::ReadXmlColor(*child);
      record->color = core::vec3_t(colour.r, colour.g, colour.b);
      record->transparency = colour.a;
    }
  }
  // Comes after the loop because the flags depend on the clamp child. Without the attribute the
  // texture stays as it was, though the clamp is still recorded.
  if (const char* texture = element.Attribute("texturename")) SetTexture(texture, flags);
  return true;
}

std::string IFPlane::SaveXML() const {
  core::QuadDraw* const draw = Draw();
  // Saves the texture shown, not the one owned, so a script's change of texture_id reaches the
  // file. A texture without a name is written as an empty string.
  const uint32_t texture = static_cast<uint32_t>(record->texture_id);
  const std::string textureName = texture != 0 && draw ? draw->TextureName(texture) : std::string();
  std::string out;
  core::AppendFormatC(out, "<interface_plane parent_bone_id=\"%i\" ", ownerBoneId);
  out += "texturename=\"" + platform::EscapeXml(textureName) + "\" >\n\r";
  out += scene::WriteXmlVector("position", record->origin);
  out += scene::WriteXmlVector("size", record->size);
  out += scene::WriteXmlVector("uvposition", record->uvorigin);
  out += scene::WriteXmlVector("uvsize", record->uvsize);
  out += scene::WriteXmlVector("clamp", record->clamp);
  out += scene::WriteXmlColor("color",
                              scene::Color{record->color.x, record->color.y, record->color.z, record->transparency});
  out += "</interface_plane>\n\r";
  return out;
}

scene::LINK* IFPlane::Clone() const {
  auto* copy = new IFPlane;
  IFPlaneRecord& to = copy->Fields();
  to.size = record->size;
  to.origin = record->origin;
  to.uvorigin = record->uvorigin;
  to.uvsize = record->uvsize;
  to.color = record->color;
  to.transparency = record->transparency;
  // One more reference on the texture shown, when the texture manager keeps it by a name.
  core::QuadDraw* const draw = Draw();
  const uint32_t texture = static_cast<uint32_t>(record->texture_id);
  // The copy must hold its own reference, since each plane releases its ownedTexture when
  // destroyed. In the other branch ownedTexture stays 0 and the copy's destructor releases
  // nothing.
  if (texture != 0 && draw && !draw->TextureName(texture).empty()) {
    copy->ownedTexture = ReloadTexture(*draw, texture);
    to.texture_id = static_cast<int32_t>(copy->ownedTexture);
  } else {
    to.texture_id = record->texture_id;  // no texture of the manager's: nothing to hold
  }
  return copy;
}

void IFPlane::Render(uint32_t) {
  core::QuadDraw* const draw = Draw();
  // The record is the script's to write: every field is read as it stands now.
  const IFPlaneRecord plane = *record;
  // Written as "not greater" so that a NaN transparency hides the plane too. Returning here,
  // before any drawing state changes, leaves nothing to restore. A non-null draw also proves that
  // context is set.
  if (!(plane.transparency > 0.0f) || plane.enabled == 0 || !parent || !draw) return;
  InterfaceFog& fog = context->fog;
  const bool isFogged = plane.fogged != 0;
  if (isFogged) {
    if (fog.texture == 0) fog.texture = draw->LoadTextureWithFlags("noise01", kFogTextureFlags);
    const uint32_t nowMs = Call(context->gameTimeMs);
    // All fogged planes share the offsets, so only the first one drawn at a given game time moves
    // them; otherwise the scroll would speed up with the number of planes. A 20 ms frame adds 20 x
    // 0.00005 = 0.001.
    if (nowMs != fog.lastStepMs) {
      fog.lastStepMs = nowMs;
      const float step = static_cast<float>(Call(context->frameTimeMs)) * kFogScrollPerMs;
      fog.su += step;
      fog.sv += step;
    }
    draw->SetSecondLayer(fog.texture);
  }
  draw->SetTexturing(true);
  if (plane.additive != 0) {
    draw->SetAdditiveBlending();
  } else {
    draw->SetBlending(true);
  }
  draw->SetColor(plane.color.x, plane.color.y, plane.color.z, plane.transparency);
  // Corners are in the owner bone's space; the matching PopTransform below must be reached on
  // every path from here.
  draw->PushTransform(scene::OwnerBoneMatrix(*this, "interface_plane", hasLoggedBadOwner));
  uint32_t texture = static_cast<uint32_t>(plane.texture_id);
  const uint32_t placeholder = Call(context->saveShotPlaceholder);
  // The test against 0 keeps a plane without a texture from matching a missing placeholder and
  // showing the save shot. Only the local value changes, so the record keeps the placeholder and
  // the next draw asks again.
  if (placeholder != 0 && texture == placeholder) texture = Call(context->currentSaveShot);
  draw->BindTexture(texture);
  core::TexVertex corners[4];
  RectangleCorners(plane.origin, plane.size, plane.uvorigin, plane.uvsize, corners);
  // The fog layer spans two repeats across and one down.
  if (isFogged) {
    // Same corner order as RectangleCorners. With su 0.25 and sv 0.5, s runs from 0.25 to 2.25 and
    // t from 0.5 to 1.5, whatever the plane's size.
    const float fogUv[4][2] = {
        {fog.su + 2.0f, fog.sv}, {fog.su, fog.sv}, {fog.su, fog.sv + 1.0f}, {fog.su + 2.0f, fog.sv + 1.0f}};
    draw->DrawQuadsTwoLayers(corners, fogUv, 4);
    // Takes the fog layer off again, so that it does not carry over to what is drawn next.
    draw->SetSecondLayer(0);
  } else {
    draw->DrawQuads(corners, 4);
  }
  draw->SetTexturing(false);
  draw->PopTransform();
  draw->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

IFPlane* IFPlaneFromRecord(uint32_t scriptAddress) {
  // The whole record's length must lie in the script space before its first word is read.
  if (!scSpace_IsValid(scriptAddress, sizeof(IFPlaneRecord))) return nullptr;
  uint32_t handle = 0;
  std::memcpy(&handle, scSpace_Host(scriptAddress), sizeof handle);
  scene::LINK* const node = scene::Services().NodeFromHandle(handle);
  // The handle is whatever the script's memory holds and may name a node of another type, so the
  // type is checked before the cast below.
  if (!node || node->GetType() != kLinkTypeInterfacePlane) return nullptr;
  // A script may have copied a handle into a block of its own: only the plane's own
  // record counts.
  auto* plane = static_cast<IFPlane*>(node);
  return plane->RecordAddress() == scriptAddress ? plane : nullptr;
}

// The caller owns the result and must give it a parent, as Render skips a plane without one.
// Fields not set here keep the constructor's values: white, enabled, neither additive nor fogged.
IFPlane* CreateIFPlane(const core::vec3_t& position, const core::vec3_t& size, const core::vec3_t& uvposition,
                       const core::vec3_t& uvsize, const char* texturename, float transp) {
  auto* plane = new IFPlane;
  plane->SetTexture(texturename, 0);
  IFPlaneRecord& fields = plane->Fields();
  fields.origin = position;
  fields.size = size;
  fields.uvorigin = uvposition;
  fields.uvsize = uvsize;
  fields.transparency = transp;
  return plane;
}

namespace {

scene::LINK* ConstructPlane(scene::GAME_OBJECT& parent) { return new IFPlane(&parent); }

// The cast holds because this reader is registered together with ConstructPlane, which makes
// nothing but IFPlane nodes.
bool ReadPlane(scene::LINK& node, const platform::XmlNode& element, int) {
  return static_cast<IFPlane&>(node).LoadXml(element);
}

// SCENE.CreateIFWindow: CreateIFPlane's plane at origin 0 (the window's bone stands at
// its position) on the window's object; colour, clamp, transparency 1 and the flags keep
// the defaults.
scene::LINK* MakeScenePlane(scene::GAME_OBJECT& parent, const scene::WindowSetup& setup) {
  IFPlane* const plane = CreateIFPlane(core::vec3_t(), core::vec3_t(setup.width, setup.height, 0.0f),
                                       core::vec3_t(setup.uvX, setup.uvY, 0.0f),
                                       core::vec3_t(setup.uvWidth, setup.uvHeight, 0.0f), setup.textureName);
  // CreateIFPlane leaves the parent null, and Render would draw nothing without it.
  plane->parent = &parent;
  return plane;
}

}  // namespace

void RegisterInterfacePlaneKind(scene::NodeServices& services) {
  // Two separate tables under one name: this entry builds a plane from a file element in two
  // steps, construct then read, while the window entry makes a finished one from a WindowSetup.
  services.RegisterNodeKind("interface_plane", scene::NodeKind{ConstructPlane, ReadPlane});
  services.RegisterWindowKind("interface_plane", MakeScenePlane);
}

}  // namespace objects
