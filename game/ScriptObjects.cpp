// Words scripts hold for engine objects, both ways. A plane travels as its record's
// script address because scripts write its fields in place; every other node as its
// handle. The two never meet: handles lie above every script address.
#include "game/ScriptObjects.h"

#include "DadU/Src/Error.h"
#include "DadU/Src/ScriptSpace.h"
#include "objects/InterfacePlane.h"
#include "scene/NodeServices.h"

namespace game {

scene::LINK* NodeOfWord(uint32_t word) {
  if (word == 0) return nullptr;
  if (word >= kHandleBase) return scene::Services().NodeFromHandle(word);
  return objects::IFPlaneFromRecord(word);
}

uint32_t WordOfNode(const scene::LINK* node) {
  if (!node) return 0;
  if (node->GetType() == objects::kLinkTypeInterfacePlane) {
    const uint32_t record = static_cast<const objects::IFPlane*>(node)->RecordAddress();
    if (record != 0) return record;
  }
  return node->Handle();
}

uint32_t WordOfAniLink(const scene::ANILINK* link) { return link ? link->Handle() : 0; }

void RefuseObjectWord(uint32_t word, const char* what) {
  scRefuse_Call("0x%08X names no %s", word, what);
}

}  // namespace game
