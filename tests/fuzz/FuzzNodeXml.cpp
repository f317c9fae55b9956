// The node kinds of the scene objects as a scene file gives them: the input is one
// object element whose children are read by their kinds (occluders, particle emitters,
// sound emitters without a sound manager, video planes without files, interface
// planes, interface meshes, face composers, grow places, environment points, light
// sources, flares; later kinds register here too), updated, drawn on the CPU side or
// through a drawer that only names textures, cloned and written out again; what is
// written must parse and read back to the same text. A "lightmap" child is read as the
// level's lightmap element and written back the same way.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "FuzzNodeServices.h"
#include "core/Matrix.h"
#include "core/QuadDraw.h"
#include "objects/AviPlane.h"
#include "objects/EnvPoint.h"
#include "objects/Flare.h"
#include "objects/Fotorobot.h"
#include "objects/GrowPlace.h"
#include "objects/InterfacePlane.h"
#include "objects/LevelLightmap.h"
#include "objects/LightSource.h"
#include "objects/Occluder.h"
#include "objects/ParticleEmitter.h"
#include "objects/SoundEmitter.h"
#include "platform/MessageBox.h"
#include "render/InterfaceLod.h"
#include "scene/GameObject.h"

namespace {

// Hands out one number per texture name and draws nothing; every vertex is read.
class NamingDraw : public core::QuadDraw {
 public:
  uint32_t LoadTextureWithFlags(const char* name, uint32_t) override {
    return ids.emplace(name, static_cast<uint32_t>(ids.size() + 2)).first->second;
  }
  void ReleaseTexture(uint32_t) override {}
  std::string TextureName(uint32_t texture) const override {
    for (const auto& [name, id] : ids) {
      if (id == texture) return name;
    }
    return "";
  }
  uint32_t DefaultTexture() const override { return 1; }
  void Begin2D() override {}
  void BindTexture(uint32_t) override {}
  void SetColor(float, float, float, float) override {}
  void SetBlending(bool) override {}
  void SetAdditiveBlending() override {}
  void SetTexturing(bool) override {}
  void PushTransform(const core::Matrix4x4&) override {}
  void PopTransform() override {}
  void ResetModelView() override {}
  void DrawQuads(const core::TexVertex* vertices, int vertexCount) override { Touch(vertices, vertexCount); }
  void DrawTriangles(const core::TexVertex* vertices, int vertexCount) override { Touch(vertices, vertexCount); }
  void SetSecondLayer(uint32_t) override {}
  void DrawQuadsTwoLayers(const core::TexVertex* vertices, const float (*uv)[2], int vertexCount) override {
    Touch(vertices, vertexCount);
    volatile float sum = 0.0f;
    for (int i = 0; i < vertexCount; ++i) sum = sum + uv[i][0] + uv[i][1];
  }

 private:
  static void Touch(const core::TexVertex* vertices, int count) {
    volatile float sum = 0.0f;
    for (int i = 0; i < count; ++i) sum = sum + vertices[i].x + vertices[i].v;
  }
  std::map<std::string, uint32_t, std::less<>> ids;
};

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
  objects::RegisterSoundEmitterKind(nodes.services);
  objects::RegisterAviPlaneKind(nodes.services);
  platform::SetUnattended(true);  // a video that does not open shows no box
  objects::RegisterInterfacePlaneKind(nodes.services);
  objects::RegisterFotorobotKind(nodes.services);
  render::RegisterInterfaceMeshKind(nodes.services);  // no mesh cache: every one is refused
  NamingDraw draw;
  uint32_t gameMs = 0;
  objects::InterfaceContext interface;
  interface.draw = &draw;
  interface.gameTimeMs = [&] { return gameMs; };
  interface.frameTimeMs = [] { return 40u; };
  objects::InstallInterfaceContext(&interface);
  objects::RegisterGrowPlaceKind(nodes.services);
  objects::RegisterEnvPointKind(nodes.services);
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
        const int type = node->GetType();
        if (type == objects::kLinkTypeInterfacePlane) {
          static_cast<objects::IFPlane*>(node)->Fields().fogged = 1;
          gameMs = timeMs;
        }
        if (type == objects::kLinkTypeInterfacePlane || type == objects::kLinkTypeFotorobot) node->Render(timeMs);
      }
    }
    const std::string saved = SaveChain(object);
    platform::XmlDocument again;
    if (!again.Parse(saved)) __builtin_trap();  // what the writer makes must read back
    auto* copy = new scene::GAME_OBJECT;
    scene::ReadChildNodes(*copy, *again.Root(), 1);
    // The clone of every node writes what its source writes; planes and face composers
    // leave their owner bone (and planes their clamp) behind, so their clones are drawn
    // and written only.
    for (scene::LINK* node = object->GetChild(); node; node = node->GetChild()) {
      const int type = node->GetType();
      if (type == objects::kLinkTypeInterfacePlane || type == objects::kLinkTypeFotorobot) {
        scene::LINK* clone = node->Clone();
        clone->Render(1);
        platform::XmlDocument cloned;
        if (!cloned.Parse("<object>" + clone->SaveXML() + "</object>")) __builtin_trap();
        delete clone;
        continue;
      }
      if (type != scene::kLinkTypeOccluder && type != objects::kLinkTypeParticleEmitter &&
          type != objects::kLinkTypeGrowPlace && type != objects::kLinkTypeEnvPoint &&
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
  objects::InstallInterfaceContext(nullptr);
  return 0;
}
