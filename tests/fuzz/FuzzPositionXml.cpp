// The position element and an object's child nodes as a scene file gives them: the
// input is one element, read as an object's position (bones, animation links, kept
// elements of unregistered kinds) and as its child nodes (occluders read by their
// kind), updated twice, then written out again; what is written must parse.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzNodeServices.h"
#include "objects/Occluder.h"
#include "scene/GameObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::XmlDocument document;
  if (!ParseFuzzInput(data, size, document)) return 0;
  FuzzNodeServices nodes;  // every node and link must give its handle back
  objects::RegisterOccluderKind(nodes.services);
  {
    auto* holder = new scene::GAME_OBJECT;
    (void)holder->MakeBones(2);
    auto* object = new scene::GAME_OBJECT;
    (void)object->LoadPosition(*document.Root());
    scene::ReadChildNodes(*object, *document.Root(), 1);
    holder->Attach(object);
    scene::LINK::UpdateTree(holder, 1);
    scene::LINK::UpdateTree(holder, 2);
    std::string saved = "<object>";
    for (const scene::LINK* node = object; node; node = node->GetChild()) saved += node->SaveXML();
    saved += "</object>";
    platform::XmlDocument again;
    if (!again.Parse(saved)) __builtin_trap();  // what the writer makes must read back
    holder->Delete();
  }
  return 0;
}
