// The hero's controller: construction and release, the message dispatch, health and
// damage, the face, voice lines and the saved arsenal. The per-frame step is in
// HeroUpdate.cpp.
#include "game/HeroController.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/CLocale.h"
#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/Cp1251.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/Arsenal.h"
#include "game/HeroLocal.h"
#include "objects/HitEffects.h"
#include "objects/ObjectContext.h"
#include "physics/PhysicsAnimation.h"
#include "physics/PhysicsWorld.h"
#include "render/Material.h"
#include "render/ZLod3.h"
#include "scene/Message.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"
#include "scene/SerialStream.h"
#include "sound/Sound.h"

namespace game {

static_assert(std::endian::native == std::endian::little, "saves hold the fields' bytes little-endian");

using hero::BoneWorldPosition;
using hero::GetFloat;
using hero::SetFloat;
using hero::Sound;
using hero::TheScene;

namespace {

struct FaceRow {
  int32_t mode;  // 0 plays once, 1 lasts, 2 lasts and freezes at event 11
  int32_t first;
  int32_t count;
};

// Indexed by face kind. A row covers the animation states first to first + count - 1, so {0, 2, 5}
// plays one of the states 2 to 6 once.
constexpr FaceRow kFaceTable[kFaceKindCount] = {
    {1, 0, 2}, {0, 2, 5}, {1, 7, 2}, {0, 9, 2}, {0, 11, 2}, {2, 13, 2},
};

constexpr int kFaceEventCycle = 10;
constexpr int kFaceEventFreeze = 11;
constexpr int kIdleCyclesBeforeLooking = 10;
constexpr int kBloodMark = 3;
constexpr int kDeathMark = 2;
constexpr float kDeathEyeHeight = 30.0f;

// One weapon sound the hero makes at EM_CREATE. The brick's attack shares the
// molotov's "brick_no_hit" handle; the saw's two are made on demand by its attack.
struct WeaponSoundRow {
  int weapon;
  int sound;
  const char* fileName;
};

// Both numbers of a row index WeaponTable directly, so they must stay within its entries and their
// sound slots.
constexpr WeaponSoundRow kWeaponSounds[] = {
    {kWeaponKnife, kSoundAttack, "knife_no_hit"},
    {kWeaponKnife, kSoundAltAttack, "knife_alt_no_hit"},
    {kWeaponAxe, kSoundAttack, "axe_no_hit"},
    {kWeaponAxe, kSoundAltAttack, "axe_alt_no_hit"},
    {kWeaponKatana, kSoundAttack, "katana_no_hit"},
    {kWeaponMakarov, kSoundAttack, "makarov_shoot"},
    {kWeaponMakarov, kSoundReload, "makarov_reload"},
    {kWeaponAk, kSoundAttack, "ak_shoot"},
    {kWeaponAk, kSoundReload, "ak_reload"},
    {kWeaponGroza, kSoundAttack, "groza_shoot"},
    {kWeaponGroza, kSoundReload, "groza_reload"},
    {kWeaponGroza, kSoundAltAttack, "groza_granade_trow"},
    {kWeaponGroza, kSoundChange, "groza_grenade_change"},
    {kWeaponIgla, kSoundAttack, "rocket_launcher_shoot"},
    {kWeaponMolotov, kSoundAttack, "brick_no_hit"},
    {kWeaponMolotov, kSoundAltAttack, "molotov_coctail_alt"},
    {kWeaponMini, kSoundAttack, "miniatur_shoot"},
    {kWeaponMini, kSoundAltAttack, "miniatur_alt_shoot"},
    {kWeaponHorn, kSoundAttack, "horn"},
    {kWeaponHorn, kSoundAltAttack, "horn_alt"},
    {kWeaponMinigun, kSoundAttack, "minigun_fire"},
    {kWeaponMinigun, kSoundReload, "minigun_reload"},
    {kWeaponMinigun, kSoundAltAttack, "minigun_strike"},
    {kWeaponMinigun, kSoundSpinUp, "minigun_on"},
    {kWeaponMinigun, kSoundSpinDown, "minigun_off"},
};


void LogCp1251(const char* utf8) { WriteLog(core::Utf8ToCp1251(utf8).c_str()); }

// A float of a message (its bit pattern in an int) truncated to int, held at int's range.
int TruncatedAmount(float value) {
  // NaN needs its own answer because the clamp would let it through, and converting it to int is
  // undefined. Other values lose their fraction: 12.9 gives 12 and -0.5 gives 0. The clamp works
  // in double, which holds both int limits exactly.
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp<double>(std::trunc(value), INT_MIN, INT_MAX));
}

uint32_t HandleOf(const scene::LINK* node) { return node ? node->Handle() : 0; }

// Kept outside the controller and set back to 0 at each EM_CREATE; Serialize does not store it.
uint32_t playTimeMs = 0;

}  // namespace

void SetHeroEffect(const char* effectName) {
  // An effect that is already set leaves the modified flag alone, so repeated calls do not
  // announce a change.
  if (!core::cvar::r_effect || core::cvar::r_effect->stringValue == effectName) return;
  core::cvar::r_effect->stringValue = effectName;
  core::cvar::r_effect->modified = true;
}

uint32_t HeroPlayTimeMs() { return playTimeMs; }
void AddHeroPlayTime(uint32_t realMs) { playTimeMs += realMs; }

// Each quarter of the health range selects another half-step offset in the face texture: 60 gives
// (0.5, 0) and 10 gives (0.5, 0.5). The limits belong to the healthier side, so 75 still counts as
// unhurt.
core::vec3_t FaceShiftForHealth(int health) {
  if (health >= 75) return {0.0f, 0.0f, 0.0f};
  if (health >= 50) return {0.5f, 0.0f, 0.0f};
  if (health >= 25) return {0.0f, 0.5f, 0.0f};
  return {0.5f, 0.5f, 0.0f};
}

HeroController::HeroController() : ProximityController(kType) {
  // WeaponTable outlives any one controller. Handles left in it would make CreateWeaponSounds skip
  // those sounds, since it fills only slots that hold 0.
  for (WeaponEntry& entry : WeaponTable) std::fill(std::begin(entry.sounds), std::end(entry.sounds), 0);
  SaveEnabled() = 1;
  MenuEnabled() = 1;
  PlayerForceGun() = 0;
  SetHeroEffect("_glow");
}

HeroController::~HeroController() {
  ReleaseWeaponSounds();
  if (sound::SoundManager* manager = Sound()) {
    if (footstepSound != 0) manager->DeleteSource(footstepSound);
    if (voiceSound != 0) manager->DeleteSource(voiceSound);
    if (pickupSound != 0) manager->DeleteSource(pickupSound);
  }
  footstepSound = voiceSound = pickupSound = 0;
  // The body keeps the bones it moves; without this object they are gone.
  physics::PhysicsWorld* world = physics::PhysicsLinks().world;
  // The body is matched by the address of its bone, so a player body that moves another object's
  // bones stays in place.
  if (world && owner && world->Player() && world->Player()->point.bone == owner->bones.data()) {
    world->SetPlayer(nullptr);
  }
  SetHeroEffect("_glow");
  SaveEnabled() = 0;
  MenuEnabled() = 0;
}

// Slots may share a handle, as the brick and the molotov do, so the handles already deleted are
// listed and each source is deleted once. The list has room for every slot holding a different
// handle.
void HeroController::ReleaseWeaponSounds() {
  sound::SoundManager* manager = Sound();
  int released[kWeaponEntryCount * kWeaponSoundCount];
  int releasedCount = 0;
  for (WeaponEntry& entry : WeaponTable) {
    for (int32_t& handle : entry.sounds) {
      if (handle != 0 && std::find(released, released + releasedCount, handle) == released + releasedCount) {
        released[releasedCount++] = handle;
        if (manager) manager->DeleteSource(handle);
      }
      // Cleared even without a sound manager, so that no slot keeps a handle past this call.
      handle = 0;
    }
  }
}

void HeroController::CreateWeaponSounds() {
  sound::SoundManager* manager = Sound();
  if (!manager || !owner) return;
  constexpr int kFlags = sound::SND_RELATIVE | sound::SND_PERSISTENT;
  // Only empty slots are filled, so a second call keeps the sources that already exist.
  for (const WeaponSoundRow& row : kWeaponSounds) {
    int32_t& handle = WeaponTable[row.weapon].sounds[row.sound];
    if (handle == 0) handle = manager->CreateSource(owner, row.fileName, sound::SND_GRP_PLAYER, kFlags, 0, {}, 1.0f);
  }
  // This copy has to follow the loop, which is what makes the molotov's handle.
  WeaponTable[kWeaponBrick].sounds[kSoundAttack] = WeaponTable[kWeaponMolotov].sounds[kSoundAttack];
  if (footstepSound == 0) {
    footstepSound = manager->CreateSource(owner, "default_boot", sound::SND_GRP_PLAYER, kFlags, 0, {}, 1.0f);
  }
}

// Takes over the animation link and directs its events to the hero's own object. There they arrive
// among the events of the hands, and OnEvent tells them apart by the link's handle.
void HeroController::BindFace(std::unique_ptr<HeroAnim> link, scene::LINK* meshNode) {
  faceAnim = std::move(link);
  faceNode = HandleOf(meshNode);
  if (faceAnim && owner) faceAnim->SetNotifyObj(owner);
}

// The node is looked up by handle at each use instead of being held by pointer; 0 stands for no
// face.
scene::LINK* HeroController::FaceNode() const {
  return faceNode != 0 ? scene::Services().NodeFromHandle(faceNode) : nullptr;
}

// Brings the glow back towards 1 and the added glow towards 0 at one unit per second of frame
// time, one step for each message handled. With 16 ms frames a step is 0.016, so a glow of 0.5 is
// whole again after 32 messages.
void HeroController::RecoverScreen() {
  scene::Scene* scene = TheScene();
  const float step = static_cast<float>(scene ? scene->FrameTime() : 0) * 0.001f;
  float glowMul = GetFloat(core::cvar::e_glow_mul, 1.0f);
  // Each wound takes 0.5 off without a lower limit, so quick hits can push the value below 0.
  // Recovery then starts from 0 instead of first working off the deficit.
  if (glowMul < 0.0f) glowMul = 0.0f;
  SetFloat(core::cvar::e_glow_mul, std::min(glowMul + step, 1.0f));
  SetFloat(core::cvar::e_glow_add, std::max(GetFloat(core::cvar::e_glow_add, 0.0f) - step, 0.0f));
}

void HeroController::OnEvent(scene::message* m) {
  if (!m) return;
  // A dead hero gets no recovery, which keeps the screen as dark as RunDeath made it.
  if (PlayerHealth() != 0) RecoverScreen();
  switch (m->message_id) {
    case scene::EM_COLLISION:
      if (PlayerHealth() != 0) OnPickup(m->lparam, m->rparam, m->i[8]);
      break;
    case scene::EM_CREATE:
      OnCreate();
      break;
    case scene::EM_DESTROY:
      if (scene::Scene* scene = TheScene()) scene->SetCamObject(nullptr);
      SetFloat(core::cvar::e_glow_mul, 1.0f);
      SetFloat(core::cvar::e_glow_add, 0.0f);
      break;
    case scene::EM_TIME:
      HeroUpdate();
      // Health is read again after the step, so a hero who died during it no longer handles his
      // weapon.
      if (PlayerHealth() != 0) HandleWeaponInput();
      break;
    case scene::EM_SOUND:
      // Forgetting the handle the message names keeps a later voice line, pickup or the destructor
      // from deleting that source again.
      if (m->i[2] != 0 && m->i[2] == voiceSound) {
        voiceSound = 0;
      } else if (m->i[2] != 0 && m->i[2] == pickupSound) {
        pickupSound = 0;
      }
      break;
    case scene::EM_DAMAGE:
      OnDamage(*m);
      break;
    case scene::EN_ANIMATION:
      // The face and the hands report to the same object. An event that does not carry the face
      // link's handle is taken as one of the weapon animation.
      if (faceAnim && faceAnim->Handle() != 0 && static_cast<uint32_t>(m->i[2]) == faceAnim->Handle()) {
        OnFaceAnimEvent(m->lparam, m->rparam);
      } else {
        OnWeaponAnimEvent(m->lparam, m->rparam);
      }
      break;
    default:
      break;
  }
}

void HeroController::OnCreate() {
  scene::Scene* scene = TheScene();
  playTimeMs = 0;
  if (scene && owner) {
    scene->SetCamObject(owner);
    // OnEvent answers this first EM_TIME with HeroUpdate, followed by the weapon input.
    scene::message time = scene::MakeMessage(scene::EM_TIME, owner->Handle());
    (void)scene->PostMessage(time);
  }
  SetFloat(core::cvar::m_gamespeed, 1.0f);
  handsAnim = FirstFreeWalkOf(owner);
  scene::GAME_OBJECT* face = scene ? scene->FindObjectByName("morda") : nullptr;
  if (face) {
    // Only a mesh (or the interface mesh made from it) has the material the face
    // texture moves in; any other first node is no face.
    scene::LINK* node = face->GetChild();
    const int type = node ? node->GetType() : scene::kLinkTypeBare;
    if (type != scene::kLinkTypeMesh && type != scene::kLinkTypeInterfaceMesh) node = nullptr;
    BindFace(FirstFreeWalkOf(face), node);
  } else {
    BindFace(nullptr, nullptr);
  }
  // A change of 0 brings the health into range and shows it on the face, so it must come after
  // BindFace. The glow is reset after it.
  ChangeHealth(0);
  SetFloat(core::cvar::e_glow_mul, 1.0f);
  SetFloat(core::cvar::e_glow_add, 0.0f);
  ammoIcon = HandleOf(scene ? scene->FindObjectByName("ammo") : nullptr);
  grenadeIcon = HandleOf(scene ? scene->FindObjectByName("grenade") : nullptr);
  keyIcon = HandleOf(scene ? scene->FindObjectByName("key") : nullptr);
  slotBar = HandleOf(scene ? scene->FindObjectByName("weapons") : nullptr);
  CreateWeaponSounds();
  // CurrentWeapon may come from outside this controller, so its range is checked before it indexes
  // the table; otherwise currentSlot stays as it was.
  if (CurrentWeapon >= 0 && CurrentWeapon < kWeaponCount) currentSlot = WeaponTable[CurrentWeapon].slot;
  ShowWeapon(CurrentWeapon);
}

void HeroController::OnDamage(const scene::message& m) {
  scene::Scene* scene = TheScene();
  // Damage counts only while the hero lives and the scene shows the player's view; otherwise the
  // message is dropped without a log line.
  if (PlayerHealth() == 0 || !scene || !scene->isPlayerView) return;
  const int kind = m.rparam;
  float amount = std::bit_cast<float>(m.i[7]);
  if (kind == kDamageExplosion) {
    // The katana's special cut explodes around the hero without hurting him.
    if (m.i[8] != 0) return;
    // Explosions hurt the hero at half strength: 150 arrives as 75, before the random spread in
    // TakeDamage.
    amount *= 0.5f;
  }
  // The log line also decides whether the kind is known: a kind without one costs no health.
  const char* line = HeroDamageLine(kind);
  if (!line) {
    LogCp1251("Повреждение от неизвестного источника");
    return;
  }
  LogCp1251(line);
  TakeDamage(TruncatedAmount(amount));
  // The scream effect needs a survivor, so it is tested after the damage has been taken.
  if (kind == kDamageScreamer && PlayerHealth() != 0) {
    screamed = 1;
    screamStart = scene->GetTime();
    SetHeroEffect("_sound");
  }
}

// Scales the amount by twice the random fraction: with r at 0.75 the factor is 1.5 and 20 becomes
// 30. At least 1 is lost, so a tiny, zero or negative amount neither passes unfelt nor heals.
void HeroController::TakeDamage(int amount) {
  const float r = static_cast<float>(core::Random()) * (1.0f / 32767.0f);
  int loss = TruncatedAmount(static_cast<float>(amount) * ((r - 0.5f) * 2.0f + 1.0f));
  if (loss < 1) loss = 1;
  ChangeHealth(-loss);
}

void HeroController::ChangeHealth(int delta) {
  int32_t& health = PlayerHealth();
  const int before = health;
  // The sum is taken in 64 bits so that an extreme delta cannot wrap round before the clamp to
  // 0..kMaxHealth.
  const int64_t sum = int64_t{health} + delta;
  health = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, kMaxHealth));
  if (health != 0 && owner) {
    if (delta < 0) {
      objects::PutMarkAtDirection(BoneWorldPosition(*owner, 1), core::vec3_t(0.0f, 0.0f, -1.0f), kBloodMark, 1000.0f,
                                  -1.0f, -1.0f);
      if (IsVoiceIdle()) {
        // The line follows the health left after the wound: one plea up to 20, another from 21 to
        // 49, and from 50 on a curse for 3 picks out of 40.
        if (health <= 20) {
          PlayHeroVoice("aaaaaa");
        } else if (health < 50) {
          PlayHeroVoice("aa_nas_predali");
        } else {
          static const char* const kCurses[] = {"ah_ty_suka", "tvoju_mat", "vot_dermo"};
          const int pick = core::Random() % 40;
          if (pick < 3) PlayHeroVoice(kCurses[pick]);
        }
      }
    } else if (before < 20 && IsVoiceIdle()) {
      // Judged by the health before the change, so going from 15 to 60 still earns the line. A
      // change of 0 below 20, as at EM_CREATE, does too.
      PlayHeroVoice("pozdno_pit_borzhomi");
    }
  }
  scene::LINK* face = FaceNode();
  if (!face) return;
  // The static cast relies on OnCreate binding only a mesh or an interface mesh as the face node.
  if (render::MATERIAL* material = static_cast<render::ZLod3*>(face)->GetMaterial(0)) {
    material->SetUVShift(FaceShiftForHealth(health));
  }
  // SaveEnabled doubles as the mark that death has not run yet: RunDeath clears it, so a later
  // call at health 0 does not repeat the death.
  if (health == 0 && SaveEnabled() != 0) {
    RunDeath();
  } else if (delta < 0) {
    idleFaceCount = 0;
    // A pain face already showing is not started again by the next wound, though the glow still
    // drops.
    if (faceKind != kFacePain) SetFace(kFacePain);
    SetFloat(core::cvar::e_glow_mul, GetFloat(core::cvar::e_glow_mul, 1.0f) - 0.5f);
  }
}

void HeroController::RunDeath() {
  ++deathCount;
  SaveEnabled() = 0;
  idleFaceCount = 0;
  SetFace(kFaceDead);
  SelectWeapon(60);
  SetFloat(core::cvar::e_glow_mul, 0.0f);
  SetFloat(core::cvar::e_glow_add, 0.0f);
  if (!owner) return;
  // The view drops to the floor.
  (void)owner->SetBonePosition(1, core::vec3_t(0.0f, 0.0f, kDeathEyeHeight));
  objects::PutMarkAtDirection(BoneWorldPosition(*owner, 0), core::vec3_t(0.0f, 0.0f, -1.0f), kDeathMark, 200.0f, -1.0f,
                              -1.0f);
}

// Callers must have checked that faceAnim exists and that kind is within the table. A row with
// first 7 and count 2 requests state 7 or 8.
void HeroController::SetFaceState(int kind) {
  const FaceRow& row = kFaceTable[kind];
  (void)faceAnim->RequestState(row.first + core::Random() % row.count);
}

void HeroController::SetFace(int kind) {
  idleFaceCount = 0;
  if (!faceAnim || kind < 0 || kind >= kFaceKindCount) return;
  // The cry is decided before the check for an unchanged face, so a hero who keeps attacking may
  // shout again without a new expression.
  if (kind == kFaceAttacking && IsVoiceIdle()) {
    const int pick = core::Random() % 20;
    if (CurrentWeapon == kWeaponAk) {
      if (pick == 2) PlayHeroVoice("glotni_svinca");
    } else if (CurrentWeapon == kWeaponMinigun) {
      if (pick == 2) PlayHeroVoice("poluchite_pidorasy");
    } else {
      // Entry 2 is empty, so 9 of the 20 picks speak; the two weapons above speak for 1 pick in
      // 20.
      static const char* const kCries[] = {"idi_k_papochke",
                                           "vseh_nakombikorm",
                                           nullptr,
                                           "prosti_menia_moja_lubov",
                                           "raz_poshli_na_delo",
                                           "zdohni_krysa",
                                           "polegche_ne_v_amerike",
                                           "swobodnaja_kassa",
                                           "tut_chto_kunskameru_raspustili",
                                           "a_poshel_na"};
      if (pick < 10 && kCries[pick]) PlayHeroVoice(kCries[pick]);
    }
  }
  if (faceKind == kind) return;
  // Only lasting faces are remembered. A face that plays once leaves faceKind alone, so the next
  // cycle event knows which lasting face to return to.
  if (kFaceTable[kind].mode != 0) faceKind = kind;
  SetFaceState(kind);
}

void HeroController::OnFaceAnimEvent(int event, int /*state*/) {
  if (!faceAnim || faceKind < 0 || faceKind >= kFaceKindCount) return;
  const FaceRow& lasting = kFaceTable[faceKind];
  if (event == kFaceEventCycle && lasting.mode != 0) {
    if (faceKind != kFaceIdle) {
      // Picks a new state of the lasting face, which varies it and also brings it back after a
      // face that played once.
      SetFaceState(faceKind);
      return;
    }
    ++idleFaceCount;
    // Cycles 1 to 9 request state 1 at counts 3, 6 and 9 and state 0 otherwise. The tenth shows
    // the looking face and starts the count again.
    if (idleFaceCount >= kIdleCyclesBeforeLooking) {
      idleFaceCount = 0;
      SetFaceState(kFaceLooking);
    } else {
      (void)faceAnim->RequestState(idleFaceCount % 3 == 0 ? 1 : 0);
    }
  } else if (event == kFaceEventFreeze && lasting.mode == 2) {
    // The animation stops on its current frame, so a mode 2 face holds its last expression.
    faceAnim->SetLayerSpeed(0, 0.0f);
  }
}

// The hero has one voice: a new line cuts off the one still playing. Callers that must not
// interrupt ask IsVoiceIdle first.
void HeroController::PlayHeroVoice(const char* voiceName) {
  sound::SoundManager* manager = Sound();
  if (!manager || !voiceName) return;
  if (voiceSound != 0) manager->DeleteSource(voiceSound);
  voiceSound = manager->CreateSource(owner, voiceName, sound::SND_GRP_PLAYER, sound::SND_RELATIVE, 0, {}, 1.0f);
}

bool HeroController::IsVoiceIdle() const {
  if (voiceSound == 0) return true;
  sound::SoundManager* manager = Sound();
  // Without a sound manager the voice counts as idle, which does no harm because PlayHeroVoice
  // then returns at once.
  return !manager || !manager->IsSourcePlaying(voiceSound);
}

void HeroController::PlayPickupSound(int kind) {
  sound::SoundManager* manager = Sound();
  if (!manager) return;
  if (pickupSound != 0) manager->DeleteSource(pickupSound);
  // Cleared before the kind is looked at, so an unknown kind, which makes no new source, does not
  // leave the deleted handle behind.
  pickupSound = 0;
  // Kind 3 plays "health", kinds 0, 1, 2 and 4 play "pick_up", and any other kind just silences
  // the previous sound.
  const char* fileName = kind == 3 ? "health" : kind >= 0 && kind < 5 ? "pick_up" : nullptr;
  if (fileName) {
    pickupSound = manager->CreateSource(owner, fileName, sound::SND_GRP_PLAYER, sound::SND_RELATIVE, 0, {}, 1.0f);
  }
}

// The same sequence of calls both writes and reads a save, so the order and width of the transfers
// are the save format. Moving, adding or resizing one makes existing saves read wrongly from that
// point on.
void HeroController::Serialize(scene::SerialStream* stream) {
  if (!stream) return;
  const bool isReading = scene::GetSerialDirection() == scene::SerialDirection::Reading;
  stream->Transfer4(&CurrentWeapon);
  for (WeaponEntry& entry : WeaponTable) {
    stream->Transfer1(&entry.owned);
    stream->Transfer4(&entry.loaded);
    stream->Transfer4(&entry.ammo);
    stream->Transfer4(&entry.secondAmmo);
  }
  for (AmmoEntry& entry : AmmoTable) {
    stream->Transfer4(&entry.count);
    stream->Transfer1(&entry.viaClip);
  }
  stream->TransferData(reinterpret_cast<char*>(SlotWeaponMap), static_cast<int>(sizeof SlotWeaponMap));
  stream->Transfer1(&drugged);
  stream->Transfer4(&drugStart);
  stream->Transfer4(&PlayerHealth());
  stream->Transfer1(&hasKey);
  // The check waits until everything is read because it compares the slots with the weapons' owned
  // flags.
  if (isReading) CheckLoadedArsenal();
}

void HeroController::CheckLoadedArsenal() {
  // The weapon, ammunition and icon tables are indexed by these; a value from a broken
  // save takes what SetUpWeapons would give it.
  if (CurrentWeapon < 0 || CurrentWeapon >= kWeaponCount) {
    WriteLogParams("Hero save: weapon in the hands %d outside 0..%d, the fists taken.", CurrentWeapon,
                   kWeaponCount - 1);
    CurrentWeapon = kWeaponFists;
  }
  for (int id = 0; id < kWeaponEntryCount; ++id) {
    WeaponEntry& entry = WeaponTable[id];
    // Entries from kWeaponCount on have no starting kind to ask for and fall back to 0.
    const int startAmmo = id < kWeaponCount ? StartAmmoKind(id, false) : 0;
    const int startSecond = id < kWeaponCount ? StartAmmoKind(id, true) : 0;
    // -1 is a valid value, meaning no ammunition kind, so only numbers below it or past the table
    // are replaced.
    if (entry.ammo < -1 || entry.ammo >= kAmmoKindCount) {
      WriteLogParams("Hero save: weapon %d ammunition kind %d outside -1..%d, %d taken.", id, entry.ammo,
                     kAmmoKindCount - 1, startAmmo);
      entry.ammo = startAmmo;
    }
    if (entry.secondAmmo < -1 || entry.secondAmmo >= kAmmoKindCount) {
      WriteLogParams("Hero save: weapon %d second ammunition kind %d outside -1..%d, %d taken.", id,
                     entry.secondAmmo, kAmmoKindCount - 1, startSecond);
      entry.secondAmmo = startSecond;
    }
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    // A broken slot 0 falls back to the fists, any other slot to -1, which is empty.
    const int32_t start = slot == 0 ? kWeaponFists : -1;
    if (SlotWeaponMap[slot] < -1 || SlotWeaponMap[slot] >= kWeaponCount) {
      WriteLogParams("Hero save: slot %d holds weapon %d outside -1..%d, %d taken.", slot, SlotWeaponMap[slot],
                     kWeaponCount - 1, start);
      SlotWeaponMap[slot] = start;
    }
  }
  // The next-weapon search goes round the slots until it finds an owned weapon; slot 0
  // must hold one or it never ends.
  if (SlotWeaponMap[0] < 0 || !WeaponTable[SlotWeaponMap[0]].owned) {
    WriteLogParams("Hero save: slot 0 holds no owned weapon (%d), the fists taken.", SlotWeaponMap[0]);
    SlotWeaponMap[0] = kWeaponFists;
    // The fists are also marked as owned, since naming them in the slot alone would not end the
    // search. The range loop has to run before this check, which uses the slot's value as an
    // index.
    WeaponTable[kWeaponFists].owned = 1;
  }
  int32_t& health = PlayerHealth();
  if (health < 0 || health > kMaxHealth) {
    const int32_t clamped = std::clamp<int32_t>(health, 0, kMaxHealth);
    WriteLogParams("Hero save: health %d outside 0..%d, %d taken.", health, kMaxHealth, clamped);
    health = clamped;
  }
  // Game time starts again with each run while drugStart is absolute: a start from the
  // future would keep the drug running as long as the old game had lasted.
  scene::Scene* scene = TheScene();
  const uint32_t now = scene ? scene->GetTime() : 0;
  // A start saved at 90000 and loaded at game time 2000 becomes 2000, while a start at or before
  // the present time is kept.
  if (drugStart > now) {
    WriteLogParams("Hero save: drug effect started at %u, after the game time %u; started now.", drugStart, now);
    drugStart = now;
  }
}

void HeroController::DescribeFields(std::string& line) const {
  core::vec3_t position, eye, body, view;
  const physics::PhysicsWorld* world = physics::PhysicsLinks().world;
  const physics::PlayerBody* player = world ? world->Player() : nullptr;
  // Without an owner the vectors keep their initial values and the line is still written in full.
  if (owner) {
    (void)owner->GetBonePosition(0, position);
    eye = BoneWorldPosition(*owner, 1);
    (void)owner->GetBoneRotation(0, body);
    (void)owner->GetBoneRotation(1, view);
  }
  scene::Scene* scene = TheScene();
  core::AppendFormatC(line,
                      " health=%d pos=%.2f,%.2f,%.2f eye=%.2f,%.2f,%.2f heading=%.2f pitch=%.2f ground=%d ladder=%d "
                      "crouch=%d weapon=%d slot=%d face=%d drugged=%d effect=%s playerView=%d",
                      PlayerHealth(), position.x, position.y, position.z, eye.x, eye.y, eye.z, body.z, view.x,
                      player ? player->isOnGround : 0, player ? player->isOnLadder : 0,
                      player ? player->wasCrouching : 0, CurrentWeapon, currentSlot, faceKind, drugged,
                      core::cvar::r_effect ? core::cvar::r_effect->String() : "", scene && scene->isPlayerView ? 1 : 0);
  // The weapons: the arms' state, the action and switch flags, and per owned weapon
  // "id:clip/reserve" (the reserve of its ammunition kind, 0 without one).
  core::AppendFormatC(line, " arms=%d busy=%d switching=%d pending=%d arsenal=", handsAnim ? handsAnim->ActiveState() : -1,
                      busy, switching, pendingWeapon);
  const char* separator = "";
  // Weapon 0 is left out of the list. A weapon 3 with 8 rounds loaded and 24 of its kind in
  // reserve reads "3:8/24"; weapons that share a kind show the same reserve.
  for (int id = 1; id < kWeaponCount; ++id) {
    const WeaponEntry& entry = WeaponTable[id];
    if (!entry.owned) continue;
    const int reserve = entry.ammo >= 0 && entry.ammo < kAmmoKindCount ? AmmoTable[entry.ammo].count : 0;
    core::AppendFormatC(line, "%s%d:%d/%d", separator, id, entry.loaded, reserve);
    separator = ",";
  }
  // The HUD: the slot bar's fade, and the hint as it holds it (Windows-1251, quotes and
  // all) until it is cleared.
  core::AppendFormatC(line, " fade=%d hint=\"%s\"", slotBarFade, hintText.c_str());
}

}  // namespace game
