// Reading, writing, cloning and queueing flares (Flare.h).
#include "objects/Flare.h"

#include "core/CLocale.h"
#include "core/ConsoleVars.h"
#include "objects/ObjectContext.h"
#include "platform/Xml.h"
#include "render/RenderTarget.h"
#include "render/VariableValue.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/XmlColor.h"

namespace objects {

namespace {

// The cut name is the one that is loaded, kept and written back by SaveXML, so a 40-byte name in
// the file survives as its first 31 bytes.
constexpr size_t kTextureNameLength = 31;
constexpr float kDefaultSize = 10.0f;

scene::LINK* ConstructFlare(scene::GAME_OBJECT& parent) { return new Flare(&parent); }

bool ReadFlare(scene::LINK& node, const platform::XmlNode& element, int) {
  // The cast holds because RegisterFlareKind pairs this reader with ConstructFlare.
  return static_cast<Flare&>(node).LoadXml(element);
}

}  // namespace

Flare::Flare(scene::LINK* parentNode) : render::FLARE(parentNode) { size = kDefaultSize; }

Flare::~Flare() { ReleaseObjectTexture(texture); }

bool Flare::LoadXml(const platform::XmlNode& element) {
  (void)scene::ReadIntAttribute(element, "owner_bone_id", ownerBoneId);
  // The old reference goes back before the handle is overwritten. Zeroing the handle and the name
  // matters when the element has no texture: the destructor would otherwise release the same
  // handle a second time.
  ReleaseObjectTexture(texture);
  texture = 0;
  textureName.clear();
  if (const char* name = element.Attribute("texture")) {
    textureName = std::string(name).substr(0, kTextureNameLength);
    texture = LoadObjectTexture(textureName.c_str(), 0);
  }
  size = kDefaultSize;
  (void)scene::ReadFloatAttribute(element, "size", size);
  int value = 0;
  // The result is 0 or 1 whatever the number: 5 gives 1, while 0, -3 or an absent attribute gives
  // 0.
  noRotate = scene::ReadIntAttribute(element, "no_rotate", value) && value > 0 ? 1 : 0;
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (child->Name() == "position") localPosition = scene::ReadXmlVector(*child);
    if (child->Name() == "color") scene::StoreColor(colour, scene::ReadXmlColor(*child));
  }
  return true;
}

void Flare::Update(uint32_t /*timeMs*/) {
  if (!enabled) visibility = 0.0f;
}

void Flare::Render(uint32_t /*timeMs*/) {
  render::RenderTarget* target = render::CurrentTarget();
  if (!target) return;
  // This test comes before the one on r_flares, so a flare already queued is still drawn if the
  // variable is turned to 0 in between.
  if (target->isDeferredPass) {
    target->DrawFlare(*this);
    return;
  }
  if (render::VariableOr(core::cvar::r_flares, 1.0f) == 0.0f) return;
  target->AddDeferredNode(this);
}

std::string Flare::SaveXML() const {
  std::string text = "<flare ";
  core::AppendFormatC(text, "owner_bone_id=\"%i\" size=\"%.4f\" ", ownerBoneId, size);
  // Without a name the attribute is left out, and LoadXml then keeps texture 0.
  if (!textureName.empty()) text += "texture=\"" + platform::EscapeXml(textureName) + "\" ";
  text += ">";
  text += scene::WriteXmlVector("position", localPosition);
  text += scene::WriteXmlColor("color", scene::ColorOf(colour));
  text += "</flare>\n\r";
  return text;
}

scene::LINK* Flare::Clone() const {
  auto* copy = new Flare;
  // The copy needs a reference of its own, since its destructor releases one.
  copy->texture = ShareTexture(texture, 0);
  copy->localPosition = localPosition;
  for (int c = 0; c < 4; ++c) copy->colour[c] = colour[c];
  copy->size = size;
  copy->textureName = textureName;
  return copy;
}

void RegisterFlareKind(scene::NodeServices& services) {
  services.RegisterNodeKind("flare", scene::NodeKind{ConstructFlare, ReadFlare});
}

}  // namespace objects
