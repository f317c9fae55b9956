// The first-person player: the controller of the object whose scriptname begins with
// "_player" (named "hero", class 1, so the monsters and items find it). Its object is
// the scene's camera object while it lives: bone 0 the body (position, heading about
// z), bone 1 the eye (pitch about x, a small roll about y).
//
// It owns the hero's health, face, voice lines and screen effects, dispatches every
// message the hero gets, and saves the arsenal (game/Arsenal.h) with the level in 398
// bytes. HeroUpdate.cpp holds the per-frame step (movement, view, noise, use);
// HeroWeapons.cpp the weapon input, switching and view models; HeroWeaponEvents.cpp the
// weapon actions on the arms' animation events; HeroPickups.cpp the pickups and their
// lines; HeroHud.cpp the head-up display, which reads hintText and hintTime.
//
// Reaches the scene, the sound manager and the marks through the object context
// (objects/ObjectContext.h), the physics world through the physics link context, the
// post-process effect through the console variables r_effect, e_glow_mul, e_glow_add,
// e_effect_used, e_effect_param_0 and e_effect_param_1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/HeroLinks.h"
#include "game/ProximityController.h"

namespace scene {
struct message;
class SerialStream;
}  // namespace scene

namespace game {

constexpr int kHeroSaveSize = 398;
constexpr int kHintTextSize = 128;  // the hint's buffer, with the terminator

// Face kinds, indexes of the face table.
enum FaceKind : int32_t {
  kFaceIdle = 0,
  kFaceLooking = 1,
  kFaceAttacking = 2,
  kFacePickup = 3,
  kFacePain = 4,
  kFaceDead = 5,
};
constexpr int kFaceKindCount = 6;

// r_effect, the post-process effect of the player's view.
void SetHeroEffect(const char* effectName);
// The play time of the n_ingame clock: real milliseconds of the hero's updates since
// the hero was last created (the scene's playTimeMs hook).
uint32_t HeroPlayTimeMs();
void AddHeroPlayTime(uint32_t realMs);

// The texture shift of the face for a health: four bands of a 2 x 2 atlas.
core::vec3_t FaceShiftForHealth(int health);

class HeroController : public ProximityController {
 public:
  static constexpr ControllerType kType = ControllerType::Hero;

  HeroController();
  // Releases the weapon sounds (a shared handle once) and the footstep, puts r_effect
  // back to "_glow" and switches quick save and the menu keys off.
  ~HeroController() override;
  HeroController(const HeroController&) = delete;
  HeroController& operator=(const HeroController&) = delete;

  void OnEvent(scene::message* m) override;
  // A fresh hero; nothing is copied.
  ObjectController* Clone() const override { return new HeroController; }
  // The arsenal, drugged and drugStart, health and the key: 398 bytes little-endian.
  // Read values outside their tables are refused field by field with a log line.
  void Serialize(scene::SerialStream* stream) override;
  void DescribeFields(std::string& line) const override;

  void ChangeHealth(int delta);
  void TakeDamage(int amount);
  void SetFace(int kind);
  void OnFaceAnimEvent(int event, int state);
  void PlayHeroVoice(const char* voiceName);
  bool IsVoiceIdle() const;
  void PlayPickupSound(int kind);

  // The per-frame step (HeroUpdate.cpp).
  void HeroUpdate();
  void MakeNoise();

  // The weapons (HeroWeapons.cpp). Input once per update after HeroUpdate while alive.
  void HandleWeaponInput();
  // The slot's weapon when it is owned; else nothing.
  void SelectSlot(int slot);
  // Starts a switch: the weapon in the hands is put away and the new one shown by the
  // arms' events; 60 puts everything away at once (death).
  void SelectWeapon(int weaponId);
  // Replaces the view models and draws the weapon at once.
  void ShowWeapon(int weaponId);
  // The hands emptied at once; the first usable weapon of the slots 2, 1, 3, 4, 5, 0
  // waits for the next event 2 in state 0.
  void FallBackToUsableWeapon();
  // An arm state with its view-model states, sounds and busy (a row of a table).
  void SetHandsState(int state);
  // The weapon actions on an event of the arms (HeroWeaponEvents.cpp).
  void OnWeaponAnimEvent(int event, int state);
  // The hit ray from the eye, with its EM_DAMAGE to what it meets inside range.
  void HeroAttack(float range, float spread, core::vec3_t originOffset = {}, core::vec3_t directionOffset = {});
  // Something is closer than range straight ahead of the eye.
  bool CanHit(float range) const;

  // The pickups (HeroPickups.cpp): an item offered with EM_COLLISION, by its class code;
  // item is the pickup's node handle (0: none, as scripts may send), amount the
  // ammunition it carries (-1 one clip). AddAmmo and the two Take calls return whether
  // the item was taken; a refused one stays where it lies.
  void OnPickup(int itemClass, int item, int amount);
  bool AddAmmo(int ammoKind, scene::GAME_OBJECT* pickup);
  bool TakeSlotWeapon(int weaponId, int slot, scene::GAME_OBJECT* pickup);
  bool TakeAmmoWeapon(int weaponId, int amount, scene::GAME_OBJECT* pickup);
  // A white notify line of the Windows-1251 text (when there is a format), the pickup
  // face and a flash of the view.
  void Say(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The hint under the top of the screen, cut to kHintTextSize - 1 bytes, stamped now.
  void SetHintText(const char* text);

  // The head-up display (HeroHud.cpp): once a frame in the 2D pass, through the scene's
  // drawHud hook. Steps the slot bar's fade by the frame's milliseconds.
  void DrawHud();

  // What the weapon actions share: a request of the arms (true when taken, or without
  // arms), a view model's state (nothing for a model that is not there), the models.
  bool RequestHands(int state);
  void SetModelState(int index, int state);
  scene::GAME_OBJECT* ViewModel(int index) const;
  HeroAnim* ViewModelAnim(int index) const;
  void ForgetViewModel(int index);
  void DeleteViewModels();
  // A weapon sound of WeaponTable played (fromStart: restarted) or stopped.
  void PlayWeaponSound(int weaponId, int sound, bool fromStart);
  void StopWeaponSound(int weaponId, int sound);

  // Where a view model's FreeWalk comes from (FreeWalkLinkOf); tests put stubs there.
  std::function<std::unique_ptr<HeroAnim>(const scene::LINK* model, int index)> viewModelAnimOf;
  // Hears every weapon sound played, restarted or stopped: "play H", "restart H",
  // "stop H" by handle; tests listen.
  std::function<void(const std::string&)> weaponSoundSpy;
  // Hears every HUD text drawn: centre, size, Windows-1251 text and wrap width (-1
  // none); tests listen.
  std::function<void(float x, float y, float size, const char* text, float wrap)> hudTextSpy;

  // The links EM_CREATE binds; tests put stubs in their place.
  void BindHands(std::unique_ptr<HeroAnim> link) { handsAnim = std::move(link); }
  void BindFace(std::unique_ptr<HeroAnim> link, scene::LINK* meshNode);
  HeroAnim* Hands() const { return handsAnim.get(); }
  HeroAnim* Face() const { return faceAnim.get(); }
  // The face mesh while it is there.
  scene::LINK* FaceNode() const;

  int32_t burstShots = 0;
  uint32_t muzzleFlash = 0;  // node handle, 0 none
  uint32_t lockTarget = 0;   // node handle of the wand's victim, 0 none
  int32_t castEvents = 0;
  int32_t pickupSound = 0;
  int32_t pendingWeapon = -1;
  uint32_t viewModels[16] = {};  // node handles
  float noiseRadius = 2000.0f;
  float bobPhase = 0.0f;
  float prevBobPhase = 0.0f;
  float bobAmount = 0.0f;
  float crouchBlend = 0.0f;
  uint8_t busy = 0;
  uint8_t wasOnGround = 0;
  int32_t landingTimer = -1;
  int32_t footstepSound = 0;
  int32_t voiceSound = 0;
  int32_t currentSlot = 0;
  int32_t slotBarFade = 1;
  int32_t switching = 0;
  uint8_t drugged = 0;
  uint32_t drugStart = 0;
  uint8_t screamed = 0;
  uint32_t screamStart = 0;
  int32_t faceKind = kFaceIdle;
  int32_t idleFaceCount = 0;
  uint32_t grenadeIcon = 0, ammoIcon = 0, keyIcon = 0;  // node handles
  int32_t idleVoiceCountdown = 20000;
  uint8_t onLadder = 0;
  int32_t weaponBeforeLadder = 0;
  uint8_t attackNeedsPress = 0;     // the first attack after a pause needs a new press
  uint32_t weaponInputHoldoff = 0;  // game time of the last pause or camera change
  uint32_t sawParticles = 0;        // node handle of the saw's "saw_particles", 0 none
  // The hint the HUD shows for a second after hintTime (game ms): a locked door's line,
  // a refused weapon swap. Windows-1251, at most kHintTextSize - 1 bytes.
  std::string hintText;
  uint32_t hintTime = 0;
  uint32_t slotBar = 0;  // node handle of the HUD object "weapons", 0 none
  // Runs of the death presentation, and noises made (MakeNoise): what the tests count.
  int deathCount = 0;
  int noiseCount = 0;

 private:
  void OnCreate();
  void CheckLoadedArsenal();
  void OnDamage(const scene::message& m);
  void RecoverScreen();
  void CreateWeaponSounds();
  void ReleaseWeaponSounds();
  void RunDeath();
  void SetFaceState(int kind);
  void TimeScreenEffects(uint32_t nowMs);
  void UseAhead();
  void SetHandsAtRest(bool isWalking);
  void TakeDrug();
  // The old weapon of a swap as its item, where the pickup lay (or the hero stands).
  void DropWeapon(int weaponId, const scene::GAME_OBJECT* pickup);
  void TurnView(float mouseX, float mouseY);
  void StartAttack();
  void StartAltAttack();
  void StartReload();
  // The wand's ray for a spell of arm state state: true when it found a victim and
  // asked for the spell.
  bool CastWand(int state);
  void DrawHudText(float x, float y, float size, const char* text, float wrap);
  void DrawSlotBar();

  std::unique_ptr<HeroAnim> handsAnim;
  std::unique_ptr<HeroAnim> faceAnim;
  std::unique_ptr<HeroAnim> viewModelAnims[16];  // FreeWalk of viewModels[i], null none
  uint32_t faceNode = 0;  // node handle of the face mesh under "morda", 0 none
};

}  // namespace game
