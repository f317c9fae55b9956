// Random bytes as a controller's saved `variables`, read through its Serialize as a
// level load reads them, then written again: every controller class that saves state
// takes any bytes (short, long, garbage) without a fault: the script controller, on a
// script that transfers three ints and uses one as an index, and the monster base with
// each of its four saved layouts (the first byte picks one), whose written size never
// changes and whose bytes read back write the same again; the rocket's launch state
// and flight flag (8 bytes, the same again when read back); a steam vent's phase and
// period (the same, and the cycle run from them); a camera zone's settings (36 bytes, the
// same again); a spawn point's flags and counts (10 bytes, the same again) and a
// lifetime object (nothing); the hinged and the sliding door (18 and 19 bytes, their flags 0 or 1,
// their numbers finite, the same again when read back); and the hero, whose arsenal
// read from any bytes indexes its tables safely and writes 398 bytes that read back the
// same; and the pickable item, which keeps its ammunition in its scriptname: any bytes
// read leave it as it was and it writes none.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "DadU/Src/Host.h"
#include "DadU/Src/Native.h"
#include "core/ResourceList.h"
#include "game/Arsenal.h"
#include "game/Camera.h"
#include "game/DefaultController.h"
#include "game/HeroController.h"
#include "game/PickableWeapon.h"
#include "game/Respawn.h"
#include "game/Rocket.h"
#include "game/Steam.h"
#include "game/ScriptCache.h"
#include "game/ScriptController.h"
#include "game/ai/MonsterAI.h"
#include "scene/SerialStream.h"

namespace {

void TransferInt(scObject<scene::SerialStream, game::kHandleKindSerialStream> stream, scPointer<int32_t> value) {
  if (!stream.object || value.IsNull()) return;
  int32_t field = value.Load();
  stream.object->Transfer4(&field);
  value.Store(field);
}

constexpr const char* kSaverScript =
    "export Serialize;\n"
    "import void TransferInt(int stream, int* value);\n"
    "int a; int b; int index; int table[8];\n"
    "void Serialize(int stream) {\n"
    "  TransferInt(stream, &a); TransferInt(stream, &index); TransferInt(stream, &b);\n"
    "  table[index & 7] = a + b;\n"
    "}\n";

// The script file in a folder of its own on the search list, made once.
game::ScriptCache& Cache() {
  static game::ScriptCache cache;
  static bool isReady = false;
  if (!isReady) {
    isReady = true;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("korvel-fuzz-variables-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "saver.scv") << kSaverScript;
    core::GetResourceList().SetGameFolder(folder.string());
    (void)core::AddPath(folder.string());
    scInit();
    scRegister_Function<TransferInt>("TransferInt");
    game::InstallScriptCache(&cache);
  }
  return cache;
}

// A monster kind saving with one of the shared layouts.
class Monster : public game::ai::MonsterAI {
 public:
  explicit Monster(int layoutIndex) : MonsterAI(game::ControllerType::Zombie), layout(layoutIndex) {}
  void Serialize(scene::SerialStream* stream) override {
    switch (layout) {
      case 0:
        MonsterAI::Serialize(stream);
        break;
      case 1:
        SerializeMonsterState(stream);
        break;
      case 2:
        SerializeMonsterStateMode(stream, mode);
        break;
      default:
        SerializeMonsterStateFlag(stream, flag);
        break;
    }
  }
  int layout;
  int32_t mode = 0;
  uint8_t flag = 0;
};

std::string Hex(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    hex += kDigits[data[i] >> 4];
    hex += kDigits[data[i] & 15];
  }
  return hex;
}

void FuzzMonster(const uint8_t* data, size_t size) {
  if (size == 0) return;
  constexpr int kSizes[] = {58, 142, 146, 143};
  const int layout = data[0] & 3;
  Monster read(layout);
  scene::SerialStream variables;
  variables.FromHex(Hex(data + 1, size - 1));
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  read.Serialize(&variables);
  scene::SerialStream written;
  read.Serialize(&written);
  if (written.Size() != kSizes[layout]) __builtin_trap();
  Monster again(layout);
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  again.Serialize(&written);
  scene::SerialStream rewritten;
  again.Serialize(&rewritten);
  if (rewritten.Size() != written.Size() ||
      std::memcmp(rewritten.Data(), written.Data(), static_cast<size_t>(written.Size())) != 0) {
    __builtin_trap();
  }
}

// The arsenal as the hero read it: every value that indexes a table inside it.
bool IsArsenalSafe() {
  if (game::CurrentWeapon < 0 || game::CurrentWeapon >= game::kWeaponCount) return false;
  for (int32_t weapon : game::SlotWeaponMap) {
    if (weapon < -1 || weapon >= game::kWeaponCount) return false;
  }
  if (game::SlotWeaponMap[0] < 0 || !game::WeaponTable[game::SlotWeaponMap[0]].owned) return false;
  for (const game::WeaponEntry& entry : game::WeaponTable) {
    if (entry.ammo < -1 || entry.ammo >= game::kAmmoKindCount) return false;
    if (entry.secondAmmo < -1 || entry.secondAmmo >= game::kAmmoKindCount) return false;
  }
  return game::PlayerHealth() >= 0 && game::PlayerHealth() <= game::kMaxHealth;
}

void FuzzHero(const uint8_t* data, size_t size) {
  game::SetUpWeapons(false);
  game::HeroController hero;
  scene::SerialStream variables;
  variables.FromHex(Hex(data, size));
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  hero.Serialize(&variables);
  if (!IsArsenalSafe()) __builtin_trap();
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  scene::SerialStream written;
  hero.Serialize(&written);
  if (written.Size() != game::kHeroSaveSize) __builtin_trap();
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  hero.Serialize(&written);
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  scene::SerialStream rewritten;
  hero.Serialize(&rewritten);
  if (rewritten.Size() != written.Size() ||
      std::memcmp(rewritten.Data(), written.Data(), static_cast<size_t>(written.Size())) != 0) {
    __builtin_trap();
  }
}

// Any bytes read into a fresh controller from make, written, read into another and
// written again: both writes hold savedSize bytes and match. The second controller
// is returned for a further look.
template <class Make>
auto FuzzRoundTrip(const uint8_t* data, size_t size, int savedSize, Make make) {
  auto read = make();
  scene::SerialStream variables;
  variables.FromHex(Hex(data, size));
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  read->Serialize(&variables);
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  scene::SerialStream written;
  read->Serialize(&written);
  if (written.Size() != savedSize) __builtin_trap();
  auto again = make();
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  again->Serialize(&written);
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  scene::SerialStream rewritten;
  again->Serialize(&rewritten);
  // An empty stream has no buffer to compare.
  if (rewritten.Size() != savedSize ||
      (savedSize > 0 && std::memcmp(rewritten.Data(), written.Data(), static_cast<size_t>(savedSize)) != 0)) {
    __builtin_trap();
  }
  return again;
}

// A rocket saves its launch state and flight flag: 8 bytes, whatever it read.
void FuzzRocket(const uint8_t* data, size_t size) {
  (void)FuzzRoundTrip(data, size, 8, [] { return std::make_unique<game::RocketController>(); });
}

// A steam vent saves its phase and period: 8 bytes; the cycle then runs from what was
// read (any phase, any period) without an int overflow.
void FuzzSteam(const uint8_t* data, size_t size) {
  auto steam = FuzzRoundTrip(data, size, 8, [] { return std::make_unique<game::SteamController>(25, 5, 0, -1); });
  for (int tick = 0; tick < 4; ++tick) (void)steam->AdvanceCycle();
}

// A camera zone's settings: nine 4-byte fields, the same again when read back.
void FuzzCameraZone(const uint8_t* data, size_t size) {
  (void)FuzzRoundTrip(data, size, game::CameraZoneController::kSavedSize,
                      [] { return std::make_unique<game::CameraZoneController>(); });
}

// A pickable item saves nothing, whatever it was given to read.
void FuzzPickable(const uint8_t* data, size_t size) {
  game::PickableWeaponController read(12);
  scene::SerialStream variables;
  variables.FromHex(Hex(data, size));
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  read.Serialize(&variables);
  if (read.amount != 12 || read.cooldown != 0) __builtin_trap();
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  scene::SerialStream written;
  read.Serialize(&written);
  if (written.Size() != 0) __builtin_trap();
}

// The doors' flags read as 0 or 1 and their numbers finite, whatever the bytes.
void FuzzDoors(const uint8_t* data, size_t size) {
  auto door = FuzzRoundTrip(data, size, 18, [] { return std::make_unique<game::DoorController>(); });
  if (door->opening > 1 || door->needsKey > 1 || !std::isfinite(door->closedRotation.x)) __builtin_trap();
  auto slider = FuzzRoundTrip(data, size, 19, [] { return std::make_unique<game::AutoDoorController>(); });
  if (!(slider->slide >= 0.0f && slider->slide <= 1.0f) || !std::isfinite(slider->closedPosition.z)) __builtin_trap();
}

// A spawn point saves 10 bytes, its flags read as 0 or 1; a lifetime object nothing.
void FuzzSpawnPoint(const uint8_t* data, size_t size) {
  auto point = FuzzRoundTrip(data, size, game::RespawnController::kSaveSize, [] {
    return std::make_unique<game::RespawnController>(game::ChooseController("_respawn_zombie_3#1_2_3_4"));
  });
  if (point->active > 1 || point->spawnPending > 1) __builtin_trap();
  auto lifetime = FuzzRoundTrip(data, size, 0, [] { return std::make_unique<game::LifetimeController>(3000); });
  if (lifetime->lifetime != 3000) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzMonster(data, size);
  FuzzHero(data, size);
  FuzzRocket(data, size);
  FuzzPickable(data, size);
  FuzzSteam(data, size);
  FuzzCameraZone(data, size);
  FuzzDoors(data, size);
  FuzzSpawnPoint(data, size);
  (void)Cache();
  game::ScriptController controller;
  if (!controller.SetScript("saver.scv")) __builtin_trap();
  scene::SerialStream variables;
  variables.FromHex(Hex(data, size));
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  controller.Serialize(&variables);
  scene::SerialStream written;
  controller.Serialize(&written);
  if (written.Size() != 12) __builtin_trap();
  return 0;
}
