// The face composer: its texture table and face codes, reading and writing the
// element, cloning and drawing the layers in order.
#include "objects/Fotorobot.h"

#include <string_view>

#include "core/CLocale.h"
#include "core/QuadDraw.h"
#include "objects/InterfacePlane.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace objects {

namespace {

// Null while there is no interface context or it has no drawing object. Callers must test the
// result before using it.
core::QuadDraw* Draw() { return Interface() ? Interface()->draw : nullptr; }

// Guards the indexing of the texture table. SetImage passes ids read from the element and Render
// passes face codes, neither of which has been range-checked before.
bool IsInTable(int layer, int id) {
  return layer >= 0 && layer < kFaceLayerCount && id >= 0 && id < kFaceImageCount;
}

}  // namespace

Fotorobot::Fotorobot(scene::LINK* parentNode) : LINK(parentNode) {
  // The table and the codes have no initialisers in the class, so they must be filled here:
  // SetImage and the destructor release whatever differs from kNoFaceTexture.
  for (auto& layer : textures) {
    for (uint32_t& texture : layer) texture = kNoFaceTexture;
  }
  for (int32_t& code : faceCode) code = kFaceCodeNone;
}

Fotorobot::~Fotorobot() {
  core::QuadDraw* const draw = Draw();
  // The references can be given back only while the interface's drawing object exists, so nodes
  // should be destroyed before it goes.
  if (!draw) return;
  for (const auto& layer : textures) {
    for (const uint32_t texture : layer) {
      if (texture != kNoFaceTexture) draw->ReleaseTexture(texture);
    }
  }
}

bool Fotorobot::SetImage(int layer, int id, const char* name) {
  core::QuadDraw* const draw = Draw();
  if (!IsInTable(layer, id) || !draw) return false;
  uint32_t& slot = textures[layer][id];
  const uint32_t previous = slot;
  // The new texture is taken before the old one is released. If both are the same image, its
  // reference count goes from 1 to 2 and back to 1 instead of touching 0.
  slot = draw->LoadTexture(name ? name : "");
  if (previous != kNoFaceTexture) draw->ReleaseTexture(previous);
  return true;
}

// facecode = "<facecode" ("layer0" .. "layer8" "=" integer)* "/>"; absent layers keep
// their codes.
bool Fotorobot::LoadXml(const platform::XmlNode& element) {
  (void)scene::ReadIntAttribute(element, "parent_bone_id", ownerBoneId);
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string_view name = child->Name();
    if (ReadRectangleChild(*child, origin, size, uvorigin, uvsize)) continue;
    if (name == "element") {
      int layer = 0;
      int id = 0;
      const char* const texture = child->Attribute("texturename");
      // All three attributes must be present: an element without an id is skipped rather than put
      // into slot 0, the starting value of id.
      if (scene::ReadIntAttribute(*child, "layer", layer) && scene::ReadIntAttribute(*child, "id", id) && texture) {
        (void)SetImage(layer, id, texture);  // outside the table: ignored, as always
      }
    } else if (name == "facecode") {
      // The codes are stored as read, without a range check; Render skips the ones that select
      // nothing.
      for (int layer = 0; layer < kFaceLayerCount; ++layer) {
        const std::string attribute = "layer" + std::to_string(layer);
        (void)scene::ReadIntAttribute(*child, attribute.c_str(), faceCode[layer]);
      }
    }
  }
  return true;
}

std::string Fotorobot::SaveXML() const {
  core::QuadDraw* const draw = Draw();
  std::string out;
  core::AppendFormatC(out, "<fotorobot parent_bone_id=\"%i\" >\n\r", ownerBoneId);
  out += scene::WriteXmlVector("position", origin);
  out += scene::WriteXmlVector("size", size);
  out += scene::WriteXmlVector("uvposition", uvorigin);
  out += scene::WriteXmlVector("uvsize", uvsize);
  for (int layer = 0; layer < kFaceLayerCount; ++layer) {
    for (int id = 0; id < kFaceImageCount; ++id) {
      const uint32_t texture = textures[layer][id];
      if (texture == kNoFaceTexture) continue;
      // Without a drawing object the slot is still written, with an empty texture name.
      const std::string name = draw ? draw->TextureName(texture) : std::string();
      core::AppendFormatC(out, "<element layer=\"%i\" id=\"%i\" ", layer, id);
      out += "texturename=\"" + platform::EscapeXml(name) + "\" />";
    }
  }
  out += "<facecode ";
  // Codes are written for all nine layers, -1 and 255 included, so reading the element back
  // restores the undrawn layers too.
  for (int layer = 0; layer < kFaceLayerCount; ++layer) {
    core::AppendFormatC(out, "layer%i=\"%i\" ", layer, faceCode[layer]);
  }
  out += "/></fotorobot>\n\r";
  return out;
}

scene::LINK* Fotorobot::Clone() const {
  auto* copy = new Fotorobot;
  copy->size = size;
  copy->origin = origin;
  copy->uvorigin = uvorigin;
  copy->uvsize = uvsize;
  for (int i = 0; i < 3; ++i) copy->colour[i] = colour[i];
  copy->transparency = transparency;
  for (int layer = 0; layer < kFaceLayerCount; ++layer) copy->faceCode[layer] = faceCode[layer];
  // One more reference on each texture.
  core::QuadDraw* const draw = Draw();
  // The constructor has already marked the copy's slots as empty, so this early return yields a
  // valid copy without images, whose destructor has nothing to release.
  if (!draw) return copy;
  for (int layer = 0; layer < kFaceLayerCount; ++layer) {
    for (int id = 0; id < kFaceImageCount; ++id) {
      if (textures[layer][id] == kNoFaceTexture) continue;
      // Both nodes release their own table when destroyed, so copying the bare handle would give
      // one reference back twice.
      copy->textures[layer][id] = ReloadTexture(*draw, textures[layer][id]);
    }
  }
  return copy;
}

void Fotorobot::Render(uint32_t) {
  core::QuadDraw* const draw = Draw();
  if (!parent || !draw) return;
  draw->SetTexturing(true);
  draw->SetBlending(true);
  draw->SetColor(colour[0], colour[1], colour[2], transparency);
  // Must be matched by the PopTransform below; the loop leaves a layer with continue, never with
  // return, to keep the pair intact.
  draw->PushTransform(scene::OwnerBoneMatrix(*this, "fotorobot", hasLoggedBadOwner));
  core::TexVertex corners[4];
  // Computed once, since the layers share one rectangle and differ only in the bound texture.
  RectangleCorners(origin, size, uvorigin, uvsize, corners);
  for (int layer = 0; layer < kFaceLayerCount; ++layer) {
    const int32_t code = faceCode[layer];
    // The code is the image's index within its layer: code 3 on layer 2 draws textures[2][3]. -1
    // and 255 hide the layer, and a code such as 10 fails the range test and is skipped as well.
    if (code == kFaceCodeNone || code == kFaceCodeHidden || !IsInTable(layer, code)) continue;
    const uint32_t texture = textures[layer][code];
    if (texture == kNoFaceTexture) continue;
    draw->BindTexture(texture);
    draw->DrawQuads(corners, 4);
  }
  draw->SetTexturing(false);
  draw->PopTransform();
  // Back to opaque white, so that this face's tint and transparency do not carry over to what is
  // drawn next.
  draw->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

namespace {

scene::LINK* ConstructFotorobot(scene::GAME_OBJECT& parent) { return new Fotorobot(&parent); }

bool ReadFotorobot(scene::LINK& node, const platform::XmlNode& element, int) {
  // The cast relies on the registration below, which pairs this reader with ConstructFotorobot.
  return static_cast<Fotorobot&>(node).LoadXml(element);
}

}  // namespace

void RegisterFotorobotKind(scene::NodeServices& services) {
  services.RegisterNodeKind("fotorobot", scene::NodeKind{ConstructFotorobot, ReadFotorobot});
}

}  // namespace objects
