// The hero's HUD through the scene's drawHud hook: the texts it draws (a spy hears them),
// the slot planes after "weapons" and the icons it places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Cp1251.h"
#include "game/HeroHud.h"
#include "game/HeroFixture.h"
#include "objects/InterfacePlane.h"

namespace test {
namespace {

using core::vec3_t;

// One text the HUD drew, as the spy heard it. The text is held as a std::string, a copy of the
// const char* handed to the spy, so it can still be read once the frame is over.
struct HudText {
  float x, y, size;
  std::string text;  // Windows-1251
  float wrap;
};

// A test makes its icons and slot bar first, then the hero, then runs frames. Texts are read back
// through texts and TextAt, planes through Plane, icon places through ExpectAt.
class HeroHudTest : public HeroTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because Scene() is used below; the HUD hook is then in place
    // before MakeHero runs its first frame.
    HeroTest::SetUp();
    game::FillHudHook(hooks);
    Scene().SetHooks(hooks);
  }

  // The HUD objects, made before the hero so its EM_CREATE finds them.
  scene::GAME_OBJECT* MakeIcon(const char* name) {
    scene::GAME_OBJECT* icon = MakeObject(name, 1, vec3_t(1, 2, 3));
    Scene().Add(icon, scene::kListInterface);
    return icon;
  }
  // "weapons" and the nodes of its chain: six planes, or the kinds given (a plane
  // where the entry is true, a bare node where it is false).
  void MakeSlotBar(const std::vector<bool>& isPlane = std::vector<bool>(6, true)) {
    scene::GAME_OBJECT* bar = MakeIcon("weapons");
    // Entry i is the node of slot i, so the order of attaching must stay the order of slots.
    slotNodes.clear();
    for (const bool plane : isPlane) {
      scene::LINK* node = plane ? static_cast<scene::LINK*>(new objects::IFPlane) : new scene::LINK;
      bar->Attach(node);
      slotNodes.push_back(node);
    }
  }
  // The cast is unchecked: ask just for slots that MakeSlotBar made as planes. The reference is to
  // the live record, so a test can also write through it.
  objects::IFPlaneRecord& Plane(int slot) { return static_cast<objects::IFPlane*>(slotNodes[slot])->Fields(); }

  game::HeroController* MakeHudHero() {
    // MakeHero already runs one 10 ms frame before the spy is set, so the texts of that frame are
    // not recorded.
    game::HeroController* controller = MakeHero();
    controller->hudTextSpy = [this](float x, float y, float size, const char* text, float wrap) {
      texts.push_back({x, y, size, text, wrap});
    };
    return controller;
  }
  // One frame of ms, with the texts it drew.
  const std::vector<HudText>& HudFrame(uint32_t ms = 10) {
    // Cleared before each frame, so TextAt answers for the latest frame alone. The returned
    // reference is to this same vector and changes with the next call.
    texts.clear();
    Frame(ms);
    return texts;
  }
  // The text drawn at (x, y), "(none)" when nothing was.
  std::string TextAt(float x, float y) const {
    // Exact float comparison works here because the coordinates asked for are small whole numbers;
    // the first match wins.
    for (const HudText& text : texts) {
      if (text.x == x && text.y == y) return text.text;
    }
    return "(none)";
  }
  static vec3_t Position(scene::GAME_OBJECT* object) {
    vec3_t position;
    (void)object->GetBonePosition(0, position);
    return position;
  }
  // The weapon in the hands, owned, with its clip and its kind's reserve.
  static void Arm(int weaponId, int loaded, int reserve) {
    game::WeaponEntry& entry = game::WeaponTable[weaponId];
    entry.owned = 1;
    entry.loaded = loaded;
    // A negative ammo index means the weapon has no ammunition kind; reserve is then ignored and
    // AmmoTable is not indexed.
    if (entry.ammo >= 0) game::AmmoTable[entry.ammo].count = reserve;
    game::CurrentWeapon = weaponId;
  }

  std::vector<HudText> texts;
  std::vector<scene::LINK*> slotNodes;
};

// Compares exactly and without stopping the test, so a misplaced icon reports each wrong
// coordinate along with its name.
void ExpectAt(scene::GAME_OBJECT* object, vec3_t expected, const char* what) {
  vec3_t position;
  (void)object->GetBonePosition(0, position);
  EXPECT_EQ(position.x, expected.x) << what;
  EXPECT_EQ(position.y, expected.y) << what;
  EXPECT_EQ(position.z, expected.z) << what;
}

TEST_F(HeroHudTest, AmmunitionTextFollowsTheWeaponsKind) {
  struct Row {
    int weapon, loaded, reserve;
    const char* text;
    const char* reason;
  } const rows[] = {
      {game::kWeaponMakarov, 5, 40, "5/40", "loaded through clips: clip and reserve"},
      {game::kWeaponAk, 0, 0, "0/0", "an empty clip still shows both"},
      {game::kWeaponIgla, 0, 3, "3", "the igla takes each rocket from the reserve: the count alone"},
      {game::kWeaponKnife, 0, 0, "\x97", "no ammunition: the em dash, one Windows-1251 byte"},
      {game::kWeaponFists, 0, 0, "\x97", "the fists use none either"},
  };
  game::HeroController* controller = MakeHudHero();
  // Ammunition text is drawn when the fade was 0 as the frame began. This frame brings it down to
  // 0, so the first row below already has its text.
  HudFrame();  // the bar fades out from 1
  for (const Row& row : rows) {
    Arm(row.weapon, row.loaded, row.reserve);
    HudFrame();
    EXPECT_EQ(TextAt(961, 23), row.text) << row.reason;
    EXPECT_EQ(TextAt(961, 86), "(none)") << row.reason;
  }
  EXPECT_EQ(controller->slotBarFade, 0);
  EXPECT_EQ(TextAt(60, 14), "100 %") << "the health";
  // These are the texts of the last row's frame. The health, at y 14, is the larger one at size
  // 18; a wrap of -1 is what these texts pass, against 600 for the hint.
  for (const HudText& text : texts) {
    EXPECT_EQ(text.size, text.y == 14 ? 18 : 16) << text.text;
    EXPECT_EQ(text.wrap, -1) << text.text;
  }
}

TEST_F(HeroHudTest, GrozaDrawsGrenadesAboveItsBullets) {
  scene::GAME_OBJECT* ammo = MakeIcon("ammo");
  scene::GAME_OBJECT* grenade = MakeIcon("grenade");
  MakeHudHero();
  HudFrame();
  Arm(game::kWeaponGroza, 20, 60);
  // Arm fills the reserve of the first ammunition kind only, so the grenades are counted in by
  // hand through secondAmmo.
  game::AmmoTable[game::WeaponTable[game::kWeaponGroza].secondAmmo].count = 4;
  HudFrame();
  EXPECT_EQ(TextAt(961, 23), "4") << "the grenades take the upper line";
  EXPECT_EQ(TextAt(961, 86), "20/60") << "the bullets move down";
  ExpectAt(grenade, vec3_t(870, 704, 0), "grenade icon");
  ExpectAt(ammo, vec3_t(870, 640, 0), "ammo icon above it");

  // The same two icons are reused: ammo returns from y 640 to 704, the place the grenade icon held
  // until now.
  Arm(game::kWeaponMakarov, 8, 0);
  HudFrame();
  EXPECT_EQ(TextAt(961, 23), "8/0");
  ExpectAt(grenade, game::kHudIconHidden, "no second ammunition: grenade icon away");
  ExpectAt(ammo, vec3_t(870, 704, 0), "ammo icon back down");
}

TEST_F(HeroHudTest, HintShowsForOneSecondAfterItWasSet) {
  struct Row {
    uint32_t sinceSetMs;
    bool isShownNext;
    const char* reason;
  } const rows[] = {
      {0, true, "just set"},
      {1000, true, "a second on the dot is not past it"},
      {1001, false, "past the second: drawn once more, then cleared"},
  };
  game::HeroController* controller = MakeHudHero();
  // 30 frames of 40 ms give 1200 ms. Without them the unsigned subtraction for the 1001 ms row
  // would wrap below zero.
  for (int frame = 0; frame < 30; ++frame) HudFrame(40);  // game time for hints set 1001 ms ago
  ASSERT_GT(Scene().GetTime(), 1001u);
  for (const Row& row : rows) {
    controller->hintText = core::Utf8ToCp1251("Нужен ключик!");
    // With the clock at T the next frame draws at T + 10, so the hint's age is then exactly
    // sinceSetMs: 1000 is kept, 1001 is cleared after drawing.
    controller->hintTime = Scene().GetTime() + 10 - row.sinceSetMs;  // as of the next frame
    HudFrame(10);
    // Fatal on failure, since texts.back() below needs a text to be there. It also relies on the
    // hint being the last text drawn.
    ASSERT_EQ(TextAt(500, 50), core::Utf8ToCp1251("Нужен ключик!")) << row.reason;
    EXPECT_EQ(texts.back().size, 24);
    EXPECT_EQ(texts.back().wrap, 600);
    // A frame of 0 ms leaves the hint's age as it was, so what is missing now was cleared by the
    // frame before and did not expire in this one.
    HudFrame(0);
    EXPECT_EQ(TextAt(500, 50) != "(none)", row.isShownNext) << row.reason;
    EXPECT_EQ(controller->hintText.empty(), !row.isShownNext) << row.reason;
  }
}

TEST_F(HeroHudTest, SlotBarFadesByAThirdOfTheFrame) {
  // The step is min(ms, 50) / 3 in whole numbers, at least 1: 51 ms gives 50 / 3 = 16, 2 ms gives
  // 0 raised to 1. The sum is then held within 0 to 255, so 250 + 10 ends at 255.
  struct Row {
    int switching, fadeBefore;
    uint32_t frameMs;
    int fadeAfter;
    const char* reason;
  } const rows[] = {
      {255, 0, 30, 10, "a switch fades in by frame ms / 3"},
      {255, 0, 32, 10, "the third rounds down"},
      {255, 0, 51, 16, "a slow frame counts 50"},
      {255, 0, 2, 1, "at least 1"},
      {255, 250, 30, 255, "held at 255"},
      {0, 100, 30, 90, "after the switch it fades out"},
      {0, 5, 30, 0, "held at 0"},
      {0, 1, 0, 0, "a paused frame still steps by 1"},
  };
  game::HeroController* controller = MakeHudHero();
  for (const Row& row : rows) {
    // Both fields are set anew for each row, so no row depends on the fade the one before left
    // behind.
    controller->switching = row.switching;
    controller->slotBarFade = row.fadeBefore;
    HudFrame(row.frameMs);
    EXPECT_EQ(controller->slotBarFade, row.fadeAfter) << row.reason;
  }
}

TEST_F(HeroHudTest, ShownSlotBarHidesTheAmmunition) {
  scene::GAME_OBJECT* ammo = MakeIcon("ammo");
  scene::GAME_OBJECT* grenade = MakeIcon("grenade");
  game::HeroController* controller = MakeHudHero();
  Arm(game::kWeaponGroza, 20, 60);
  HudFrame();
  // The fade runs 0, 10, 20 over the next two frames, then 10, 0 over the two after the switch
  // ends. Texts look at the value before the step, icons at the value after it, which is why the
  // text returns one frame later than the icons.
  controller->switching = 255;
  HudFrame(30);
  EXPECT_EQ(TextAt(961, 86), "20/60") << "the text goes with the fade the frame began with";
  HudFrame(30);
  EXPECT_EQ(TextAt(961, 23), "(none)") << "the bar shows: no ammunition text";
  EXPECT_EQ(TextAt(961, 86), "(none)");
  ExpectAt(ammo, game::kHudIconHidden, "ammo icon");
  ExpectAt(grenade, game::kHudIconHidden, "grenade icon");
  controller->switching = 0;
  HudFrame(30);
  HudFrame(30);  // 10 down to 0: the icons come back at once, the text the frame after
  ExpectAt(ammo, vec3_t(870, 640, 0), "ammo icon");
  HudFrame(30);
  EXPECT_EQ(TextAt(961, 86), "20/60");
}

TEST_F(HeroHudTest, SlotPlanesShowTheSlotsIcons) {
  MakeSlotBar();
  scene::GAME_OBJECT* key = MakeIcon("key");
  game::HeroController* controller = MakeHudHero();
  // Index is the slot, value the weapon in it, -1 an empty slot.
  const int slots[game::kSlotCount] = {game::kWeaponFists, game::kWeaponKnife, -1, game::kWeaponMakarov, -1,
                                       game::kWeaponMinigun};
  std::copy(std::begin(slots), std::end(slots), game::SlotWeaponMap);
  controller->switching = 255;
  controller->slotBarFade = 0;
  controller->currentSlot = 3;
  // 45 / 3 = 15, and a filled slot's plane gets 15 / 255 as its transparency.
  HudFrame(45);  // fade 15
  struct Row {
    int slot;
    float u, v, transparency;
    const char* reason;
  } const rows[] = {
      {0, 0.166015625f, 0.724609375f, 15.0f / 255.0f, "fists"},
      {1, 0.166015625f, 0.6328125f, 15.0f / 255.0f, "knife"},
      {2, -1.0f, -1.0f, 0.0f, "empty slot: hidden, its picture left alone"},
      {3, 0.5f, 0.724609375f, 15.0f / 255.0f, "makarov in the hands: highlighted 0.5 further"},
      {5, 0.6640625f, 0.541015625f, 15.0f / 255.0f, "minigun, not selected"},
  };
  for (const Row& row : rows) {
    EXPECT_FLOAT_EQ(Plane(row.slot).transparency, row.transparency) << row.reason;
    // A negative u marks a row whose picture is not checked.
    if (row.u >= 0) {
      EXPECT_FLOAT_EQ(Plane(row.slot).uvorigin.x, row.u) << row.reason;
      EXPECT_FLOAT_EQ(Plane(row.slot).uvorigin.y, row.v) << row.reason;
    }
  }
  ExpectAt(key, game::kHudIconHidden, "no key");

  // Only currentSlot changes, not CurrentWeapon: the highlight follows the selected slot.
  controller->currentSlot = 5;
  game::hasKey = 1;
  HudFrame(3);
  // The usual 0.5 would carry u to about 1.16, beyond the picture's 0 to 1 range; the shorter
  // shift ends at about 0.83.
  EXPECT_FLOAT_EQ(Plane(5).uvorigin.x, 0.6640625f + 0.16699219f) << "the minigun's highlight lies closer";
  EXPECT_FLOAT_EQ(Plane(3).uvorigin.x, 0.0f) << "the makarov no longer highlighted";
  ExpectAt(key, vec3_t(105, 704, 0), "the key");
}

TEST_F(HeroHudTest, NodeAfterWeaponsThatIsNoPlaneIsSkipped) {
  MakeSlotBar({true, false, true, true, true, true});
  game::HeroController* controller = MakeHudHero();
  // Slot 1 is filled on purpose, so that the HUD has an icon for the very node that cannot take
  // one.
  game::SlotWeaponMap[1] = game::kWeaponKnife;
  game::SlotWeaponMap[2] = game::kWeaponAxe;
  controller->switching = 255;
  HudFrame(30);
  EXPECT_EQ(slotNodes[1]->GetType(), scene::kLinkTypeBare) << "the bare node is still there, unwritten";
  EXPECT_GT(Plane(2).transparency, 0.0f) << "the slots after it still follow their planes";
  EXPECT_FLOAT_EQ(Plane(2).uvorigin.x, game::HudIconTable[game::kWeaponAxe].x);
}

TEST_F(HeroHudTest, SlotBarOfFewerThanSixNodesIsLeftAlone) {
  MakeSlotBar({true, true, true, true, true});
  game::HeroController* controller = MakeHudHero();
  // A marker value: had the bar been written, this would become 10 / 255 for a filled slot or 0
  // for an empty one.
  Plane(0).transparency = 0.75f;
  controller->switching = 255;
  HudFrame(30);
  EXPECT_EQ(Plane(0).transparency, 0.75f);
}

TEST_F(HeroHudTest, OutOfViewOnlyTheHintIsDrawnButIconsArePlaced) {
  scene::GAME_OBJECT* ammo = MakeIcon("ammo");
  scene::GAME_OBJECT* key = MakeIcon("key");
  game::HeroController* controller = MakeHudHero();
  // Lets the fade reach 0 first; with the bar still showing, the ammo icon would be hidden.
  HudFrame();
  game::hasKey = 1;
  controller->hintText = "hint";
  controller->hintTime = Scene().GetTime();
  Scene().isPlayerView = false;
  texts.clear();
  // Called directly, so no frame runs between clearing isPlayerView and drawing. The texts are
  // cleared by hand above for the same reason.
  controller->DrawHud();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "hint");
  ExpectAt(ammo, vec3_t(870, 704, 0), "ammo icon");
  ExpectAt(key, vec3_t(105, 704, 0), "key icon");
}

// The interface layer updates only the objects it draws: a face out of sight still
// animates, because the HUD walks it at the game time.
TEST_F(HeroHudTest, FaceIsUpdatedAtTheGameTime) {
  // Built here and not with MakeFace, which puts the face in the dynamic list; this case needs it
  // in the interface list, and before the hero so that EM_CREATE finds it.
  auto* face = new scene::GAME_OBJECT;
  face->SetName("morda");
  (void)face->MakeBones(1);
  (void)face->SetBonePosition(0, game::kHudIconHidden);
  auto* mesh = new render::ZLod3;
  face->Attach(mesh);
  Scene().Add(face, scene::kListInterface);
  MakeHudHero();
  HudFrame(20);
  EXPECT_EQ(face->lastUpdateMs, Scene().GetTime());
  // The mesh is checked as well as the face, since the update has to reach the child node too.
  EXPECT_EQ(mesh->lastUpdateMs, Scene().GetTime());
}

TEST_F(HeroHudTest, DumpstateCarriesTheFadeAndTheHint) {
  game::HeroController* controller = MakeHudHero();
  // No frame runs after this, so the fade is still 42 when the fields are written out.
  controller->slotBarFade = 42;
  controller->hintText = core::Utf8ToCp1251("Нужен ключик!");
  std::string line;
  controller->DescribeFields(line);
  EXPECT_NE(line.find(" fade=42 hint=\"" + core::Utf8ToCp1251("Нужен ключик!") + "\""), std::string::npos) << line;
}

}  // namespace
}  // namespace test
