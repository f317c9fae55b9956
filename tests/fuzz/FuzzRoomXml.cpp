// The rooms of a scene file as the loader meets them: the input is read as an
// "area_objects" element (or, for a "scene" root, each such child in turn, as the scene
// reader hands them over), which links the AI zones; a few objects are entered into
// every room, the indexes built and a point looked up; then the rooms are written. What
// is written must read back, and after one more round write the same bytes again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzNodeServices.h"
#include "scene/AreaManager.h"
#include "scene/GameObject.h"

namespace {

void ReadAreas(scene::AreaManager& areas, const platform::XmlNode& root) {
  if (root.Name() == "area_objects") {
    (void)areas.ReadXml(root);
    return;
  }
  for (const platform::XmlNode* element = root.FirstChildElement("area_objects"); element;
       element = element->NextSiblingElement("area_objects")) {
    (void)areas.ReadXml(*element);
  }
}

// The rooms of text read and written again; what the writer makes must read back.
std::string Rewrite(const std::string& text) {
  platform::XmlDocument document;
  if (!document.Parse(text)) __builtin_trap();
  scene::AreaManager areas;
  if (!areas.ReadXml(*document.Root())) __builtin_trap();
  return areas.WriteXml();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::XmlDocument document;
  if (!ParseFuzzInput(data, size, document)) return 0;
  const FuzzNodeServices nodes(false);
  {
    scene::AreaManager areas;
    ReadAreas(areas, *document.Root());
    if (areas.RoomCount() == 0) areas.CreateDefaultRoom();

    // Objects placed from the first room's first plane, so the index sees boxes of
    // the file's own sizes.
    std::vector<std::unique_ptr<scene::GAME_OBJECT>> objects;
    const scene::Plane& plane = areas.GetRoom(0).bounds.planes[0];
    for (int i = 0; i < 3; ++i) {
      auto object = std::make_unique<scene::GAME_OBJECT>();
      (void)object->MakeBones(1);
      scene::Bone& bone = object->bones[0];
      bone.position = core::vec3_t(plane.a * static_cast<float>(i), plane.b, plane.d);
      bone.halfSize = core::vec3_t(plane.c, 1.0f, static_cast<float>(i));
      object->UpdateBones(1);
      for (int r = 0; r < areas.RoomCount(); ++r) (void)areas.GetRoom(r).AddEntry(object.get());
      objects.push_back(std::move(object));
    }
    areas.BuildIndexes(-1);
    for (int r = 0; r < areas.RoomCount(); ++r) {
      if (!areas.GetRoom(r).Validate()) __builtin_trap();
    }
    (void)areas.FindRoom(core::vec3_t(plane.a, plane.b, plane.c));

    // The first text may still change once on reading (six decimals round a position,
    // and a point's direction is computed from the rounded one); from then on it stays.
    const std::string first = Rewrite(areas.WriteXml());
    if (Rewrite(first) != first) __builtin_trap();
  }
  return 0;
}
