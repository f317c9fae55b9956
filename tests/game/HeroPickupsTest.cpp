// The hero's pickups: what each item class gives, the ammunition caps, the weapons that
// share a slot (the hint without USE, the old weapon dropped with its ammunition, also
// when a script offers no item object), and the lines said, on stub arms.
#include <gtest/gtest.h>

#include <cstring>

#include "HeroFixture.h"
#include "core/Console.h"
#include "core/Cp1251.h"
#include "game/ControllerFactory.h"
#include "game/PickableWeapon.h"

namespace {

using core::vec3_t;
using game::AmmoTable;
using game::WeaponTable;
using test::StubAnim;

// Names of the templates that SetUp puts in the pool. A swap clones the one for the weapon given
// up, so the tests find the dropped weapon by these names.
constexpr const char* kItemNames[] = {"item_knife",           "item_axe",        "item_katana", "item_makarov", "item_ak",
                                      "item_thunderstorm",    "item_horn",       "item_circular_saw",
                                      "item_molotov_coctail", "item_grenade_f1"};

// Fixture for the pickup tests. Hold puts the weapon tables and the hands in a known state, Item
// makes something to pick up, Offer hands it to the hero, and Said and Newest read back the line
// and the dropped weapon.
class HeroPickupsTest : public test::HeroTest {
 protected:
  void SetUp() override {
    HeroTest::SetUp();
    // Each template gets one bone, because the tests read a dropped weapon's place and turn from
    // bone 0.
    for (const char* name : kItemNames) {
      auto* item = new scene::GAME_OBJECT;
      item->SetName(name);
      (void)item->MakeBones(1);
      // Clones of the template carry this controller. ItemController reads the dropped amount and
      // cooldown from it.
      item->CreateController("_picableweapon", nullptr);
      Scene().Add(item, scene::kListPool);
    }
    MakeHero(vec3_t(100, 200, 0));
    BindStubs();
  }

  // The weapon in the hands, owned in its slot, clip and reserve as given.
  void Hold(int weapon, int loaded = 0, int reserve = 0) {
    // The tables are written directly instead of through a pickup, so preparing a test does not
    // depend on the code it tests.
    game::WeaponEntry& entry = WeaponTable[weapon];
    entry.owned = 1;
    entry.loaded = loaded;
    // A negative ammo index marks a weapon without ammunition, such as the knife. The check keeps
    // it from indexing AmmoTable.
    if (entry.ammo >= 0) AmmoTable[entry.ammo].count = reserve;
    const int slot = weapon == game::kWeaponFists ? 0 : entry.slot;
    // Another weapon taking slot 0 from the fists ends their ownership, the same state a real
    // knife pickup leaves behind.
    if (slot == 0 && game::SlotWeaponMap[0] == game::kWeaponFists && weapon != game::kWeaponFists) {
      WeaponTable[game::kWeaponFists].owned = 0;
    }
    game::SlotWeaponMap[slot] = weapon;
    Hero()->currentSlot = slot;
    Hero()->ShowWeapon(weapon);
    // ShowWeapon can leave traces of its own. Clearing busy and the journal means that what a test
    // finds there afterwards came from the offer.
    Hero()->busy = 0;
    handsJournal.clear();
  }
  // An item of the class lying at position, in the dynamic list.
  scene::GAME_OBJECT* Item(int itemClass, vec3_t position = vec3_t(300, 400, 10), vec3_t rotation = vec3_t()) {
    auto* item = new scene::GAME_OBJECT;
    // The name differs from the item_ names on purpose: Newest and the check for dropped items
    // then never mistake the offered object for a dropped weapon.
    item->SetName("offered");
    (void)item->MakeBones(1);
    (void)item->SetBonePosition(0, position);
    (void)item->SetBoneRotation(0, rotation);
    item->objectClass = itemClass;
    item->UpdateBones(1);
    Scene().Add(item, scene::kListDynamic);
    return item;
  }
  // The item offered as a pickable item offers it; true when the hero removed it.
  bool Offer(scene::GAME_OBJECT* item, int itemClass, int amount = -1) {
    // The queue length is noted first, so that only messages posted by this offer are searched.
    // Removal is just a queued EM_DESTROY for the item's handle: after a true result the object
    // still exists until the queue is handled or the test deletes it.
    const size_t queued = Scene().Queue().size();
    // Handle 0 stands for no item object. The default amount of -1 asks for the item's usual
    // amount.
    Hero()->OnPickup(itemClass, item ? static_cast<int>(item->Handle()) : 0, amount);
    for (size_t i = queued; i < Scene().Queue().size(); ++i) {
      const scene::message& m = Scene().Queue()[i];
      if (item && m.message_id == scene::EM_DESTROY && m.p_target == item->Handle()) return true;
    }
    return false;
  }
  // The newest notify line, back in UTF-8; "" when none was said since the last call.
  std::string Said() {
    const auto& lines = console->NotifyLines();
    // Only the last line is returned, even when several were added since the mark. Calling Said
    // before an offer therefore discards older lines.
    std::string text = lines.size() > lineMark ? core::Cp1251ToUtf8(lines.back().text) : "";
    lineMark = lines.size();
    return text;
  }
  // The dynamic object of that name made last, null when none.
  scene::GAME_OBJECT* Newest(const char* name) {
    scene::GAME_OBJECT* found = nullptr;
    for (scene::GAME_OBJECT* object : Scene().DynamicObjects()) {
      // The search goes on after a match, so the last one in list order wins.
      if (std::strcmp(object->name, name) == 0) found = object;
    }
    return found;
  }
  static game::PickableWeaponController* ItemController(scene::GAME_OBJECT* item) {
    // A null item gives null, so a test can pass Newest's result straight in and assert once on
    // the controller.
    return item ? game::ControllerCast<game::PickableWeaponController>(item->GetController()) : nullptr;
  }

  // Number of notify lines already seen by Said.
  size_t lineMark = 0;
};

// --- ammunition and weapons that carry it

struct AmmoRow {
  int held;  // the weapon in the hands
  int loaded;
  int reserve;
  int itemClass;
  // -1 gives the usual amount, 0 or more is an exact count, and anything below -1 gives no rounds.
  int amount;
  // Whether the hero must ask for the item's removal. A refused item stays in the scene.
  bool isTaken;
  int weapon;  // the weapon whose clip and reserve are compared
  int loadedAfter;
  int reserveAfter;
  const char* line;
  const char* reason;
};

// Each row sets up one weapon, offers one item and compares clip, reserve and line. Rounds for a
// newly taken weapon fill the clip first and the rest goes to the reserve: 45 for an ak become 30
// loaded and 15 in reserve. Rounds for a weapon already held go to the reserve up to its cap: 155
// + 8 makarov bullets would be 163 and stop at 160.
TEST_F(HeroPickupsTest, AmmunitionAndWeaponsFollowTheCapsAndTheClips) {
  using namespace game;
  const AmmoRow rows[] = {
      {kWeaponFists, 0, 0, 50, -1, true, kWeaponMakarov, 8, 0, "Брын взял ПМ!", "a new makarov: one clip loaded"},
      {kWeaponMakarov, 8, 0, 50, -1, true, kWeaponMakarov, 8, 8, "Брын взял ПМ!", "held already: a clip to the reserve"},
      {kWeaponMakarov, 8, 152, 50, -1, true, kWeaponMakarov, 8, 160, "Брын взял ПМ!", "the reserve capped at 160"},
      {kWeaponMakarov, 8, 160, 50, -1, false, kWeaponMakarov, 8, 160, "", "at 160 refused, the item stays"},
      {kWeaponMakarov, 3, 155, 41, -1, true, kWeaponMakarov, 3, 160, "Брын взял 8 пуль для ПМ", "bullets capped"},
      {kWeaponMakarov, 3, 160, 41, -1, false, kWeaponMakarov, 3, 160, "", "bullets at the cap refused"},
      {kWeaponAk, 0, 0, 42, -1, true, kWeaponAk, 0, 30, "Брын взял 30 пуль для автомата",
       "an empty ak in the hands: the reload loads from the reserve"},
      {kWeaponFists, 0, 0, 52, 12, true, kWeaponAk, 12, 0, "Брын взял АК!", "a dropped ak with 12 gives 12"},
      {kWeaponFists, 0, 0, 52, 45, true, kWeaponAk, 30, 15, "Брын взял АК!", "more than a clip: the rest in reserve"},
      {kWeaponFists, 0, 0, 52, -7, true, kWeaponAk, 0, 0, "Брын взял АК!", "a count below -1 gives nothing"},
      {kWeaponFists, 0, 0, 60, 3, true, kWeaponMolotov, 0, 3, "Брын взял коктейль молотова!",
       "no clip: all to the reserve"},
      {kWeaponFists, 0, 0, 74, -1, true, kWeaponWand, 0, 1, "Брын взял волшебную палочку!",
       "no clip size: -1 gives one"},
      {kWeaponIgla, 0, 8, 46, -1, false, kWeaponIgla, 0, 8, "", "rockets at their cap of 8"},
      {kWeaponIgla, 0, 6, 46, -1, true, kWeaponIgla, 0, 8, "Брын взял 4 ракеты для иглы", "rockets capped"},
  };
  for (const AmmoRow& row : rows) {
    SCOPED_TRACE(row.reason);
    // The tables start afresh for each row. Otherwise the 30 rounds left in the ak's reserve by
    // one row would spoil the next, which expects 0 there.
    game::SetUpWeapons(false);
    Hold(row.held, row.loaded, row.reserve);
    (void)Said();
    scene::GAME_OBJECT* item = Item(row.itemClass);
    // The log is emptied just before the offer, so NewLog below holds nothing but what the offer
    // wrote.
    ClearLog();
    EXPECT_EQ(Offer(item, row.itemClass, row.amount), row.isTaken);
    // A count such as -7 is reported in the log, yet the weapon itself is still taken, with clip
    // and reserve at 0.
    if (row.amount < -1) {
      EXPECT_EQ(NewLog(), "Hero: weapon " + std::to_string(row.weapon) + " picked up with " +
                              std::to_string(row.amount) + " rounds, none taken.\n");
    }
    const WeaponEntry& weapon = WeaponTable[row.weapon];
    EXPECT_TRUE(weapon.owned);
    EXPECT_EQ(weapon.loaded, row.loadedAfter);
    EXPECT_EQ(AmmoTable[weapon.ammo].count, row.reserveAfter);
    EXPECT_EQ(Said(), row.line);
    // Removes the item whether it was taken or refused, since Offer deletes nothing itself.
    Scene().DeleteObjectNow(item);
  }
}

TEST_F(HeroPickupsTest, AkBulletsForAnEmptyAkInTheHandsStartItsReloadAtOnce) {
  Hold(game::kWeaponAk, 0, 0);
  EXPECT_TRUE(Offer(Item(42), 42));
  // Request 78 is the ak's reload. It has only started here: the bullets are still in the reserve
  // until the animation loads them, as the table above shows with 0 loaded and 30 in reserve.
  EXPECT_EQ(handsJournal, std::vector<std::string>{"request 78"});
  EXPECT_EQ(Hero()->busy, 1);
  // Hold also resets busy and the journal, so the first reload cannot be taken for one started by
  // the second offer.
  Hold(game::kWeaponAk, 5, 0);
  EXPECT_TRUE(Offer(Item(42), 42));
  EXPECT_TRUE(handsJournal.empty()) << "a clip not empty loads nothing";
}

// --- weapons that share a slot

TEST_F(HeroPickupsTest, AKatanaOverTheKnifeWaitsForUseAndDropsTheKnifeWhereItLay) {
  Hold(game::kWeaponKnife);
  // The place and the 45 degree turn differ from the hero's own at (100, 200, 0), so the checks
  // below can tell whose place the knife was dropped at.
  scene::GAME_OBJECT* katana = Item(70, vec3_t(300, 400, 10), vec3_t(0, 0, 45));
  // The clock moves 100 ms before each offer. A hint time set once and then kept would fail on the
  // second pass.
  for (uint32_t step = 0; step < 2; ++step) {
    Frame(100);
    EXPECT_FALSE(Offer(katana, 70)) << "without USE, each offer";
    EXPECT_EQ(Hero()->hintText,
              core::Utf8ToCp1251("Дави на кнопку \"использовать\" (206), чтобы взять новую волыну"));
    EXPECT_EQ(Hero()->hintTime, Scene().GetTime()) << "the hint set again at each offer";
  }
  EXPECT_EQ(game::SlotWeaponMap[0], game::kWeaponKnife);
  EXPECT_EQ(Said(), "") << "a refusal says nothing";
  EXPECT_EQ(Newest("item_knife"), nullptr);

  Press(test::kKeyUse);
  EXPECT_TRUE(Offer(katana, 70));
  // The slot changes hands at once, while the weapon in the hands changes later, through
  // pendingWeapon.
  EXPECT_EQ(game::SlotWeaponMap[0], game::kWeaponKatana);
  EXPECT_TRUE(WeaponTable[game::kWeaponKatana].owned);
  EXPECT_FALSE(WeaponTable[game::kWeaponKnife].owned);
  EXPECT_EQ(Hero()->pendingWeapon, game::kWeaponKatana) << "the knife is put away for it";
  EXPECT_EQ(Said(), "Банзай!");
  scene::GAME_OBJECT* knife = Newest("item_knife");
  // Stops the test here when nothing was dropped, as the lines below dereference the knife.
  ASSERT_NE(knife, nullptr);
  vec3_t position, rotation;
  ASSERT_TRUE(knife->GetBonePosition(0, position));
  ASSERT_TRUE(knife->GetBoneRotation(0, rotation));
  EXPECT_NEAR(position.x, 300, 1e-3);
  EXPECT_NEAR(position.y, 400, 1e-3);
  EXPECT_NEAR(position.z, 10, 1e-3);
  EXPECT_NEAR(rotation.z, 45, 1e-3);
  game::PickableWeaponController* dropped = ItemController(knife);
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(dropped->cooldown, game::kDropCooldownTicks);
  // A weapon with ammunition gets its amount appended to this name, as in _picableweapon_12. The
  // knife keeps the plain name.
  EXPECT_STREQ(dropped->name, "_picableweapon") << "a knife carries no ammunition";
}

// Keys bound to USE as the hint names them.
TEST_F(HeroPickupsTest, TheSwapHintNamesTheUseKeys) {
  struct Row {
    // Key codes to bind to USE, with -1 for no key.
    int firstKey;
    int secondKey;
    const char* keys;
    const char* reason;
  };
  const Row rows[] = {
      {18, 57, "E или SPACE", "two keys"},
      {18, -1, "E", "one key"},
      {-1, -1, "не назначена!", "none"},
  };
  Hold(game::kWeaponKnife);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    (void)core::SetKeyBinding(test::kKeyUse, -1);
    // 7 is the binding number of USE. The fixture's own key was unbound above, so the hint can
    // list nothing but the row's keys.
    if (row.firstKey >= 0) (void)core::SetKeyBinding(row.firstKey, 7);
    if (row.secondKey >= 0) (void)core::SetKeyBinding(row.secondKey, 7);
    EXPECT_FALSE(Offer(Item(69), 69));
    EXPECT_EQ(core::Cp1251ToUtf8(Hero()->hintText),
              std::string("Дави на кнопку \"использовать\" (") + row.keys + "), чтобы взять новую волыну");
    // Without this the key 57 from the first row would still be bound in the second, and the hint
    // would name two keys instead of one.
    for (int code : {row.firstKey, row.secondKey}) {
      if (code >= 0) (void)core::SetKeyBinding(code, -1);
    }
  }
  (void)core::SetKeyBinding(test::kKeyUse, 7);
}

// The fists are no item: they give up slot 0 without USE and leave nothing on the ground.
TEST_F(HeroPickupsTest, AKnifeOverTheFistsIsTakenWithoutUseAndTheFistsStay) {
  Hold(game::kWeaponFists);
  EXPECT_TRUE(Offer(Item(65), 65));
  EXPECT_EQ(game::SlotWeaponMap[0], game::kWeaponKnife);
  EXPECT_FALSE(WeaponTable[game::kWeaponFists].owned);
  EXPECT_EQ(Said(), "Всэх зарежю!");
  EXPECT_EQ(Hero()->hintText, "");
  for (scene::GAME_OBJECT* object : Scene().DynamicObjects()) {
    // rfind with position 0 matches only at the start of the name, so this tests for the prefix
    // item_. The offered knife is named "offered" and does not count.
    EXPECT_NE(std::string(object->name).rfind("item_", 0), 0u) << "nothing dropped: " << object->name;
  }
  EXPECT_FALSE(Offer(Item(65), 65)) << "the same knife again: nothing to add";
}

// The ak and the groza share reserve 1, so a swap moves only the clip. The ak leaves with its 12
// rounds, the groza arrives with 30, and the 40 in reserve are untouched in both directions.
TEST_F(HeroPickupsTest, ASwappedAkTakesItsClipAlongAndGivesItBack) {
  Hold(game::kWeaponAk, 12, 40);
  Press(test::kKeyUse);
  EXPECT_TRUE(Offer(Item(53), 53));
  scene::GAME_OBJECT* ak = Newest("item_ak");
  game::PickableWeaponController* dropped = ItemController(ak);
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(dropped->amount, 12);
  // The amount is part of the controller's name, from which ChooseController reads it back.
  EXPECT_STREQ(dropped->name, "_picableweapon_12");
  EXPECT_EQ(game::ChooseController(dropped->name).number, 12) << "a saved level brings the 12 back";
  EXPECT_EQ(dropped->cooldown, game::kDropCooldownTicks);
  EXPECT_EQ(WeaponTable[game::kWeaponAk].loaded, 0);
  EXPECT_EQ(WeaponTable[game::kWeaponGroza].loaded, 30) << "the groza: a fresh clip";
  EXPECT_EQ(AmmoTable[1].count, 40) << "the shared reserve stays";

  // The dropped object itself is offered, with USE still down from above. Its 12 rounds fit into a
  // clip of 30, so none spill into the reserve.
  EXPECT_TRUE(Offer(ak, 52, dropped->amount));
  EXPECT_EQ(WeaponTable[game::kWeaponAk].loaded, 12);
  EXPECT_EQ(AmmoTable[1].count, 40);
  game::PickableWeaponController* groza = ItemController(Newest("item_thunderstorm"));
  ASSERT_NE(groza, nullptr);
  EXPECT_EQ(groza->amount, 30) << "and the groza goes with its clip";
}

// A molotov has no clip, so what it takes along is its reserve of 3. The f1 counts in another
// entry, which is why its 2 are not mixed with them.
TEST_F(HeroPickupsTest, ASwappedMolotovTakesTheWholeReserve) {
  Hold(game::kWeaponMolotov, 0, 3);
  Press(test::kKeyUse);
  EXPECT_TRUE(Offer(Item(61), 61, 2));
  game::PickableWeaponController* dropped = ItemController(Newest("item_molotov_coctail"));
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(dropped->amount, 3);
  EXPECT_STREQ(dropped->name, "_picableweapon_3");
  EXPECT_EQ(AmmoTable[4].count, 0);
  EXPECT_EQ(AmmoTable[6].count, 2) << "the f1's own";
  EXPECT_EQ(Said(), "Брын взял лимонку!");
}

// A script may offer a weapon with no item object: the old weapon is dropped where the
// hero stands instead of at an item's place that is not there.
TEST_F(HeroPickupsTest, ASwapWithoutAPickupDropsTheOldWeaponAtTheHero) {
  Hold(game::kWeaponKnife);
  (void)hero->SetBoneRotation(0, vec3_t(0, 0, 30));
  vec3_t heroPosition;
  ASSERT_TRUE(hero->GetBonePosition(0, heroPosition));
  Press(test::kKeyUse);
  // A swap with an item would queue two messages, the clone's creation and the item's removal.
  // Here just one may be added.
  const size_t queued = Scene().Queue().size();
  // Called directly because Offer reports on an item's removal, and there is no item to remove.
  Hero()->OnPickup(69, 0, -1);
  EXPECT_EQ(game::SlotWeaponMap[0], game::kWeaponAxe);
  EXPECT_EQ(Scene().Queue().size(), queued + 1) << "only the clone's EM_CREATE: no item to remove";
  scene::GAME_OBJECT* knife = Newest("item_knife");
  ASSERT_NE(knife, nullptr);
  vec3_t position, rotation;
  ASSERT_TRUE(knife->GetBonePosition(0, position));
  ASSERT_TRUE(knife->GetBoneRotation(0, rotation));
  EXPECT_NEAR(position.x, heroPosition.x, 1e-3);
  EXPECT_NEAR(position.y, heroPosition.y, 1e-3);
  EXPECT_NEAR(position.z, heroPosition.z, 1e-3);
  // The 30 degrees are the turn given to the hero's bone 0 above.
  EXPECT_NEAR(rotation.z, 30, 1e-3);
  EXPECT_EQ(Said(), "Тварь я дрожащая иль право имею?");
}

TEST_F(HeroPickupsTest, TheHornAndTheSawShareTheSixthSlot) {
  EXPECT_TRUE(Offer(Item(72), 72)) << "an empty slot takes it without USE";
  EXPECT_EQ(game::SlotWeaponMap[5], game::kWeaponHorn);
  EXPECT_EQ(Hero()->currentSlot, 5);
  EXPECT_EQ(Said(), "Всю ночь гудеть будем!");
  // The horn now fills slot index 5, so the saw is refused until USE is down.
  EXPECT_FALSE(Offer(Item(73), 73));
  EXPECT_EQ(game::SlotWeaponMap[5], game::kWeaponHorn);
  Press(test::kKeyUse);
  EXPECT_TRUE(Offer(Item(73), 73));
  EXPECT_EQ(game::SlotWeaponMap[5], game::kWeaponSaw);
  EXPECT_NE(Newest("item_horn"), nullptr);
  EXPECT_EQ(Said(), "Брын - танцор диска!");
}

TEST_F(HeroPickupsTest, AForcedGunSwapsOnceWithoutUse) {
  Hold(game::kWeaponKnife);
  // Stands in for USE for a single swap: the swap sets it back to 0, and the axe offered next is
  // refused.
  game::PlayerForceGun() = 1;
  EXPECT_TRUE(Offer(Item(70), 70));
  EXPECT_EQ(game::PlayerForceGun(), 0);
  EXPECT_FALSE(Offer(Item(69), 69)) << "the next swap needs USE again";
}

// --- the other items

TEST_F(HeroPickupsTest, HealthKeyGrenadeDrugAndDeath) {
  // The pack is worth 25: 90 + 25 would be 115, and health stops at 100.
  game::PlayerHealth() = 90;
  EXPECT_TRUE(Offer(Item(40), 40));
  EXPECT_EQ(game::PlayerHealth(), 100) << "not 115";
  EXPECT_EQ(Said(), "Брын поправил здоровье!");
  EXPECT_FALSE(Offer(Item(40), 40)) << "ignored at 100";
  EXPECT_EQ(Said(), "");

  EXPECT_TRUE(Offer(Item(49), 49));
  EXPECT_EQ(game::hasKey, 1);
  EXPECT_EQ(Said(), "Брын нашел ключик.");
  EXPECT_FALSE(Offer(Item(49), 49)) << "ignored while he has it";

  // Ten rounds in the groza's clip leave no cause for an ordinary reload, so the request below
  // comes from the grenade.
  Hold(game::kWeaponGroza, 10, 0);
  AmmoTable[5].count = 0;
  EXPECT_TRUE(Offer(Item(43), 43));
  EXPECT_EQ(AmmoTable[5].count, 1);
  EXPECT_EQ(handsJournal, std::vector<std::string>{"request 27"}) << "the groza without a grenade loads one";
  EXPECT_EQ(Said(), "Брын взял гранату для грозы");
  handsJournal.clear();
  // One grenade is already there, so a second adds to the count without another loading animation.
  EXPECT_TRUE(Offer(Item(43), 43));
  EXPECT_TRUE(handsJournal.empty());
  AmmoTable[5].count = 8;
  EXPECT_FALSE(Offer(Item(43), 43)) << "at most 8";

  Frame(50);
  EXPECT_TRUE(Offer(Item(75), 75));
  EXPECT_EQ(Hero()->drugged, 1);
  EXPECT_EQ(Hero()->drugStart, Scene().GetTime());
  EXPECT_STREQ(core::cvar::r_effect->String(), "_triple");
  EXPECT_EQ(Said(), "Брын выжрал банку глиммо!");
  // Moves the clock on, so that a start time left over from the first can would not match.
  Frame(50);
  EXPECT_TRUE(Offer(Item(75), 75));
  EXPECT_EQ(Hero()->drugStart, Scene().GetTime()) << "a second can starts the 20 s again";
  EXPECT_EQ(Said(), "Брын выжрал банку глиммо!");

  EXPECT_FALSE(Offer(Item(99), 99)) << "any other code does nothing";
  EXPECT_EQ(Said(), "");
  game::PlayerHealth() = 100;
  Hero()->OnPickup(200, 0, 0);
  EXPECT_EQ(game::PlayerHealth(), 0) << "code 200 kills at full health";
}

TEST_F(HeroPickupsTest, SayFlashesTheViewAndShowsThePickupFace) {
  Scene().isPlayerView = true;
  core::cvar::e_glow_add->floatValue = 0.0f;
  faceJournal.clear();
  // An idle face at the start lets the last check show that the pickup face does not replace the
  // lasting one.
  Hero()->faceKind = game::kFaceIdle;
  Hero()->idleFaceCount = 4;
  Hero()->Say(nullptr);
  EXPECT_EQ(Said(), "") << "no format: no line";
  EXPECT_FLOAT_EQ(core::cvar::e_glow_add->floatValue, 0.25f);
  EXPECT_EQ(Hero()->idleFaceCount, 0);
  ASSERT_EQ(faceJournal.size(), 1u);
  // Skips the eight characters before the state number, the length of "request ".
  const int state = std::stoi(faceJournal[0].substr(8));
  // Either of the two pickup faces is accepted.
  EXPECT_TRUE(state == 9 || state == 10) << faceJournal[0];
  EXPECT_EQ(Hero()->faceKind, game::kFaceIdle) << "the lasting face stays";
}

// 127 bytes pass whole, 129 lose the last two, and null empties the hint.
TEST_F(HeroPickupsTest, TheHintIsCutTo127Bytes) {
  const std::string fits(127, 'x');
  Hero()->SetHintText(fits.c_str());
  EXPECT_EQ(Hero()->hintText, fits);
  Hero()->SetHintText((fits + "yz").c_str());
  EXPECT_EQ(Hero()->hintText, fits);
  Hero()->SetHintText(nullptr);
  EXPECT_EQ(Hero()->hintText, "");
}

TEST_F(HeroPickupsTest, PickupsComeAsMessagesOnlyWhileTheHeroLives) {
  scene::GAME_OBJECT* item = Item(41);
  // The message carries what Offer passes by hand: the item class in lparam, the item's handle in
  // rparam and the amount in i[8].
  scene::message offer = scene::MakeMessage(scene::EM_COLLISION, hero->Handle());
  offer.lparam = 41;
  offer.rparam = static_cast<int32_t>(item->Handle());
  offer.i[8] = -1;
  Hold(game::kWeaponFists);
  game::PlayerHealth() = 0;
  Hero()->OnEvent(&offer);
  EXPECT_EQ(AmmoTable[0].count, 0) << "a dead hero picks up nothing";
  game::PlayerHealth() = 50;
  // The same message is sent again. Health is the one thing changed, so it alone decides between 0
  // and 8 bullets.
  Hero()->OnEvent(&offer);
  EXPECT_EQ(AmmoTable[0].count, 8);
}

}  // namespace
