// Random text as the inside of a monster's object element, read through LoadAIParams
// as the factory does at every load: any ai_params elements and attributes (numbers,
// garbage, huge and negative values) at every difficulty are read or refused without a
// fault, and the tuning that comes out is whole numbers where the fields are.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/ai/MonsterAI.h"
#include "platform/Xml.h"

namespace {

class Monster : public game::ai::MonsterAI {
 public:
  Monster() : MonsterAI(game::ControllerType::Zombie) { health = 100; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks gameDifficulty 0..4 (0 and 4 are no difficulty).
  game::ai::SetGameDifficulty(data[0] % 5);
  const std::string text =
      "<object>" + std::string(reinterpret_cast<const char*>(data + 1), size - 1) + "</object>";
  platform::XmlDocument document;
  if (!document.Parse(text)) return 0;
  Monster monster;
  monster.LoadAIParams(document.Root());
  if (monster.maxHealth != monster.health) __builtin_trap();
  if (monster.is_resizeable > 1 || monster.resizeAllowed > 1) __builtin_trap();
  return 0;
}
