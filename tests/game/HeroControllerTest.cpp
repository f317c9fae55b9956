// The arsenal's start state, the hero's 398-byte save and its checks of a broken save,
// damage by kind, health, death and the face.
#include "game/HeroController.h"

#include <gtest/gtest.h>

#include <cstring>

#include "HeroFixture.h"
#include "scene/SerialStream.h"

namespace {

using test::HeroTest;

// A save blob built field by field, as the layout gives it.
class Blob {
 public:
  // Appends four bytes in the machine's own order with no padding, so fields land one behind the
  // other at offsets that need not be aligned.
  void Int(int32_t value) { Append(&value, 4); }
  void Byte(uint8_t value) { Append(&value, 1); }
  std::vector<uint8_t> bytes;
  // Overwrites four bytes in place to break one field of a finished blob. The caller must pass an
  // offset with four bytes behind it, as there is no range check. Copying bytes also works for the
  // odd offsets that the 13-byte weapon records produce.
  void PutInt(size_t offset, int32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }

 private:
  void Append(const void* data, size_t size) {
    const auto* first = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), first, first + size);
  }
};

// The weapon records start after the four bytes of the weapon in the hands.
constexpr size_t kWeaponOffset = 4;
// There are 20 weapon records of 13 bytes (owned 1, loaded 4, ammo 4, second ammo 4) and 20
// ammunition records of 5 (count 4, viaClip 1), so the slots start at 4 + 260 + 100 = 364.
constexpr size_t kSlotOffset = 4 + 20 * 13 + 20 * 5;
// Six slots of four bytes and the drugged byte come first: 364 + 24 + 1 = 389. Health follows at
// 393 and hasKey at 397, which ends the save at 398.
constexpr size_t kDrugStartOffset = kSlotOffset + 24 + 1;
constexpr size_t kHealthOffset = kDrugStartOffset + 4;

// The arsenal every save test writes: values that differ field by field.
void FillArsenal() {
  game::CurrentWeapon = game::kWeaponAk;
  for (int id = 0; id < game::kWeaponEntryCount; ++id) {
    // Odd ids are owned. The slots filled below hold 1, 5, 7 and 13, all odd, so the blob passes
    // the check that slot 0 holds an owned weapon.
    game::WeaponTable[id].owned = id % 2;
    game::WeaponTable[id].loaded = 100 + id;
    // The remainder keeps the kind between -1 and 9, the range a load accepts: id 0 gives -1, id
    // 10 gives 9 and id 11 gives -1 again.
    game::WeaponTable[id].ammo = id % 11 - 1;
    game::WeaponTable[id].secondAmmo = id == 7 ? 5 : -1;
  }
  for (int kind = 0; kind < game::kAmmoEntryCount; ++kind) {
    game::AmmoTable[kind].count = 10 * kind;
    game::AmmoTable[kind].viaClip = kind < 3 ? 1 : 0;
  }
  const int32_t slots[game::kSlotCount] = {1, 5, 7, -1, 13, -1};
  std::copy(std::begin(slots), std::end(slots), game::SlotWeaponMap);
  game::PlayerHealth() = 77;
  game::hasKey = 1;
}

// Has to mirror FillArsenal value by value and in the order of the save. The two drug fields are
// not set there, so a test that compares against this blob must set drugged to 1 and drugStart to
// 5 on the hero.
Blob ExpectedBlob() {
  Blob blob;
  blob.Int(game::kWeaponAk);
  for (int id = 0; id < game::kWeaponEntryCount; ++id) {
    blob.Byte(static_cast<uint8_t>(id % 2));
    blob.Int(100 + id);
    blob.Int(id % 11 - 1);
    blob.Int(id == 7 ? 5 : -1);
  }
  for (int kind = 0; kind < game::kAmmoEntryCount; ++kind) {
    blob.Int(10 * kind);
    blob.Byte(kind < 3 ? 1 : 0);
  }
  for (int32_t slot : {1, 5, 7, -1, 13, -1}) blob.Int(slot);
  blob.Byte(1);     // drugged
  blob.Int(5);      // drugStart
  blob.Int(77);     // health
  blob.Byte(1);     // hasKey
  return blob;
}

// The direction is a global setting, so it is set before the stream is used. The bytes are copied
// out because the stream ends with this function.
std::vector<uint8_t> Write(game::HeroController& hero) {
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  scene::SerialStream stream;
  hero.Serialize(&stream);
  return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
}

// The bytes are first written into a stream, then the direction is turned so that Serialize takes
// them back out. It is set to Writing again at the end, since the setting would otherwise carry
// over into whatever uses a stream next.
void Read(game::HeroController& hero, const std::vector<uint8_t>& bytes) {
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  scene::SerialStream stream;
  std::vector<uint8_t> copy = bytes;
  stream.TransferData(reinterpret_cast<char*>(copy.data()), static_cast<int>(copy.size()));
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  hero.Serialize(&stream);
  scene::SetSerialDirection(scene::SerialDirection::Writing);
}

TEST(ArsenalTest, SetUpWeaponsGivesTheStartState) {
  // Both modes run on tables that were dirtied first, so the checks prove a reset and not just a
  // fresh start. Free hands change the weapon in the hands to 0, while ids 0 and 1 are owned in
  // both cases.
  for (bool isFreeHand : {false, true}) {
    SCOPED_TRACE(isFreeHand);
    game::WeaponTable[9].owned = 1;
    game::AmmoTable[1].count = 55;
    game::hasKey = 1;
    game::SetUpWeapons(isFreeHand);
    EXPECT_EQ(game::CurrentWeapon, isFreeHand ? 0 : 1);
    EXPECT_EQ(game::SlotWeaponMap[0], 1) << "slot 0 keeps the fists even with free hands";
    for (int slot = 1; slot < game::kSlotCount; ++slot) EXPECT_EQ(game::SlotWeaponMap[slot], -1);
    for (int id = 0; id < game::kWeaponEntryCount; ++id) EXPECT_EQ(game::WeaponTable[id].owned, id <= 1 ? 1 : 0);
    EXPECT_EQ(game::hasKey, 0);
    EXPECT_EQ(game::PlayerForceGun(), 0);
    // The rows that carry ammunition, clips and reloads.
    const struct {
      int id, slot, ammo, secondAmmo, clipSize, reloadState;
    } rows[] = {{5, 1, 0, -1, 8, 5},   {6, 2, 1, -1, 30, 78},  {7, 2, 1, 5, 30, 26},
                {8, 3, 3, -1, 4, 85},  {12, 5, 7, -1, 2, 0},   {16, 3, 2, -1, 200, 114},
                {15, 5, 9, -1, 0, 0},  {2, 0, -1, -1, 0, 0},   {17, 0, 0, 0, 0, 0}};
    for (const auto& row : rows) {
      const game::WeaponEntry& entry = game::WeaponTable[row.id];
      EXPECT_EQ(entry.slot, row.slot) << row.id;
      EXPECT_EQ(entry.ammo, row.ammo) << row.id;
      EXPECT_EQ(entry.secondAmmo, row.secondAmmo) << row.id;
      EXPECT_EQ(entry.clipSize, row.clipSize) << row.id;
      EXPECT_EQ(entry.reloadState, row.reloadState) << row.id;
    }
    // Kinds 0 to 2 are the ones fed through a clip. Row 10 lies one past the last usable kind and
    // has a maximum of 0.
    const int maxima[] = {160, 300, 600, 8, 10, 8, 15, 10, 3, 10, 0};
    for (int kind = 0; kind <= 10; ++kind) {
      EXPECT_EQ(game::AmmoTable[kind].maximum, maxima[kind]) << kind;
      EXPECT_EQ(game::AmmoTable[kind].viaClip, kind <= 2 ? 1 : 0) << kind;
      EXPECT_EQ(game::AmmoTable[kind].count, 0) << kind;
    }
  }
}

TEST(ArsenalTest, GrozaAndAkShareTheirAmmunition) {
  game::SetUpWeapons(false);
  EXPECT_EQ(game::WeaponTable[game::kWeaponAk].ammo, game::WeaponTable[game::kWeaponGroza].ammo);
  // The count belongs to the ammunition kind and not to the weapon, so 30 rounds picked up for one
  // gun show at once for the other.
  game::AmmoTable[game::WeaponTable[game::kWeaponAk].ammo].count += 30;
  EXPECT_EQ(game::AmmoTable[game::WeaponTable[game::kWeaponGroza].ammo].count, 30);
}

TEST(ArsenalTest, SetUpWeaponsKeepsTheSoundHandles) {
  game::WeaponTable[game::kWeaponAk].sounds[game::kSoundAttack] = 41;
  game::WeaponTable[game::kWeaponMinigun].sounds[game::kSoundSpinUp] = 42;
  game::SetUpWeapons(true);
  EXPECT_EQ(game::WeaponTable[game::kWeaponAk].sounds[game::kSoundAttack], 41);
  EXPECT_EQ(game::WeaponTable[game::kWeaponMinigun].sounds[game::kSoundSpinUp], 42);
  // The weapon table is global and outlives the test, and SetUpWeapons would keep these made-up
  // handles, so they are cleared by hand.
  game::WeaponTable[game::kWeaponAk].sounds[game::kSoundAttack] = 0;
  game::WeaponTable[game::kWeaponMinigun].sounds[game::kSoundSpinUp] = 0;
}

TEST_F(HeroTest, ConstructionSwitchesSavingOnAndDestructionOff) {
  // Both switches are turned off first, so the 1 found later must come from the hero's
  // construction. The handle set in the table serves the same purpose: a new hero clears it,
  // whereas SetUpWeapons alone would leave it.
  game::SaveEnabled() = 0;
  game::MenuEnabled() = 0;
  game::WeaponTable[3].sounds[2] = 7;
  MakeHero();
  EXPECT_EQ(game::SaveEnabled(), 1);
  EXPECT_EQ(game::MenuEnabled(), 1);
  EXPECT_EQ(game::WeaponTable[3].sounds[2], 0) << "a new hero starts without handles";
  EXPECT_EQ(Scene().CamObject(), hero);
  EXPECT_STREQ(core::cvar::r_effect->String(), "_glow");
  Scene().DeleteObjectNow(hero);
  EXPECT_EQ(game::SaveEnabled(), 0);
  EXPECT_EQ(game::MenuEnabled(), 0);
}

TEST_F(HeroTest, SaveWritesThe398BytesOfTheLayout) {
  MakeHero();
  FillArsenal();
  Hero()->drugged = 1;
  Hero()->drugStart = 5;
  const std::vector<uint8_t> written = Write(*Hero());
  // The size is asserted before the loop, because the loop indexes the written bytes by the length
  // of the expected ones.
  ASSERT_EQ(written.size(), static_cast<size_t>(game::kHeroSaveSize));
  const std::vector<uint8_t> expected = ExpectedBlob().bytes;
  for (size_t at = 0; at < expected.size(); ++at) EXPECT_EQ(written[at], expected[at]) << "byte " << at;
}

TEST_F(HeroTest, SaveReadBackWritesTheSameBytes) {
  MakeHero();
  const std::vector<uint8_t> blob = ExpectedBlob().bytes;
  // The arsenal and the health are moved away from the saved values, so the matches below can only
  // come from the blob. Ammunition kind 4, for example, goes from 0 to 10 * 4 = 40.
  game::SetUpWeapons(true);
  game::PlayerHealth() = 3;
  Read(*Hero(), blob);
  EXPECT_EQ(game::CurrentWeapon, game::kWeaponAk);
  EXPECT_EQ(game::PlayerHealth(), 77);
  EXPECT_EQ(game::AmmoTable[4].count, 40);
  EXPECT_EQ(Hero()->drugStart, 5u);
  EXPECT_EQ(Write(*Hero()), blob);
  EXPECT_EQ(NewLog().find("Hero save"), std::string::npos) << NewLog();
}

// Each row breaks one field of a good blob and expects a log line naming it. In a weapon record
// the ammunition kind lies 5 bytes in, after owned and loaded, and the second kind 9 bytes in. For
// weapon 6 that is 4 + 6 * 13 + 5 = 87. After the load the tables must hold values that can be
// used as indexes again.
TEST_F(HeroTest, BrokenSaveValuesTakeTheStartValuesWithALogLine) {
  MakeHero();
  const struct {
    size_t offset;
    int32_t value;
    const char* logged;
    const char* reason;
  } rows[] = {
      {0, 17, "weapon in the hands 17", "one past the last weapon"},
      {0, -1, "weapon in the hands -1", "below free hands"},
      {kWeaponOffset + 6 * 13 + 5, 10, "weapon 6 ammunition kind 10", "one past the last kind"},
      {kWeaponOffset + 6 * 13 + 5, -2, "weapon 6 ammunition kind -2", "below none"},
      {kWeaponOffset + 7 * 13 + 9, 99, "weapon 7 second ammunition kind 99", "the groza's grenades"},
      {kSlotOffset + 2 * 4, 17, "slot 2 holds weapon 17", "a slot past the weapons"},
      {kSlotOffset + 3 * 4, -2, "slot 3 holds weapon -2", "below empty"},
      {kSlotOffset, -1, "slot 0 holds no owned weapon (-1)", "the next-weapon search would never end"},
      {kSlotOffset, 2, "slot 0 holds no owned weapon (2)", "the knife is not owned in the blob"},
      {kHealthOffset, 101, "health 101", "one above full"},
      {kHealthOffset, -1, "health -1", "below dead"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    // A fresh blob for each row keeps one broken value from leaking into the next.
    Blob blob = ExpectedBlob();
    blob.PutInt(row.offset, row.value);
    ClearLog();
    Read(*Hero(), blob.bytes);
    EXPECT_NE(NewLog().find(row.logged), std::string::npos) << NewLog();
    EXPECT_GE(game::CurrentWeapon, 0);
    EXPECT_LT(game::CurrentWeapon, game::kWeaponCount);
    EXPECT_GE(game::SlotWeaponMap[0], 0);
    // Being in range is not enough for slot 0: the weapon it names must also be owned. The row
    // with weapon 2 tests this, since even ids are not owned in the blob.
    EXPECT_TRUE(game::WeaponTable[game::SlotWeaponMap[0]].owned);
    for (int slot = 0; slot < game::kSlotCount; ++slot) {
      EXPECT_GE(game::SlotWeaponMap[slot], -1);
      EXPECT_LT(game::SlotWeaponMap[slot], game::kWeaponCount);
    }
    for (const game::WeaponEntry& entry : game::WeaponTable) {
      EXPECT_GE(entry.ammo, -1);
      EXPECT_LT(entry.ammo, game::kAmmoKindCount);
      EXPECT_GE(entry.secondAmmo, -1);
      EXPECT_LT(entry.secondAmmo, game::kAmmoKindCount);
    }
    EXPECT_GE(game::PlayerHealth(), 0);
    EXPECT_LE(game::PlayerHealth(), 100);
  }
  // The edges themselves are good values.
  for (const auto& [offset, value] : {std::pair<size_t, int32_t>{0, 16}, {0, 0}, {kHealthOffset, 100},
                                      {kHealthOffset, 0}, {kWeaponOffset + 6 * 13 + 5, 9}}) {
    Blob blob = ExpectedBlob();
    blob.PutInt(offset, value);
    ClearLog();
    Read(*Hero(), blob.bytes);
    EXPECT_EQ(NewLog().find("Hero save"), std::string::npos) << offset << " " << value << NewLog();
  }
  // The last pair of the loop put kind 9 into weapon 6, so this shows that the highest kind is
  // stored and not just accepted without a log line.
  EXPECT_EQ(game::WeaponTable[6].ammo, 9);
}

// The fallback differs by field: the hands get the fists, the groza its second kind 5, slot 2
// becomes empty, and health 250 is cut to the limit of 100. All four are broken in one blob, so a
// repair must not stop the load or disturb the next field.
TEST_F(HeroTest, BrokenSaveTakesEachFieldsOwnStartValue) {
  MakeHero();
  Blob blob = ExpectedBlob();
  blob.PutInt(0, 40);
  blob.PutInt(kWeaponOffset + 7 * 13 + 9, 12);
  blob.PutInt(kSlotOffset + 2 * 4, 99);
  blob.PutInt(kHealthOffset, 250);
  Read(*Hero(), blob.bytes);
  EXPECT_EQ(game::CurrentWeapon, game::kWeaponFists);
  EXPECT_EQ(game::WeaponTable[game::kWeaponGroza].secondAmmo, 5);
  EXPECT_EQ(game::SlotWeaponMap[2], -1);
  EXPECT_EQ(game::PlayerHealth(), 100) << "health is clamped";
}

TEST_F(HeroTest, DrugStartFromALongerGameIsHeldToTheGameTime) {
  MakeHero();
  const uint32_t now = Scene().GetTime();
  // A start later than the present is pulled back to the present, and an earlier one is kept. The
  // comparison has to be unsigned: 0xFFFFFF00 is a very late time, but read as a signed number it
  // would be -256 and pass as an early one.
  for (const auto& [saved, loaded] : {std::pair<uint32_t, uint32_t>{now, now}, {now + 1, now}, {0xFFFFFF00u, now},
                                      {now - 1, now - 1}}) {
    Blob blob = ExpectedBlob();
    blob.PutInt(kDrugStartOffset, static_cast<int32_t>(saved));
    Read(*Hero(), blob.bytes);
    EXPECT_EQ(Hero()->drugStart, loaded) << saved;
  }
}

// Kinds 6 and 120 are logged as an unknown source and cost no health. Kind 131 depends on the
// katana flag: with it the hero is neither hurt nor logged, without it the blast counts.
TEST_F(HeroTest, DamageKindsLogTheirLinesAndHurt) {
  MakeHero();
  const struct {
    int kind;
    int katana;
    const char* line;  // null: nothing logged
    bool isHurt;
  } rows[] = {
      {5, 0, "Попадание из макарова", true},
      {7, 0, "Попадание из автомата", true},
      {16, 0, "Попадание из минигана", true},
      {108, 0, "Попадание мент ударил дубинкой", true},
      {132, 0, "Ожог огонь", true},
      {136, 0, "Попадание зомбик покоцал", true},
      {6, 0, "Повреждение от неизвестного источника", false},
      {120, 0, "Повреждение от неизвестного источника", false},
      {131, 1, nullptr, false},
      {131, 0, "Попадание взрыв", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    // Health is refilled for each row, so a loss seen below belongs to this row's hit.
    game::PlayerHealth() = 100;
    ClearLog();
    PostDamage(row.kind, 10.0f, row.katana);
    Frame(10);
    EXPECT_EQ(game::PlayerHealth() < 100, row.isHurt);
    const std::string log = NewLog();
    if (row.line) {
      EXPECT_NE(log.find(row.line), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find("Попадание"), std::string::npos) << log;
    }
  }
}

// Two conditions are tested in turn, first a hero the camera does not follow, then a hero with no
// health. The camera is given back and a frame run in between, so the second half fails for the
// missing health and not for the view.
TEST_F(HeroTest, DamageNeedsThePlayerViewAndALivingHero) {
  MakeHero();
  Scene().SetCamObject(nullptr);
  Frame(10);  // the update clears the player-view flag
  PostDamage(108, 10.0f);
  Frame(10);
  EXPECT_EQ(game::PlayerHealth(), 100);
  Scene().SetCamObject(hero);
  Frame(10);
  game::PlayerHealth() = 0;
  ClearLog();
  PostDamage(108, 10.0f);
  Frame(10);
  // These two bytes are the UTF-8 form of the capital letter that begins both the hit lines and
  // the unknown-source line, so one search rules out both.
  EXPECT_EQ(NewLog().find("\xd0\x9f"), std::string::npos) << "a dead hero logs no hit";
}

TEST_F(HeroTest, TakeDamageCostsZeroToTwiceTheAmountAndAtLeastOne) {
  MakeHero();
  for (int amount : {0, 1, 10, 40}) {
    for (int round = 0; round < 20; ++round) {
      game::PlayerHealth() = 100;
      // Seeding twice with the same value lets the test draw the number that TakeDamage will draw
      // next. This holds as long as TakeDamage uses its first draw for the amount.
      core::SeedRandom(1000 + round);
      const int r = core::Random();
      core::SeedRandom(1000 + round);
      Hero()->TakeDamage(amount);
      // The factor runs from 0 at r = 0 to 2 at r = 32767, and the product is cut to a whole
      // number. An amount of 40 costs at most 80, so starting from 100 the floor at zero health
      // cannot hide part of the loss. An amount of 0 still costs 1.
      const int expected =
          std::max(1, static_cast<int>(static_cast<float>(amount) * ((r / 32767.0f - 0.5f) * 2.0f + 1.0f)));
      EXPECT_EQ(100 - game::PlayerHealth(), expected) << amount << " r=" << r;
      EXPECT_LE(100 - game::PlayerHealth(), std::max(1, 2 * amount));
    }
  }
}

// The same seed gives both hits the same factor, so a blast of 80 must cost what a direct
// TakeDamage(40) costs. The seed is set again just before the posted hit, since the first one has
// used up a number.
TEST_F(HeroTest, ExplosionHalvesTheAmount) {
  MakeHero();
  // r = 32767 doubles the amount: the loss is the halved amount times 2.
  int lossWhole = 0, lossHalved = 0;
  core::SeedRandom(7);
  Hero()->TakeDamage(40);
  lossWhole = 100 - game::PlayerHealth();
  game::PlayerHealth() = 100;
  core::SeedRandom(7);
  PostDamage(131, 80.0f);
  Frame(10);
  lossHalved = 100 - game::PlayerHealth();
  EXPECT_EQ(lossHalved, lossWhole);
}

// The rows cross both limits and also stand on them: 90 + 25 stops at 100, 1 - 5 stops at 0, and a
// further loss at 0 changes nothing. No face is made here, so reaching 0 does not start the death
// presentation.
TEST_F(HeroTest, HealthIsHeldAtItsLimits) {
  MakeHero();
  const struct {
    int before, delta, after;
  } rows[] = {{90, 25, 100}, {100, 1, 100}, {1, -5, 0}, {0, -5, 0}, {50, 0, 50}, {99, 1, 100}};
  for (const auto& row : rows) {
    game::PlayerHealth() = row.before;
    Hero()->ChangeHealth(row.delta);
    EXPECT_EQ(game::PlayerHealth(), row.after) << row.before << " " << row.delta;
  }
}

// The bands are 25 points wide and their lower edge belongs to them: 75 still shows the first face
// and 74 the second. The shifts of 0 or 0.5 in x and y pick one quarter of the texture.
TEST_F(HeroTest, FaceTextureFollowsHealthInFourBands) {
  const struct {
    int health;
    vec3_t shift;
  } rows[] = {{100, {0, 0, 0}},    {75, {0, 0, 0}},    {74, {0.5f, 0, 0}},    {50, {0.5f, 0, 0}}, {49, {0, 0.5f, 0}},
              {25, {0, 0.5f, 0}},  {24, {0.5f, 0.5f, 0}}, {0, {0.5f, 0.5f, 0}}};
  for (const auto& row : rows) {
    const vec3_t shift = game::FaceShiftForHealth(row.health);
    EXPECT_EQ(shift.x, row.shift.x) << row.health;
    EXPECT_EQ(shift.y, row.shift.y) << row.health;
    EXPECT_EQ(shift.z, 0.0f);
  }
}

// The hero has one point left and a hit costs at least one, so the first of the three queued hits
// kills. The other two, and the direct loss further down, must leave deathCount at 1.
TEST_F(HeroTest, DeathPresentationRunsOnceWithMoreDamageQueued) {
  scene::LINK* face = MakeFace();
  MakeHero();
  ASSERT_EQ(Hero()->FaceNode(), face);
  BindStubs();
  game::PlayerHealth() = 1;
  for (int hit = 0; hit < 3; ++hit) PostDamage(108, 5.0f);
  Frame(10);
  EXPECT_EQ(game::PlayerHealth(), 0);
  EXPECT_EQ(Hero()->deathCount, 1);
  EXPECT_EQ(Hero()->faceKind, game::kFaceDead);
  EXPECT_EQ(game::SaveEnabled(), 0);
  EXPECT_EQ(core::cvar::e_glow_mul->Float(), 0.0f);
  vec3_t eye;
  (void)hero->GetBonePosition(1, eye);
  EXPECT_EQ(eye.z, 30.0f) << "the view drops to the floor";
  Hero()->ChangeHealth(-5);
  EXPECT_EQ(Hero()->deathCount, 1);
  // The dead face freezes at its event 11.
  faceJournal.clear();
  Hero()->OnFaceAnimEvent(11, 13);
  EXPECT_EQ(faceJournal, std::vector<std::string>{"speed 0/0"});
}

// Pain sets the glow to 0.5, and the 50 ms frame adds 50 * 0.001, which gives the 0.55 checked at
// the end. The pain face is one of two, chosen at random, so either request is accepted.
TEST_F(HeroTest, PainShowsThePainFaceAndDimsTheScreen) {
  MakeFace();
  MakeHero();
  BindStubs();
  faceJournal.clear();
  Hero()->ChangeHealth(-10);
  EXPECT_EQ(core::cvar::e_glow_mul->Float(), 0.5f);
  ASSERT_EQ(faceJournal.size(), 1u);
  EXPECT_TRUE(faceJournal[0] == "request 11" || faceJournal[0] == "request 12") << faceJournal[0];
  EXPECT_EQ(Hero()->faceKind, game::kFaceIdle) << "pain plays once; the lasting kind stays";
  // The screen recovers by a thousandth per millisecond.
  Frame(50);
  EXPECT_NEAR(core::cvar::e_glow_mul->Float(), 0.55f, 1e-5f);
}

// Both animations report through the same message, and i[2] tells whose event it is. With the
// stubs bound, 0x2222 is taken as the face and 0x1111 is not, so the second event must leave the
// idle count alone.
TEST_F(HeroTest, FaceEventsAndWeaponEventsKeepApart) {
  MakeHero();
  BindStubs();
  scene::message m = scene::MakeMessage(scene::EN_ANIMATION, hero->Handle());
  m.lparam = 10;
  m.i[2] = 0x2222;
  Hero()->OnEvent(&m);
  EXPECT_EQ(Hero()->idleFaceCount, 1) << "the face's cycle event counts an idle cycle";
  m.i[2] = 0x1111;
  Hero()->OnEvent(&m);
  EXPECT_EQ(Hero()->idleFaceCount, 1) << "the arms' event is the weapons'";
  // The tenth idle cycle looks around.
  faceJournal.clear();
  // One idle cycle was already counted above, so these nine calls are cycles 2 to 10, and entry 1
  // of the journal belongs to cycle 3.
  for (int cycle = 2; cycle <= 10; ++cycle) Hero()->OnFaceAnimEvent(10, 0);
  ASSERT_EQ(faceJournal.size(), 9u);
  EXPECT_EQ(faceJournal[1], "request 1") << "the third cycle";
  // The text "request " is eight characters long, so what follows is the number of the requested
  // animation. The tenth cycle picks one from 2 to 6 and starts the count again.
  const int looking = std::stoi(faceJournal.back().substr(8));
  EXPECT_GE(looking, 2);
  EXPECT_LE(looking, 6);
  EXPECT_EQ(Hero()->idleFaceCount, 0);
}

// The hero takes the first node and the first link of an object for its face or arms, so their
// types have to be checked before they are used as such. Here those places hold a plain object and
// a timer, and the lookups must come back empty instead of casting them.
TEST_F(HeroTest, FirstLinksOfOtherClassesAreNoArmsNorFace) {
  auto* face = new scene::GAME_OBJECT;
  face->SetName("morda");
  (void)face->MakeBones(1);
  face->Attach(new scene::GAME_OBJECT);  // a first node that is no mesh
  (void)face->CreateTimer(1000, 1);      // a first link that is no FreeWalk
  Scene().Add(face, scene::kListDynamic);
  MakeHero();
  (void)hero->CreateTimer(1000, 1);
  // EM_CREATE is handed to the controller directly, so that its lookups run with the timer already
  // hanging on the hero.
  scene::message create = scene::MakeMessage(scene::EM_CREATE, hero->Handle());
  Hero()->OnEvent(&create);
  EXPECT_EQ(Hero()->Hands(), nullptr);
  EXPECT_EQ(Hero()->Face(), nullptr);
  EXPECT_EQ(Hero()->FaceNode(), nullptr);
  Hero()->ChangeHealth(-200);
  EXPECT_EQ(Hero()->deathCount, 0) << "no face, no death presentation";
}

TEST_F(HeroTest, ScreamerSetsTheSoundEffect) {
  MakeHero();
  PostDamage(134, 1.0f);
  Frame(10);
  EXPECT_EQ(Hero()->screamed, 1);
  EXPECT_STREQ(core::cvar::r_effect->String(), "_sound");
}

TEST_F(HeroTest, DumpstateLineCarriesTheHero) {
  MakeHero(vec3_t(100, 200, 0));
  std::string line;
  Hero()->DescribeFields(line);
  // The spaces around a key are part of the check. The one in front keeps it from matching the
  // tail of a longer name, and the one behind a value keeps health=100 from matching a longer
  // number.
  for (const char* key : {" health=100 ", " pos=", " eye=", " heading=", " pitch=", " ground=", " ladder=",
                          " crouch=", " weapon=1 ", " slot=0 ", " face=0 ", " drugged=0 ", " effect=_glow ",
                          " playerView=1", " hint=\"\""}) {
    EXPECT_NE(line.find(key), std::string::npos) << key << " in " << line;
  }
  Hero()->SetHintText("locked");
  // The line is emptied so that the hint found next comes from the second call.
  line.clear();
  Hero()->DescribeFields(line);
  EXPECT_NE(line.find(" hint=\"locked\""), std::string::npos) << line;
}

}  // namespace

namespace {

// What the end-to-end test's level script does: EM_DAMAGE of the police baton to the
// object "hero", its amount a float's bits.
constexpr const char* kHurtScript =
    "#include korvel\n"
    "export ON_CREATE;\n"
    "void ON_CREATE() {\n"
    "  message m;\n"
    "  m.p_target = scene.FindObjectByName(\"hero\");\n"
    "  m.message_id = 14;\n"
    "  m.lparam = 0;\n"
    "  m.rparam = 108;\n"
    "  m.i[7] = 0x41F00000;\n"  // 30.0
    "  m.i[8] = 0;\n"
    "  scene.PostMessage(m);\n"
    "}\n";

// Follows a hit from script text to the hero's health. The script finds its target by name, so the
// hero is made first. Its message carries kind 108 in rparam and the amount in i[7] as the bits of
// a float: 0x41F00000 is 1.875 * 16 = 30. A hit costs at least 1 whatever number is drawn, so the
// loss is certain although its size is random.
TEST_F(HeroTest, AScriptedHitReachesTheHero) {
  MakeHero();
  // The script has to be on disk before CreateController is given its name.
  WriteGameFile("hurt.scv", kHurtScript);
  ClearLog();
  auto* script = new scene::GAME_OBJECT;
  script->SetName("hurt");
  (void)script->MakeBones(1);
  script->CreateController("hurt.scv", nullptr);
  Scene().Add(script, scene::kListDynamic);
  // The object is added by hand, so its EM_CREATE is posted by hand too. It starts ON_CREATE,
  // which posts the damage in turn, and the two frames leave time for both messages to arrive.
  scene::message create = scene::MakeMessage(scene::EM_CREATE, script->Handle());
  (void)Scene().PostMessage(create);
  Frame(10);
  Frame(10);
  EXPECT_LT(game::PlayerHealth(), 100) << NewLog();
  EXPECT_NE(NewLog().find("Попадание мент ударил дубинкой"), std::string::npos) << NewLog();
}

}  // namespace
