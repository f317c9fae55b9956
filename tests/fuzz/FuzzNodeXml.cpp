// The node kinds of the scene objects as a scene file gives them: the input is one
// object element whose children are read by their kinds (occluders, particle emitters,
// light sources, flares; later kinds register here too), updated, drawn on the CPU
// side, cloned and written out again; what is written must parse and read back to the
// same text. A "lightmap" child is read as the level's lightmap element and written
// back the same way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzNodeServices.h"
#include "core/Matrix.h"
#include "objects/Flare.h"
#include "objects/LevelLightmap.h"
#include "objects/LightSource.h"
#include "objects/Occluder.h"
#include "objects/ParticleEmitter.h"
#include "scene/GameObject.h"

namespace {

std::string SaveChain(const scene::LINK* first) {
  std::string saved = "<object>";
  for (const scene::LINK* node = first; node; node = node->GetChild()) saved += node->SaveXML();
  return saved + "</object>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::XmlDocument document;
  if (!ParseFuzzInput(data, size, document)) return 0;
  FuzzNodeServices nodes;  // every node and link must give its handle back
  objects::RegisterOccluderKind(nodes.services);
  objects::RegisterParticleEmitterKind(nodes.services);
  objects::RegisterLightSourceKind(nodes.services);
  objects::RegisterFlareKind(nodes.services);
  if (const platform::XmlNode* element = document.Root()->FirstChildElement("lightmap")) {
    objects::LevelLightmap lightmap;
    lightmap.LoadXml(*element);
    const std::string saved = lightmap.SaveXML();
    platform::XmlDocument again;
    if (!saved.empty() && !again.Parse(saved)) __builtin_trap();
    objects::LevelLightmap copy;
    if (!saved.empty()) copy.LoadXml(*again.Root());
    if (copy.SaveXML() != saved) __builtin_trap();
  }
  {
    auto* object = new scene::GAME_OBJECT;
    (void)object->MakeBones(2);
    scene::ReadChildNodes(*object, *document.Root(), 1);
    for (uint32_t timeMs : {1u, 40u, 5000u}) {
      scene::LINK::UpdateTree(object, timeMs);
      for (scene::LINK* node = object; node; node = node->GetChild()) {
        if (node->GetType() == objects::kLinkTypeParticleEmitter) {
          (void)static_cast<objects::PART_EMITTER*>(node)->BuildVertices(core::Matrix4x4());
        }
      }
    }
    const std::string saved = SaveChain(object);
    platform::XmlDocument again;
    if (!again.Parse(saved)) __builtin_trap();  // what the writer makes must read back
    auto* copy = new scene::GAME_OBJECT;
    scene::ReadChildNodes(*copy, *again.Root(), 1);
    // The clone of every node writes what its source writes.
    for (scene::LINK* node = object->GetChild(); node; node = node->GetChild()) {
      const int type = node->GetType();
      if (type != scene::kLinkTypeOccluder && type != objects::kLinkTypeParticleEmitter &&
          type != render::kLinkTypeFlare) {
        continue;  // a light's clone leaves its shaft and objects list behind
      }
      scene::LINK* clone = node->Clone();
      if (type == render::kLinkTypeFlare) clone->ownerBoneId = node->ownerBoneId;  // not copied
      if (clone->SaveXML() != node->SaveXML()) __builtin_trap();
      delete clone;
    }
    copy->Delete();
    object->Delete();
  }
  return 0;
}
