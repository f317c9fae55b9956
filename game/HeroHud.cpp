// The hero's HUD, drawn once a frame through the scene's drawHud hook. Texts are
// Windows-1251 bytes (the fonts draw by byte), centred on their point; the icons and the
// slot bar are the level's interface objects, which the interface layer draws from where
// this leaves them, so what is placed here shows from the next frame on.
#include "game/HeroHud.h"

#include <algorithm>

#include "core/CLocale.h"
#include "core/Console.h"
#include "game/HeroController.h"
#include "game/HeroLocal.h"
#include "objects/InterfacePlane.h"
#include "scene/NodeServices.h"

namespace game {

namespace {

constexpr int kCentred = 2;
constexpr float kNoWrap = -1.0f;
constexpr uint32_t kHintShowMs = 1000;
constexpr int kFadeMax = 255;
// A weapon that uses no ammunition shows the em dash, one byte of Windows-1251.
constexpr char kEmDash[] = "\x97";

constexpr core::vec3_t kAmmoIconAt{870.0f, 704.0f, 0.0f};
constexpr core::vec3_t kAmmoIconAboveGrenades{870.0f, 640.0f, 0.0f};
constexpr core::vec3_t kGrenadeIconAt{870.0f, 704.0f, 0.0f};
constexpr core::vec3_t kKeyIconAt{105.0f, 704.0f, 0.0f};

// The HUD object of handle at position, when it is still there.
void PlaceIcon(uint32_t handle, const core::vec3_t& position) {
  if (scene::GAME_OBJECT* icon = handle != 0 ? scene::Services().GameObjectFromHandle(handle) : nullptr) {
    (void)icon->SetBonePosition(0, position);
  }
}

bool IsWeaponId(int weaponId) { return weaponId >= 0 && weaponId < kWeaponCount; }

// The ammunition line of the weapon in the hands into text: the dash without
// ammunition, clip and reserve for kinds loaded through clips, else the reserve.
void FormatAmmo(char (&text)[32], int weaponId) {
  const int kind = IsWeaponId(weaponId) ? WeaponTable[weaponId].ammo : -1;
  if (kind < 0 || kind >= kAmmoKindCount) {
    core::FormatC(text, sizeof text, "%s", kEmDash);
  } else if (AmmoTable[kind].viaClip) {
    core::FormatC(text, sizeof text, "%d/%d", WeaponTable[weaponId].loaded, AmmoTable[kind].count);
  } else {
    core::FormatC(text, sizeof text, "%d", AmmoTable[kind].count);
  }
}

// The reserve of the weapon's second ammunition (the groza's grenades); false without.
bool SecondAmmo(int weaponId, int& count) {
  const int kind = IsWeaponId(weaponId) ? WeaponTable[weaponId].secondAmmo : -1;
  if (kind < 0 || kind >= kAmmoKindCount) return false;
  count = AmmoTable[kind].count;
  return true;
}

}  // namespace

void FillHudHook(scene::SceneHooks& hooks) {
  hooks.drawHud = [](scene::GAME_OBJECT& player) {
    if (HeroController* hero = ControllerCast<HeroController>(player.GetController())) hero->DrawHud();
  };
}

void HeroController::DrawHudText(float x, float y, float size, const char* text, float wrap) {
  if (hudTextSpy) hudTextSpy(x, y, size, text, wrap);
  core::Console* console = core::Console::Current();
  core::QuadDraw* draw = objects::Objects().draw;
  if (console && draw) (void)console->DrawText(*draw, x, y, size, text, kCentred, wrap, -1);
}

void HeroController::DrawHud() {
  scene::Scene* scene = hero::TheScene();
  if (!scene) return;
  const uint32_t now = scene->GetTime();
  const bool isInView = scene->isPlayerView;

  // The face is an interface object; its walk runs here so it animates with the game.
  if (scene::LINK* face = FaceNode(); face && face->parent) scene::LINK::UpdateTree(face->parent, now);

  char text[32];
  if (isInView) {
    core::FormatC(text, sizeof text, "%d %%", PlayerHealth());
    DrawHudText(60.0f, 14.0f, 18.0f, text, kNoWrap);
  }

  int grenades = 0;
  const bool hasSecondAmmo = SecondAmmo(CurrentWeapon, grenades);
  if (slotBarFade == 0) {
    FormatAmmo(text, CurrentWeapon);
    float ammoY = 23.0f;
    if (!hasSecondAmmo) {
      PlaceIcon(grenadeIcon, kHudIconHidden);
    } else {
      ammoY = 86.0f;
      PlaceIcon(grenadeIcon, kGrenadeIconAt);
      if (isInView) {
        char grenadeText[16];
        core::FormatC(grenadeText, sizeof grenadeText, "%d", grenades);
        DrawHudText(961.0f, 23.0f, 16.0f, grenadeText, kNoWrap);
      }
    }
    if (isInView) DrawHudText(961.0f, ammoY, 16.0f, text, kNoWrap);
  }

  if (!hintText.empty()) {
    DrawHudText(500.0f, 50.0f, 24.0f, hintText.c_str(), 600.0f);
    if (now > hintTime + kHintShowMs) hintText.clear();
  }

  const int step = std::max(1, static_cast<int>(scene->FrameTime() / 3));
  slotBarFade = std::clamp(switching ? slotBarFade + step : slotBarFade - step, 0, kFadeMax);

  DrawSlotBar();

  if (slotBarFade > 0) {
    PlaceIcon(ammoIcon, kHudIconHidden);
    PlaceIcon(grenadeIcon, kHudIconHidden);
  } else {
    PlaceIcon(ammoIcon, hasSecondAmmo ? kAmmoIconAboveGrenades : kAmmoIconAt);
  }
  PlaceIcon(keyIcon, hasKey ? kKeyIconAt : kHudIconHidden);
}

// The six nodes after "weapons" are the slots' planes in slot order. A level may put
// another kind of node there: it is skipped rather than written as a plane.
void HeroController::DrawSlotBar() {
  scene::LINK* node = slotBar != 0 ? scene::Services().GameObjectFromHandle(slotBar) : nullptr;
  scene::LINK* slotNodes[kSlotCount];
  for (scene::LINK*& slotNode : slotNodes) {
    node = node ? node->GetChild() : nullptr;
    if (!node) return;
    slotNode = node;
  }
  const float opacity = static_cast<float>(slotBarFade) / static_cast<float>(kFadeMax);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (slotNodes[slot]->GetType() != objects::kLinkTypeInterfacePlane) continue;
    objects::IFPlaneRecord& plane = static_cast<objects::IFPlane*>(slotNodes[slot])->Fields();
    const int weaponId = SlotWeaponMap[slot];
    if (!IsWeaponId(weaponId)) {
      plane.transparency = 0.0f;
      continue;
    }
    plane.transparency = opacity;
    plane.uvorigin = HudIconTable[weaponId];
    if (slot == currentSlot) plane.uvorigin.x += HighlightShift(weaponId);
  }
}

}  // namespace game
