// The hero's weapons: keys to arm states, switching, SetHandsState's table, and the
// actions on the arms' events, on stub arms and view models that journal what they are
// asked and a spy on the sounds, the posted EM_DAMAGE and the clones.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>

#include "HeroFixture.h"
#include "game/EffectKit.h"
#include "game/Explosion.h"
#include "game/Grenade.h"
#include "game/HeroWeaponTables.h"
#include "game/Rocket.h"
#include "physics/PhysicsAnimation.h"

namespace {

using core::vec3_t;
using game::HeroController;
using test::StubAnim;

// The codes run without a gap from 210 to 220 (kKeySlot1 + 5), and TearDown relies on that: it
// unbinds the whole range in one loop. A key added here has to stay inside the range or be unbound
// separately.
constexpr int kKeyAttack = 210, kKeyAlt = 211, kKeyReload = 212, kKeyPrev = 213, kKeyNext = 214, kKeySlot1 = 215;

// The handle the tests give weapon w's sound s: "w*10+s+1".
int SoundHandle(int weapon, int sound) { return weapon * 10 + sound + 1; }
// Builds the line the sound spy journals for a restarted sound. For the makarov, weapon 5, sound 0
// gives "restart 51". Handles stay distinct between weapons as long as a weapon has at most ten
// sounds, and the + 1 keeps weapon 0's first sound from being 0.
std::string Restart(int weapon, int sound) { return "restart " + std::to_string(SoundHandle(weapon, sound)); }

// An empty journal gives "" and a single entry gives the entry itself, so comparing with "request
// 95" also proves that nothing else was asked. Two entries would read "request 95|request 95" and
// fail.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "|") + line;
  return text;
}

// A test usually puts a weapon in the hands with Hold, which ends by clearing the journals. It
// then drives the hero either through keys (Press, then Input) or straight through an animation
// event (Event), and compares the journals, the collected damage and the names of new objects with
// what it expects.
class HeroWeaponTest : public test::HeroTest {
 protected:
  // The pool objects come first, then the hero, then the stubs bound to it. The hooks for view
  // models and sounds are set last because they are members of the hero's controller, which exists
  // only after MakeHero.
  void SetUp() override {
    HeroTest::SetUp();
    // Pairs of key code and action number. The slot keys follow the same scheme in the next loop:
    // key 215 + n is bound to action 20 + n for n from 0 to 5.
    const int bindings[][2] = {{kKeyAttack, 6}, {kKeyAlt, 29}, {kKeyReload, 10}, {kKeyPrev, 11}, {kKeyNext, 12}};
    for (const auto& binding : bindings) (void)core::SetKeyBinding(binding[0], binding[1]);
    for (int slot = 0; slot < 6; ++slot) (void)core::SetKeyBinding(kKeySlot1 + slot, 20 + slot);
    // Several rows may use the same model name, and a set gives one pool object per name. Rows
    // with fewer models hold null names, which must be skipped before a std::string is built from
    // them.
    std::set<std::string> names;
    for (const game::ViewModelRow& row : game::kViewModels) {
      for (const char* name : row.names) {
        if (name) names.insert(name);
      }
    }
    for (const std::string& name : names) AddPool(name.c_str());
    for (const char* effect : {"shoot_for_makarov", "groza_shoot", "ak_shoot", "minigun_shoot", "minigun_shoot_2",
                               "horn_notes", "katana_effect", "saw_particles", "wand_effect", "wand_unitaz",
                               "wand_cannabis"}) {
      AddPool(effect);
    }
    MakeHero();
    BindStubs();
    AdvanceTo(250);  // past the 200 ms every start waits
    // The stub for view model n writes to modelJournals[n], which Model(n) reads. There are three
    // journals, so an index above 2 would write outside the array.
    Hero()->viewModelAnimOf = [this](const scene::LINK*, int index) {
      return std::make_unique<StubAnim>(modelJournals[index], 0x3000u + static_cast<uint32_t>(index));
    };
    Hero()->weaponSoundSpy = [this](const std::string& line) { soundJournal.push_back(line); };
    // WeaponTable is global, and this overwrites its sound handles with SoundHandle's numbers, so
    // a journal line tells exactly which weapon's sound was asked for.
    for (int weapon = 0; weapon < game::kWeaponCount; ++weapon) {
      for (int sound = 0; sound < game::kWeaponSoundCount; ++sound) {
        game::WeaponTable[weapon].sounds[sound] = SoundHandle(weapon, sound);
      }
    }
  }
  // The key bindings live outside the fixture, so they are set back to -1 here; otherwise they
  // would still be in force for the next test in the process.
  void TearDown() override {
    for (int code = kKeyAttack; code < kKeySlot1 + 6; ++code) (void)core::SetKeyBinding(code, -1);
    HeroTest::TearDown();
  }

  // The new object is handed over to the scene's pool list, so callers keep the returned pointer
  // only to add parts or to find the object again. With a scriptName it also gets a controller,
  // which tests need when they inspect what a launched clone carries.
  scene::GAME_OBJECT* AddPool(const char* name, const char* scriptName = nullptr) {
    auto* object = new scene::GAME_OBJECT;
    object->SetName(name);
    (void)object->MakeBones(1);
    (void)object->SetBoneBBox(0, 5.0, vec3_t(2, 2, 2));
    object->UpdateBones(1);
    if (scriptName) object->CreateController(scriptName, nullptr);
    Scene().Add(object, scene::kListPool);
    return object;
  }
  // A box the eye looks at, its near face distance units ahead of the eye.
  scene::GAME_OBJECT* Target(float distance, int objectClass = 7, int superclass = 0, const char* name = "target") {
    // The eye is the translation part of bone 1's world matrix, or the origin if the bone is
    // missing. The view runs along +y and the box reaches 20 units each way from its centre, hence
    // the + 20 below: for distance 249 the centre is at 269 and the near face at 249.
    const scene::Bone* bone = hero->FindBone(1);
    const vec3_t eye = bone ? vec3_t(bone->world.m[12], bone->world.m[13], bone->world.m[14]) : vec3_t();
    auto* object = new scene::GAME_OBJECT;
    object->SetName(name);
    (void)object->MakeBones(1);
    (void)object->SetBonePosition(0, vec3_t(eye.x, eye.y + distance + 20.0f, eye.z));
    (void)object->SetBoneBBox(0, 40.0, vec3_t(20, 20, 20));
    object->objectClass = objectClass;
    object->superclass = superclass;
    object->UpdateBones(1);
    Scene().Add(object, scene::kListDynamic);
    // Targets are usually added after Hold has taken its snapshot of names. Without this entry the
    // target itself would show up in Made as something the weapon created.
    namesBefore.insert(name);
    return object;
  }
  // The weapon in the hands now, owned in its slot, clip and reserve as given; the
  // journals cleared.
  void Hold(int weapon, int loaded = 0, int reserve = 0) {
    // Slot, map and counts are in place before ShowWeapon runs, and busy and the journals are
    // reset after it, so the drawing of the weapon leaves no trace in the results. Pressed keys
    // are left as they are; tests that loop over rows call ClearKeys themselves.
    game::WeaponEntry& entry = game::WeaponTable[weapon];
    entry.owned = 1;
    entry.loaded = loaded;
    // A negative ammo index marks a weapon without ammunition, and using it would read outside
    // AmmoTable. The reserve belongs to the ammunition type, not to the weapon.
    if (entry.ammo >= 0) game::AmmoTable[entry.ammo].count = reserve;
    const int slot = weapon == game::kWeaponFists ? 0 : entry.slot;
    game::SlotWeaponMap[slot] = weapon;
    Hero()->currentSlot = slot;
    Hero()->ShowWeapon(weapon);
    Hero()->busy = 0;
    Clear();
  }
  // The face journal is not touched here, so a test that checks it clears it separately. The set
  // of queue positions already seen is kept too, so damage collected before this call does not
  // come back in the next collection.
  void Clear() {
    handsJournal.clear();
    for (auto& journal : modelJournals) journal.clear();
    soundJournal.clear();
    sentDamage.clear();
    namesBefore = AllNames();
  }
  // The names of every object in the dynamic chains (the hero's with its models and
  // what hangs on them included).
  std::multiset<std::string> AllNames() {
    // A multiset keeps equal names apart: with two clones of the same effect the name is held
    // twice, and Made can report the second one.
    std::multiset<std::string> names;
    const auto& roots = Scene().DynamicObjects();
    const std::set<const scene::LINK*> listed(roots.begin(), roots.end());
    for (scene::GAME_OBJECT* root : roots) {
      for (const scene::LINK* node = root; node; node = node->GetChild()) {
        // A listed object hung on another counts once, as its own root.
        if (node != root && listed.count(node)) continue;
        // The chain also holds links that are not game objects. The type test has to come before
        // the static_cast, which would be undefined for those.
        if (node->GetType() == scene::kLinkTypeGameNode) {
          names.insert(static_cast<const scene::GAME_OBJECT*>(node)->GetObjectName());
        }
      }
    }
    return names;
  }
  // The objects made since the last Clear, by name in order.
  std::vector<std::string> Made() {
    // Removes one occurrence from the present names for each name in the snapshot. With {a} before
    // and {a, a, b} now, the result is a and b. Names come out sorted, so expected lists must be
    // alphabetical whatever the order of creation; objects deleted since the snapshot are ignored.
    std::multiset<std::string> now = AllNames();
    for (const std::string& name : namesBefore) {
      auto found = now.find(name);
      if (found != now.end()) now.erase(found);
    }
    return std::vector<std::string>(now.begin(), now.end());
  }
  // Runs the weapon input alone, without a frame, so no game time passes and no animation event
  // arrives unless the test sends it.
  void Input() { Hero()->HandleWeaponInput(); }
  // Frames of 10 ms (a long frame counts less game time) until the game time is timeMs.
  void AdvanceTo(uint32_t timeMs) {
    while (Scene().GetTime() < timeMs) Frame(std::min<uint32_t>(10, timeMs - Scene().GetTime()));
  }
  // Calls the handler directly in place of a running animation, which lets a test send an event in
  // a state the arms have not been asked for. The damage it posts is gathered at once.
  void Event(int event, int state) {
    Hero()->OnWeaponAnimEvent(event, state);
    CollectDamage();
  }
  // The EM_DAMAGE records posted since the last look.
  void CollectDamage() {
    for (const scene::message& m : Scene().Queue()) {
      // A record is known by its position in the queue, so repeated looks take it once. This holds
      // while the queue only grows between looks; the order of the two conditions keeps the
      // positions of other messages out of the set.
      if (m.message_id == scene::EM_DAMAGE && seen.insert(&m - Scene().Queue().data()).second) sentDamage.push_back(m);
    }
  }
  // The message carries integers, and the damage travels as the bit pattern of a float in i[7]. A
  // plain conversion to float would give a meaningless number, so the bits are reinterpreted.
  static float Damage(const scene::message& m) { return std::bit_cast<float>(m.i[7]); }
  std::string Hands() const { return Join(handsJournal); }
  std::string Model(int index) const { return Join(modelJournals[index]); }
  std::string Sounds() const { return Join(soundJournal); }
  // Valid for weapons that use ammunition, since the ammo index is not checked here. The groza's
  // grenades are counted apart from this, in AmmoTable[5].
  int Reserve(int weapon) const { return game::AmmoTable[game::WeaponTable[weapon].ammo].count; }
  // The unchecked cast relies on BindStubs having replaced the hero's arms with a StubAnim during
  // SetUp.
  StubAnim& Arms() { return *static_cast<StubAnim*>(Hero()->Hands()); }

  std::vector<std::string> modelJournals[3];
  std::vector<std::string> soundJournal;
  std::vector<scene::message> sentDamage;
  std::multiset<std::string> namesBefore;
  std::set<ptrdiff_t> seen;
};

// --- input

struct AttackRow {
  int weapon;
  int loaded;
  int reserve;
  int key;
  const char* hands;   // the arms' journal
  const char* model0;  // model[0]'s journal
  int busy;
  const char* reason;
};

// One hero goes through the whole table. The two journals show which states were asked of the arms
// and of the first model. The busy flag is compared as well because an accepted request need not
// set it: the makarov's rapid fire (6) and the igla's alternate rocket leave it at 0.
TEST_F(HeroWeaponTest, AttackKeysAskEachWeaponsState) {
  const AttackRow rows[] = {
      {game::kWeaponFists, 0, 0, kKeyAttack, "request 95", "", 1, "a punch"},
      {game::kWeaponKnife, 0, 0, kKeyAttack, "request 14", "", 1, "a stab"},
      {game::kWeaponAxe, 0, 0, kKeyAttack, "request 39", "", 1, "a chop"},
      {game::kWeaponKatana, 0, 0, kKeyAttack, "request 32", "", 1, "a cut"},
      {game::kWeaponMakarov, 3, 0, kKeyAttack, "request 4", "request 1", 1, "a shot through SetHandsState"},
      {game::kWeaponMakarov, 0, 5, kKeyAttack, "request 5", "request 2", 1, "an empty clip reloads"},
      {game::kWeaponMakarov, 0, 0, kKeyAttack, "", "", 0, "empty and no reserve: nothing"},
      {game::kWeaponAk, 5, 0, kKeyAttack, "request 76", "request 3", 1, "ak fire"},
      {game::kWeaponAk, 0, 5, kKeyAttack, "request 78", "request 1", 1, "ak reload"},
      {game::kWeaponGroza, 5, 0, kKeyAttack, "request 24", "", 1, "groza fire"},
      {game::kWeaponGroza, 0, 5, kKeyAttack, "request 26", "request 1", 1, "groza reload"},
      {game::kWeaponIgla, 0, 2, kKeyAttack, "request 83", "request 3", 1, "a rocket"},
      {game::kWeaponIgla, 0, 0, kKeyAttack, "", "", 0, "no rockets"},
      {game::kWeaponMolotov, 0, 2, kKeyAttack, "request 51", "", 1, "a throw"},
      {game::kWeaponBrick, 0, 2, kKeyAttack, "request 45", "", 1, "a hit with the brick"},
      {game::kWeaponF1, 0, 2, kKeyAttack, "request 70", "request 1", 1, "an armed throw"},
      {game::kWeaponHorn, 0, 0, kKeyAttack, "request 57", "request 1", 1, "a blow"},
      {game::kWeaponSaw, 0, 0, kKeyAttack, "request 102", "", 1, "the saw starts"},
      {game::kWeaponMini, 0, 2, kKeyAttack, "request 89", "request 2", 1, "a shrink shot"},
      {game::kWeaponMini, 0, 0, kKeyAttack, "", "", 0, "no charges"},
      {game::kWeaponMinigun, 50, 0, kKeyAttack, "request 110", "request 1", 1, "spin up"},
      {game::kWeaponMinigun, 0, 50, kKeyAttack, "request 114", "", 1, "minigun reload"},
      {game::kWeaponMinigun, 0, 0, kKeyAttack, "", "", 0, "empty without reserve: not even busy"},
      {game::kWeaponFists, 0, 0, kKeyAlt, "request 96", "", 1, "alternate punch"},
      {game::kWeaponKnife, 0, 0, kKeyAlt, "request 17", "request 4", 1, "a slash"},
      {game::kWeaponAxe, 0, 0, kKeyAlt, "request 40", "", 1, "alternate chop"},
      {game::kWeaponHorn, 0, 0, kKeyAlt, "request 58", "request 2", 1, "alternate blow"},
      {game::kWeaponSaw, 0, 0, kKeyAlt, "request 105", "", 1, "alternate cut"},
      {game::kWeaponMinigun, 0, 0, kKeyAlt, "request 113", "", 1, "butt strike"},
      {game::kWeaponF1, 0, 2, kKeyAlt, "request 71", "request 2", 1, "unarmed throw"},
      {game::kWeaponKatana, 0, 0, kKeyAlt, "", "", 0, "the special cut needs the drug"},
      {game::kWeaponMakarov, 3, 0, kKeyAlt, "request 6", "", 0, "rapid fire starts"},
      {game::kWeaponMakarov, 0, 3, kKeyAlt, "request 5", "request 2", 1, "empty: reload"},
      {game::kWeaponAk, 3, 0, kKeyAlt, "request 77", "request 2", 1, "alternate fire"},
      {game::kWeaponAk, 0, 3, kKeyAlt, "request 78", "request 1", 1, "empty: reload"},
      {game::kWeaponGroza, 5, 0, kKeyAlt, "", "", 0, "no grenades: no launch"},
      {game::kWeaponIgla, 0, 1, kKeyAlt, "request 83", "request 3", 0, "alternate rocket"},
      {game::kWeaponMini, 0, 1, kKeyAlt, "request 90", "request 3", 1, "alternate shrink"},
      {game::kWeaponBrick, 0, 1, kKeyAlt, "request 46", "", 1, "a brick thrown"},
      {game::kWeaponMolotov, 0, 1, kKeyAlt, "", "", 0, "no drink at full health"},
  };
  for (const AttackRow& row : rows) {
    Hold(row.weapon, row.loaded, row.reserve);
    // The key of the row before is still down at this point. Without the release an alternate row
    // could be answered by the attack key.
    ClearKeys();
    Press(row.key);
    Input();
    EXPECT_EQ(Hands(), row.hands) << row.reason;
    EXPECT_EQ(Model(0), row.model0) << row.reason;
    EXPECT_EQ(Hero()->busy, row.busy) << row.reason;
  }
}

// Covers the conditions that the big table shows from the refusing side. The groza has no reserve
// here, yet it launches, because AmmoTable[5] holds one grenade. The alternate key stays down
// through the three parts, and Hold resets busy so the same key is taken again.
TEST_F(HeroWeaponTest, GrozaLaunchesOnlyWithGrenadesAndKatanaCutsOnlyDrugged) {
  Hold(game::kWeaponGroza, 5);
  game::AmmoTable[5].count = 1;
  Press(kKeyAlt);
  Input();
  EXPECT_EQ(Hands(), "request 25");
  Hold(game::kWeaponKatana);
  Hero()->drugged = 1;
  Input();
  EXPECT_EQ(Hands(), "request 34");
  EXPECT_EQ(faceJournal.empty(), false) << "the attacking face";
  Hold(game::kWeaponMolotov, 0, 2);
  // The same key with the molotov asks for nothing at full health; at 60 it asks for state 52, the
  // drink.
  game::PlayerHealth() = 60;
  Input();
  EXPECT_EQ(Hands(), "request 52") << "a drink below full health";
}

// With rounds in the clip the alternate key would ask for state 6. The stub reports 7 as its
// active state, which counts as rapid fire already running, so a held key must not ask for 6
// again.
TEST_F(HeroWeaponTest, RapidFireIsNotRestartedWhileItRuns) {
  Hold(game::kWeaponMakarov, 5);
  Arms().active = 7;
  Press(kKeyAlt);
  Input();
  EXPECT_EQ(Hands(), "");
}

// The stub journals a request even when it refuses it, so the request for 39 appears in both
// halves. What depends on acceptance is the sound. Busy is set to 0 before the second try so that
// nothing but the refusal differs between the two.
TEST_F(HeroWeaponTest, AcceptedOnlyFollowsAnAcceptedRequest) {
  Hold(game::kWeaponAxe);
  Arms().refused = {39};
  Press(kKeyAttack);
  Input();
  EXPECT_EQ(Hands(), "request 39");
  EXPECT_EQ(Sounds(), "") << "a refused chop makes no sound";
  Arms().refused.clear();
  Hero()->busy = 0;
  Input();
  EXPECT_EQ(Sounds(), Restart(game::kWeaponAxe, game::kSoundAttack));
}

// With 5 rounds loaded and 50 in reserve the three keys would ask for states 76, 77 and 78, so the
// empty journal comes from the busy flag. It is set after Hold because Hold resets it.
TEST_F(HeroWeaponTest, BusyTakesNoAttack) {
  for (int key : {kKeyAttack, kKeyAlt, kKeyReload}) {
    Hold(game::kWeaponAk, 5, 50);
    Hero()->busy = 1;
    ClearKeys();
    Press(key);
    Input();
    EXPECT_EQ(Hands(), "") << key;
  }
}

// Two conditions must hold together: something in reserve and a clip below its size, which is 8
// for the makarov, 30 for the ak and 200 for the minigun. Each size is tested from both sides, for
// example 29 reloads and 30 does not.
TEST_F(HeroWeaponTest, ReloadNeedsReserveAndAClipThatIsNotFull) {
  struct Row {
    int weapon, loaded, reserve;
    const char* hands;
    const char* reason;
  };
  const Row rows[] = {
      {game::kWeaponMakarov, 7, 10, "request 5", "one short of 8"},
      {game::kWeaponMakarov, 8, 10, "", "a full clip"},
      {game::kWeaponMakarov, 3, 0, "", "no reserve"},
      {game::kWeaponAk, 29, 1, "request 78", "one short of 30"},
      {game::kWeaponAk, 30, 1, "", "a full ak clip"},
      {game::kWeaponGroza, 0, 1, "request 26", "an empty groza"},
      {game::kWeaponMinigun, 199, 5, "request 114", "one short of 200"},
      {game::kWeaponMinigun, 200, 5, "", "a full minigun"},
      {game::kWeaponIgla, 0, 3, "", "the igla reloads by itself"},
  };
  for (const Row& row : rows) {
    Hold(row.weapon, row.loaded, row.reserve);
    ClearKeys();
    Press(kKeyReload);
    Input();
    EXPECT_EQ(Hands(), row.hands) << row.reason;
  }
}

// If the pause is last seen at time T, input at T + 199 is refused and at T + 200 accepted. Even
// then an attack key that was already down is ignored until it is pressed anew, so a key held
// through a pause does not fire. After that new press, holding it attacks again.
TEST_F(HeroWeaponTest, InputWaits200MsAfterAPauseAndAHeldAttackNeedsANewPress) {
  Hold(game::kWeaponFists);
  core::cvar::m_gamespeed->floatValue = 0.0f;
  Press(kKeyAttack);
  Input();
  EXPECT_EQ(Hands(), "") << "no input while paused";
  core::cvar::m_gamespeed->floatValue = 1.0f;
  const uint32_t pausedAt = Scene().GetTime();
  // The keys are released before the clock moves, so the frames in between run with no attack key
  // down. The journals and busy are reset afterwards, which leaves only the following Input to be
  // judged.
  ClearKeys();
  AdvanceTo(pausedAt + 199);
  Clear();
  Hero()->busy = 0;
  Scene().isPaused = true;  // the frame's mark of the pause
  Press(kKeyAttack);
  Input();
  EXPECT_EQ(Hands(), "") << "199 ms after the pause";
  ClearKeys();
  AdvanceTo(pausedAt + 200);
  Clear();
  Hero()->busy = 0;
  // The last argument marks the key as down since before this frame. The same key at the same time
  // is pressed again below with false, so the two results differ by that mark alone.
  Press(kKeyAttack, true, true);
  Input();
  EXPECT_EQ(Hands(), "") << "held since before the pause";
  EXPECT_FALSE(Scene().isPaused) << "game logic clears the flag it read";
  Press(kKeyAttack, true, false);
  Input();
  EXPECT_EQ(Hands(), "request 95") << "a new press at 200 ms";
  Hero()->busy = 0;
  Clear();
  Press(kKeyAttack, true, true);
  Input();
  EXPECT_EQ(Hands(), "request 95") << "holding fires again once pressed anew";
}

// The first attack proves that the key works in this setup; without it the two empty journals
// would prove nothing. The ladder flag is cleared before the console opens so that each block is
// tested alone.
TEST_F(HeroWeaponTest, NoInputWithTheConsoleOpenOrOnALadder) {
  Hold(game::kWeaponFists);
  Press(kKeyAttack);
  Input();
  EXPECT_EQ(Hands(), "request 95") << "the control";
  Hero()->busy = 0;
  Clear();
  Hero()->onLadder = 1;
  Input();
  EXPECT_EQ(Hands(), "") << "on a ladder";
  Hero()->onLadder = 0;
  console->Toggle();
  ASSERT_TRUE(console->IsOpen());
  Input();
  EXPECT_EQ(Hands(), "") << "the console open";
}

// A slot needs a weapon in its map entry and that weapon must be owned; if not, the key changes
// neither slot nor arms. A valid choice moves currentSlot at once but only asks for the put-away
// (94) and notes the pending weapon. The new weapon comes later, on the arms' events.
TEST_F(HeroWeaponTest, SlotKeysSelectOwnedWeapons) {
  Hold(game::kWeaponFists);
  game::WeaponTable[game::kWeaponMakarov].owned = 1;
  game::SlotWeaponMap[1] = game::kWeaponMakarov;
  game::SlotWeaponMap[2] = game::kWeaponAk;  // in the slot but not owned
  Press(kKeySlot1 + 2);
  Input();
  EXPECT_EQ(Hands(), "") << "a weapon not owned";
  EXPECT_EQ(Hero()->currentSlot, 0);
  ClearKeys();
  Press(kKeySlot1 + 1);
  Input();
  EXPECT_EQ(Hands(), "request 94") << "the fists are put away";
  EXPECT_EQ(Hero()->currentSlot, 1);
  EXPECT_EQ(Hero()->pendingWeapon, game::kWeaponMakarov);
  EXPECT_EQ(Hero()->switching, 255);
}

// Stepping starts from currentSlot, not from the weapon in the hands. That is why the second Input
// moves on from 3 although no event has finished the first switch. From 3 it passes 4 and 5 and
// wraps to 0; backwards from 0 it wraps to 5 and passes down to 3.
TEST_F(HeroWeaponTest, NextAndPreviousSkipEmptySlots) {
  Hold(game::kWeaponFists);
  game::WeaponTable[game::kWeaponIgla].owned = 1;
  game::SlotWeaponMap[3] = game::kWeaponIgla;
  game::SlotWeaponMap[1] = game::kWeaponMakarov;  // not owned
  Press(kKeyNext);
  Input();
  EXPECT_EQ(Hero()->currentSlot, 3) << "1 and 2 skipped";
  Input();
  EXPECT_EQ(Hero()->currentSlot, 0) << "held, it steps again: 4 and 5 skipped, round to 0";
  ClearKeys();
  Press(kKeyPrev);
  Input();
  EXPECT_EQ(Hero()->currentSlot, 3) << "back round from 0";
}

// --- switching

TEST_F(HeroWeaponTest, EachWeaponPutsAwayInItsState) {
  // Indexed by weapon number. Entry 0 is unused because the loop starts at 1, and a new weapon
  // needs a new entry here, or the loop would read past the end.
  const int putAway[] = {0, 94, 13, 38, 31, 3, 75, 23, 82, 50, 69, 44, 88, 56, 101, 63, 109};
  for (int weapon = 1; weapon < game::kWeaponCount; ++weapon) {
    Hold(weapon);
    game::WeaponTable[game::kWeaponFists].owned = 1;
    // Selecting the weapon already in the hands does nothing, as the end of this test shows, so
    // the fists need something else to switch to.
    const int other = weapon == game::kWeaponFists ? game::kWeaponKnife : game::kWeaponFists;
    game::WeaponTable[other].owned = 1;
    Hero()->SelectWeapon(other);
    EXPECT_EQ(Hands(), "request " + std::to_string(putAway[weapon])) << weapon;
    EXPECT_EQ(Hero()->pendingWeapon, other);
  }
  Hold(game::kWeaponKnife);
  Hero()->SelectWeapon(game::kWeaponKnife);
  EXPECT_EQ(Hands(), "") << "the weapon in the hands";
  EXPECT_EQ(Hero()->switching, 0);
}

// A switch takes several steps: SelectSlot asks for the put-away, event 1 asks again while the
// arms have not taken it, and event 2 in state 0 makes the pending weapon current and draws it.
// Until event 2 the old weapon stays in CurrentWeapon.
TEST_F(HeroWeaponTest, SwitchCompletesOnTheArmsEvents) {
  Hold(game::kWeaponAk, 5);
  game::WeaponTable[game::kWeaponMakarov].owned = 1;
  game::SlotWeaponMap[1] = game::kWeaponMakarov;
  // Refusing 75 leaves the switch pending without a put-away under way, which is the situation the
  // retry on event 1 exists for.
  Arms().refused = {75};
  Hero()->SelectSlot(1);
  EXPECT_EQ(Hands(), "request 75");
  EXPECT_EQ(Hero()->pendingWeapon, game::kWeaponMakarov);
  Clear();
  Event(1, 79);
  EXPECT_EQ(Hands(), "request 75") << "event 1 repeats the put-away until the arms take it";
  EXPECT_EQ(game::CurrentWeapon, game::kWeaponAk);
  Clear();
  Arms().refused.clear();
  Event(1, 0);
  EXPECT_EQ(Hands(), "") << "the empty hands have taken the put-away: no new one";
  Event(2, 0);
  EXPECT_EQ(game::CurrentWeapon, game::kWeaponMakarov);
  EXPECT_EQ(Hero()->pendingWeapon, -1);
  EXPECT_EQ(Hero()->switching, 0);
  EXPECT_EQ(Hands(), "request 1") << "the makarov is drawn";
  const char* const names[] = {"makarov_for_hero", "makarov_for_hero_gilza", "makarov_for_hero_obojma"};
  for (int index = 0; index < 3; ++index) {
    ASSERT_NE(Hero()->ViewModel(index), nullptr) << index;
    EXPECT_STREQ(Hero()->ViewModel(index)->GetObjectName(), names[index]);
    // The makarov's three models share bone 26 and have the hero as parent. Other weapons differ:
    // the minigun's second barrel hangs on bone 6.
    EXPECT_EQ(Hero()->ViewModel(index)->ownerBoneId, 26);
    EXPECT_EQ(Hero()->ViewModel(index)->parent, hero);
  }
  Clear();
  Event(1, 2);
  EXPECT_EQ(Hands(), "") << "no switch pending";
}

// Pending names the knife while the current slot holds the makarov, and the makarov is drawn. The
// pending value therefore decides whether event 2 does anything, and the slot's map decides which
// weapon comes. With pending at -1 the event is ignored, even though the slot still holds a
// weapon.
TEST_F(HeroWeaponTest, TheSlotsWeaponWinsOverThePendingOne) {
  Hold(game::kWeaponFists);
  Hero()->pendingWeapon = game::kWeaponKnife;
  Hero()->currentSlot = 1;
  game::SlotWeaponMap[1] = game::kWeaponMakarov;
  Event(2, 0);
  EXPECT_EQ(game::CurrentWeapon, game::kWeaponMakarov);
  EXPECT_EQ(Hands(), "request 1");
  Clear();
  Hero()->pendingWeapon = -1;
  Event(2, 0);
  EXPECT_EQ(Hands(), "") << "nothing pending: the wrap changes nothing";
}

TEST_F(HeroWeaponTest, DeathPutsEverythingAwayAtOnce) {
  Hold(game::kWeaponMinigun, 10);
  ASSERT_NE(Hero()->ViewModel(1), nullptr);
  EXPECT_EQ(Hero()->ViewModel(1)->ownerBoneId, 6) << "the second barrel";
  // 60 lies beyond the weapon numbers and takes another path: the arms are forced into state 0
  // instead of being asked, and the models go and the free hands come within this one call, with
  // no event to wait for.
  Hero()->SelectWeapon(60);
  EXPECT_EQ(Hands(), "force 0/60");
  EXPECT_EQ(Hero()->ViewModel(0), nullptr);
  EXPECT_EQ(Hero()->ViewModel(1), nullptr);
  EXPECT_EQ(game::CurrentWeapon, game::kWeaponFreeHands);
  EXPECT_EQ(Hero()->switching, 0);
}

// Slots are tried in the order 2, 1, 3, 4, 5, 0. What counts is the reserve: in the second row the
// makarov is passed over although its clip holds 5 rounds, and the igla in slot 3 is taken.
// Weapons without ammunition are usable whenever their slot is reached.
TEST_F(HeroWeaponTest, FallBackTakesTheFirstUsableSlotIn213450Order) {
  struct Row {
    int slots[6];
    int reserveAk, reserveIgla;
    int expectedSlot;
    const char* reason;
  };
  const Row rows[] = {
      {{1, 5, 6, 8, -1, -1}, 10, 1, 2, "slot 2 first"},
      {{1, 5, 6, 8, -1, -1}, 0, 1, 3, "the makarov without reserve is no use; the ak neither"},
      {{1, -1, 6, -1, -1, 13}, 0, 0, 5, "the horn needs no ammunition"},
      {{1, -1, -1, -1, -1, -1}, 0, 0, 0, "the fists last"},
      {{1, 2, -1, -1, -1, -1}, 0, 0, 1, "the knife needs no ammunition"},
  };
  for (const Row& row : rows) {
    Hold(game::kWeaponMakarov, 5, 0);
    for (int slot = 0; slot < 6; ++slot) game::SlotWeaponMap[slot] = row.slots[slot];
    game::AmmoTable[1].count = row.reserveAk;
    game::AmmoTable[3].count = row.reserveIgla;
    // Cleared so that the pending weapon checked below must come from this call and not from the
    // row before. The hands are empty right after the call; the weapon found is only pending.
    Hero()->pendingWeapon = -1;
    Hero()->FallBackToUsableWeapon();
    EXPECT_EQ(Hero()->currentSlot, row.expectedSlot) << row.reason;
    EXPECT_EQ(Hero()->pendingWeapon, row.slots[row.expectedSlot]) << row.reason;
    EXPECT_EQ(game::CurrentWeapon, game::kWeaponFreeHands);
    EXPECT_EQ(Hands(), "force 0/0");
    EXPECT_EQ(Hero()->ViewModel(0), nullptr);
  }
}

// --- SetHandsState

TEST_F(HeroWeaponTest, SetHandsStateWalksItsTable) {
  // Checks SetHandsState against its own table, so a new row is covered without a change here. The
  // makarov is held because it has three models, which makes a request to any of the three indexes
  // visible.
  for (const game::HandsStateRow& row : game::kHandsStates) {
    Hold(game::kWeaponMakarov);  // three models
    // Busy starts at the opposite of what the row should set, so a missing write is noticed. A row
    // with a negative value leaves the flag alone: it starts at 1 and must still be 1 afterwards.
    // The 7 in burstShots serves the same purpose.
    Hero()->busy = row.busy == 1 ? 0 : 1;
    Hero()->burstShots = 7;
    Hero()->SetHandsState(row.state);
    EXPECT_EQ(Hands(), "request " + std::to_string(row.state));
    for (int index = 0; index < 3; ++index) {
      EXPECT_EQ(Model(index), row.models[index] >= 0 ? "request " + std::to_string(row.models[index]) : "")
          << row.state << " model " << index;
    }
    if (row.soundPlay == game::SoundPlay::None) {
      EXPECT_EQ(Sounds(), "") << row.state;
    } else {
      // The handle is built from the weapon named in the row, not from the one in the hands, since
      // the makarov is held for all the rows.
      const int handle = SoundHandle(row.soundWeapon, row.sound);
      EXPECT_EQ(Sounds(), (row.soundPlay == game::SoundPlay::Restart ? "restart " : "play ") + std::to_string(handle))
          << row.state;
    }
    EXPECT_EQ(Hero()->busy, row.busy >= 0 ? row.busy : (row.busy == 1 ? 0 : 1)) << row.state;
    EXPECT_EQ(Hero()->burstShots, row.resetsBurst ? 0 : 7) << row.state;
  }
}

TEST_F(HeroWeaponTest, SetHandsStateSpotChecks) {
  EXPECT_EQ(game::FindHandsStateRow(3), nullptr) << "a put-away changes nothing but the arms";
  const game::HandsStateRow* row = game::FindHandsStateRow(110);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->soundWeapon, game::kWeaponMinigun);
  EXPECT_EQ(row->sound, game::kSoundSpinUp);
  EXPECT_EQ(row->soundPlay, game::SoundPlay::Restart);
  EXPECT_EQ(game::FindHandsStateRow(78)->soundPlay, game::SoundPlay::Play) << "the ak's reload plays on";
  // A refused state changes nothing else.
  Hold(game::kWeaponMakarov, 5);
  // The arms are asked before anything else changes. If they refuse, the models and busy must stay
  // as they were, or the gun would move and block input while the arms do something else.
  Arms().refused = {4};
  Hero()->SetHandsState(4);
  EXPECT_EQ(Model(0), "");
  EXPECT_EQ(Hero()->busy, 0);
  // Without the model, only what exists moves.
  Hold(game::kWeaponKnife);
  // State 5 belongs to the makarov, but the knife has a model at index 0, so that one receives its
  // request. Indexes without a model are passed over.
  Hero()->SetHandsState(5);
  EXPECT_EQ(Model(0), "request 2");
  EXPECT_EQ(Model(1), "");
}

// insert reports false for a key already present, so a repeated combination of weapon, state and
// event fails here. Two such rows would leave it unclear which action an event stands for.
TEST_F(HeroWeaponTest, EventRowsAreUnique) {
  std::set<std::tuple<int, int, int>> keys;
  for (int index = 0; index < game::kWeaponEventCount; ++index) {
    const game::WeaponEventRow& row = game::kWeaponEvents[index];
    EXPECT_TRUE(keys.insert({row.weapon, row.state, row.event}).second) << row.weapon << "/" << row.state;
    EXPECT_NE(row.action, nullptr);
  }
}

// --- the actions

TEST_F(HeroWeaponTest, MakarovWithOneShotAndNoReserveFiresOnceAndResetsTheFace) {
  // The last round. Event 10 of state 4 fires it and event 11 ends the shot. With nothing in the
  // clip or the reserve, the end of the shot asks for no reload and puts the face back to idle.
  Hold(game::kWeaponMakarov, 1, 0);
  Target(500.0f);
  Event(10, 4);
  ASSERT_EQ(sentDamage.size(), 1u);
  EXPECT_EQ(sentDamage[0].rparam, game::kWeaponMakarov);
  EXPECT_FLOAT_EQ(Damage(sentDamage[0]), 20.0f);
  EXPECT_EQ(game::WeaponTable[game::kWeaponMakarov].loaded, 0);
  EXPECT_EQ(Made(), std::vector<std::string>{"shoot_for_makarov"});
  EXPECT_EQ(Sounds(), Restart(game::kWeaponMakarov, game::kSoundAttack));
  Clear();
  faceJournal.clear();
  Event(11, 4);
  EXPECT_EQ(Hands(), "") << "no reload starts";
  EXPECT_EQ(Hero()->faceKind, game::kFaceIdle);
  EXPECT_EQ(sentDamage.size(), 0u);
}

// Event 9 of state 5 moves the rounds, taking the smaller of the gap in the clip and the reserve.
// An empty clip takes 8 of 11 and leaves 3; a clip with 6 takes 2 and leaves 1; an empty clip then
// gets the last one.
TEST_F(HeroWeaponTest, MakarovReloadsFromTheReserve) {
  Hold(game::kWeaponMakarov, 0, 11);
  Event(11, 4);
  EXPECT_EQ(Hands(), "request 5");
  EXPECT_EQ(Hero()->busy, 1);
  Event(9, 5);
  EXPECT_EQ(game::WeaponTable[game::kWeaponMakarov].loaded, 8);
  EXPECT_EQ(Reserve(game::kWeaponMakarov), 3);
  game::WeaponTable[game::kWeaponMakarov].loaded = 6;
  Event(9, 5);
  EXPECT_EQ(game::WeaponTable[game::kWeaponMakarov].loaded, 8);
  EXPECT_EQ(Reserve(game::kWeaponMakarov), 1);
  game::WeaponTable[game::kWeaponMakarov].loaded = 0;
  Event(9, 5);
  EXPECT_EQ(game::WeaponTable[game::kWeaponMakarov].loaded, 1) << "what is left";
  EXPECT_EQ(Reserve(game::kWeaponMakarov), 0);
}

// Events 9 and 10 of state 24 fire one round each, so 5 becomes 3. With one round left, event 9
// uses it and asks for the reload at once, and event 10 of the same cycle must then do nothing.
// The rounds arrive on event 10 of state 26.
TEST_F(HeroWeaponTest, GrozaFiresTwicePerCycleThenReloads) {
  Hold(game::kWeaponGroza, 5, 30);
  Target(500.0f);
  Press(kKeyAttack);
  Event(9, 24);
  Event(10, 24);
  EXPECT_EQ(sentDamage.size(), 2u);
  EXPECT_EQ(game::WeaponTable[game::kWeaponGroza].loaded, 3);
  EXPECT_EQ(Hands(), "request 24") << "held: the cycle goes on";
  // With 1 left: one shot, then the reload.
  game::WeaponTable[game::kWeaponGroza].loaded = 1;
  Clear();
  Event(9, 24);
  EXPECT_EQ(sentDamage.size(), 1u);
  EXPECT_EQ(Hands(), "request 26");
  Event(10, 24);
  EXPECT_EQ(sentDamage.size(), 1u) << "no second shot from an empty clip";
  Event(10, 26);
  EXPECT_EQ(game::WeaponTable[game::kWeaponGroza].loaded, 30);
}

// One event 9 fires both barrels and takes 2 rounds, so 3 becomes 1. The next has a single round,
// fires one barrel and ends at 0 instead of going negative. With no reserve the empty gun spins
// down through state 112 although the key is still held.
TEST_F(HeroWeaponTest, MinigunSpendsTwoPerEventNineOneBarrelWithOneLeft) {
  Hold(game::kWeaponMinigun, 3, 0);
  Target(500.0f);
  Press(kKeyAttack);
  Event(9, 111);
  EXPECT_EQ(sentDamage.size(), 2u);
  EXPECT_EQ(game::WeaponTable[game::kWeaponMinigun].loaded, 1);
  EXPECT_EQ(Hands(), "") << "held with shots left: firing goes on";
  Clear();
  Event(9, 111);
  EXPECT_EQ(sentDamage.size(), 1u) << "one barrel";
  EXPECT_EQ(Made(), std::vector<std::string>{"minigun_shoot"});
  EXPECT_EQ(game::WeaponTable[game::kWeaponMinigun].loaded, 0);
  EXPECT_EQ(Hands(), "request 112") << "empty without reserve spins down";
  for (const scene::message& m : sentDamage) EXPECT_EQ(m.rparam, game::kDamageMinigun);
}

// The rows sit just inside and just outside the ranges of 250 for the knife and 200 for the fists,
// so a small change to either range shows up.
TEST_F(HeroWeaponTest, HitsReachOnlyInsideTheirRange) {
  struct Row {
    int weapon;
    int event, state;
    float distance;
    size_t hits;
    const char* reason;
  };
  const Row rows[] = {
      {game::kWeaponKnife, 9, 15, 249.0f, 1, "a knife at 249"},
      {game::kWeaponKnife, 9, 15, 251.0f, 0, "a knife at 251 misses"},
      {game::kWeaponFists, 10, 95, 199.0f, 1, "a punch at 199"},
      {game::kWeaponFists, 10, 95, 201.0f, 0, "a punch at 201 misses"},
      {game::kWeaponAxe, 10, 39, 299.0f, 1, "the axe reaches 300"},
      {game::kWeaponBrick, 10, 45, 211.0f, 0, "the brick reaches 210"},
  };
  for (const Row& row : rows) {
    Hold(row.weapon, 0, 1);
    scene::GAME_OBJECT* target = Target(row.distance);
    Event(row.event, row.state);
    EXPECT_EQ(sentDamage.size(), row.hits) << row.reason;
    // The target must go before the next row. The one at 249 would otherwise stand in front of the
    // one at 251 and be hit in its place.
    Scene().DeleteObjectNow(target);
  }
}

// The victim's class and superclass are both needed for a bonus: class 9 with superclass 2 takes 4
// x 35 = 140 from the axe, class 9 with superclass 0 just 35. The drug multiplies the katana's 50
// to 500. The message also carries the damage kind in rparam and the hero's handle in lparam.
TEST_F(HeroWeaponTest, DamageByVictimAndDrug) {
  struct Row {
    int weapon, event, state, objectClass, superclass;
    int drugged;
    int kind;
    float damage;
    const char* reason;
  };
  const Row rows[] = {
      {game::kWeaponAxe, 10, 39, 9, 2, 0, game::kWeaponAxe, 140.0f, "the grandmother takes 4 x w_axe"},
      {game::kWeaponAxe, 10, 39, 9, 0, 0, game::kWeaponAxe, 35.0f, "class 9 of another superclass"},
      {game::kWeaponHorn, 11, 57, 26, 2, 0, game::kWeaponHorn, 100.0f, "the alien takes 5 x w_horn"},
      {game::kWeaponHorn, 11, 57, 9, 2, 0, game::kWeaponHorn, 20.0f, "others the plain horn"},
      {game::kWeaponKatana, 10, 32, 7, 0, 1, game::kWeaponKatana, 500.0f, "drugged: 10 x"},
      {game::kWeaponMinigun, 10, 113, 7, 0, 0, game::kDamageBrick, 35.0f, "the butt strike: kind 11, w_axe"},
      {game::kWeaponKatana, 10, 32, 7, 0, 0, game::kWeaponKatana, 50.0f, "a katana cut"},
  };
  for (const Row& row : rows) {
    Hold(row.weapon, 0, 1);
    Hero()->drugged = static_cast<uint8_t>(row.drugged);
    scene::GAME_OBJECT* target = Target(100.0f, row.objectClass, row.superclass);
    Event(row.event, row.state);
    ASSERT_EQ(sentDamage.size(), 1u) << row.reason;
    EXPECT_EQ(sentDamage[0].rparam, row.kind) << row.reason;
    EXPECT_FLOAT_EQ(Damage(sentDamage[0]), row.damage) << row.reason;
    EXPECT_EQ(static_cast<uint32_t>(sentDamage[0].lparam), hero->Handle());
    Scene().DeleteObjectNow(target);
    Hero()->drugged = 0;
  }
}

TEST_F(HeroWeaponTest, DruggedScattersFourTimesWider) {
  // The same random draws with and without the drug: the shot's angle off the view
  // grows fourfold (to first order).
  auto offAxis = [this](uint8_t drugged) {
    Hold(game::kWeaponAk, 5);
    Hero()->drugged = drugged;
    scene::GAME_OBJECT* target = Target(300.0f);
    (void)Scene().Queue();
    // The same seed before both shots gives the same random draws, so the drug is the one
    // difference between them. Without it the ratio would depend on chance.
    core::SeedRandom(7);
    Hero()->HeroAttack(30000.0f, 0.01f);
    CollectDamage();
    Scene().DeleteObjectNow(target);
    EXPECT_EQ(sentDamage.size(), 1u);
    // ASSERT_EQ cannot be used in a lambda that returns a value, so an empty result is reported by
    // the EXPECT above and left here. The 0 then fails the check that plain is greater than 0.
    if (sentDamage.empty()) return 0.0f;
    const scene::message& m = sentDamage[0];
    const float dx = std::bit_cast<float>(m.i[3]) - std::bit_cast<float>(m.i[0]);
    const float dz = std::bit_cast<float>(m.i[5]) - std::bit_cast<float>(m.i[2]);
    const float dy = std::bit_cast<float>(m.i[4]) - std::bit_cast<float>(m.i[1]);
    // Sideways offset divided by the distance forward, which is the tangent of the angle off the
    // +y view. The tangent is not quite proportional to the angle, hence the tolerance of 0.2
    // around 4.
    return std::hypot(dx, dz) / dy;
  };
  const float plain = offAxis(0);
  const float drugged = offAxis(1);
  EXPECT_GT(plain, 0.0f);
  EXPECT_NEAR(drugged / plain, 4.0f, 0.2f);
}

// Distances are in hundredths of a metre and the log prints metres: the target at 150 units reads
// 1.50 and the fists' range of 200 reads 2.00.
TEST_F(HeroWeaponTest, HeroAttackLogsItsLine) {
  Hold(game::kWeaponFists);
  Target(150.0f);
  ClearLog();
  Event(10, 95);
  EXPECT_NE(NewLog().find("Попал в объект target, дистанция 1.50 м, атака на 2.00 м"),
            std::string::npos)
      << NewLog();
}

// The key press locks the victim and starts state 64; the effect comes later, on event 10. The
// lock is kept as a handle and not as a pointer, so a victim deleted in between can be noticed.
// The arms then return through 66 and the reserve stays at 3.
TEST_F(HeroWeaponTest, WandWhoseVictimIsGoneReturnsToRestAndSpendsNothing) {
  Hold(game::kWeaponWand, 0, 3);
  scene::GAME_OBJECT* victim = Target(300.0f, 7, 2, "victim");
  Press(kKeyAttack);
  Input();
  EXPECT_EQ(Hero()->lockTarget, victim->Handle());
  EXPECT_EQ(Hands(), "request 64");
  Scene().DeleteObjectNow(victim);
  Clear();
  Event(10, 64);
  EXPECT_EQ(Hands(), "request 66");
  EXPECT_EQ(Reserve(game::kWeaponWand), 3);
  EXPECT_TRUE(Made().empty());
}

// The successful case of the same sequence: event 10 creates two objects, takes one charge and
// clears the lock.
TEST_F(HeroWeaponTest, WandTurnsAMonsterIntoAPropOnce) {
  Hold(game::kWeaponWand, 0, 2);
  scene::GAME_OBJECT* victim = Target(300.0f, 7, 2, "victim");
  Press(kKeyAttack);
  Input();
  Clear();
  Event(10, 64);
  EXPECT_EQ(Made(), (std::vector<std::string>{"wand_cannabis", "wand_effect"}));
  EXPECT_EQ(Reserve(game::kWeaponWand), 1);
  EXPECT_EQ(Hero()->lockTarget, 0u);
  EXPECT_EQ(Hands(), "request 66");
  (void)victim;
}

// The target is judged when the key is pressed, before any state is asked for, so a refusal leaves
// busy at 0. Class 20 is refused although it has the same superclass as the class 7 victim that
// the wand accepts.
TEST_F(HeroWeaponTest, WandRefusesTheProofMonstersAndWalls) {
  Hold(game::kWeaponWand, 0, 2);
  scene::GAME_OBJECT* spider = Target(300.0f, 20, 2, "spider");
  Press(kKeyAttack);
  Input();
  EXPECT_EQ(Hands(), "");
  EXPECT_EQ(Hero()->busy, 0);
  Scene().DeleteObjectNow(spider);
  Input();
  EXPECT_EQ(Hands(), "") << "nothing ahead";
}

TEST_F(HeroWeaponTest, AThrownBrickIsAFreeObjectWithFuseMinusTwo) {
  scene::GAME_OBJECT* pool = Scene().Pool().Find("brick_for_hero");
  ASSERT_NE(pool, nullptr);
  // The plain pool brick is replaced by one with a controller and a physics body, which a real
  // throw needs. This has to happen before Hold, because the brick in the hand is made from the
  // pool object.
  Scene().DeleteObjectNow(pool);
  pool = AddPool("brick_for_hero", "_grenade");
  auto* body = new physics::PhysicsAnimation(pool);
  pool->AppendAniLink(body);
  Hold(game::kWeaponBrick, 0, 2);
  scene::GAME_OBJECT* model = Hero()->ViewModel(0);
  ASSERT_NE(model, nullptr);
  Event(10, 46);
  EXPECT_EQ(Hero()->ViewModel(0), nullptr) << "model[0] forgotten";
  EXPECT_EQ(model->parent, nullptr) << "out of the hand";
  const auto& dynamic = Scene().DynamicObjects();
  // The thrown object is the same one that was in the hand, not a copy: it loses its parent,
  // becomes a root of the dynamic list and keeps its controller.
  EXPECT_NE(std::find(dynamic.begin(), dynamic.end(), model), dynamic.end());
  auto* grenade = game::ControllerCast<game::GrenadeController>(model->GetController());
  ASSERT_NE(grenade, nullptr);
  EXPECT_EQ(grenade->fuse, -2);
  EXPECT_FLOAT_EQ(grenade->damage, 50.0f);
  EXPECT_EQ(Reserve(game::kWeaponBrick), 1);
  // The clip wraps within the update: event 10 again. The brick has gone; nothing more.
  Event(10, 46);
  EXPECT_EQ(Reserve(game::kWeaponBrick), 1) << "one brick spent";
  Event(11, 46);
  EXPECT_NE(Hero()->ViewModel(0), nullptr) << "a new brick in the hand";
  EXPECT_EQ(game::CurrentWeapon, game::kWeaponBrick);
}

// Here the pool brick has no body, and the throw still costs it. With the reserve at 0, event 11
// cannot show a new brick, so it clears the slot and the ownership and falls back to another
// weapon, which here leaves the fists.
TEST_F(HeroWeaponTest, TheLastBrickEmptiesSlotFour) {
  Hold(game::kWeaponBrick, 0, 1);
  Event(10, 46);
  EXPECT_EQ(Reserve(game::kWeaponBrick), 0) << "a model without a body is spent too";
  EXPECT_EQ(Hero()->ViewModel(0), nullptr);
  Event(11, 46);
  EXPECT_EQ(game::SlotWeaponMap[4], -1);
  EXPECT_EQ(game::WeaponTable[game::kWeaponBrick].owned, 0);
  EXPECT_EQ(Hero()->pendingWeapon, game::kWeaponFists) << "the fists of slot 0";
}

TEST_F(HeroWeaponTest, LaunchesWithoutTheirModelSpendNothing) {
  struct Row {
    int weapon, event, state;
    const char* reason;
  };
  const Row rows[] = {
      {game::kWeaponIgla, 10, 83, "a rocket"},
      {game::kWeaponMini, 10, 89, "a shrink charge"},
      {game::kWeaponGroza, 15, 25, "a groza grenade"},
      {game::kWeaponF1, 11, 70, "a thrown f1"},
  };
  for (const Row& row : rows) {
    Hold(row.weapon, 0, 3);
    // The groza's launch draws on this count and not on its own reserve, so both are filled and
    // both are checked.
    game::AmmoTable[5].count = 3;
    // Hold has just created the models, so they are removed afterwards. The launch then has no
    // object to start from and must stop before it takes ammunition.
    Hero()->DeleteViewModels();
    Event(row.event, row.state);
    EXPECT_EQ(Reserve(row.weapon), 3) << row.reason;
    EXPECT_EQ(game::AmmoTable[5].count, 3) << row.reason;
    EXPECT_TRUE(Made().empty()) << row.reason;
  }
}

TEST_F(HeroWeaponTest, IglasRocketCarriesTheLaunchersValues) {
  // The pool rocket is given the "_rocket" controller because the values under test are written to
  // the clone's controller; a bare object would have nowhere to hold them.
  AddPool("hero_rocket", "_rocket");
  Hold(game::kWeaponIgla, 0, 2);
  Event(10, 83);
  ASSERT_EQ(Made(), std::vector<std::string>{"hero_rocket"});
  scene::GAME_OBJECT* rocket = nullptr;
  for (scene::GAME_OBJECT* object : Scene().DynamicObjects()) {
    if (std::string(object->GetObjectName()) == "hero_rocket") rocket = object;
  }
  ASSERT_NE(rocket, nullptr);
  auto* controller = game::ControllerCast<game::RocketController>(rocket->GetController());
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->shooter, hero->Handle());
  EXPECT_EQ(controller->fuel, 1);
  EXPECT_EQ(controller->homing, 0);
  EXPECT_EQ(controller->flying, 1);
  EXPECT_EQ(controller->launchState, 4);
  EXPECT_FLOAT_EQ(controller->explosionPower, 200.0f);
  EXPECT_EQ(controller->mode, 0);
  EXPECT_EQ(Reserve(game::kWeaponIgla), 1);
  EXPECT_EQ(Sounds(), Restart(game::kWeaponIgla, game::kSoundAttack));
}

// The event is sent directly, so the drug that the key press demands does not have to be set. The
// blast's power is written to the controller of the second clone.
TEST_F(HeroWeaponTest, KatanasSpecialCutGivesPower300) {
  AddPool("katana_effect_2", "_explosion_katana");
  Hold(game::kWeaponKatana);
  Event(10, 34);
  EXPECT_EQ(Made(), (std::vector<std::string>{"katana_effect", "katana_effect_2"}));
  scene::GAME_OBJECT* blast = nullptr;
  for (scene::GAME_OBJECT* object : Scene().DynamicObjects()) {
    if (std::string(object->GetObjectName()) == "katana_effect_2") blast = object;
  }
  ASSERT_NE(blast, nullptr);
  auto* explosion = game::ControllerCast<game::ExplosionController>(blast->GetController());
  ASSERT_NE(explosion, nullptr);
  EXPECT_FLOAT_EQ(explosion->power, 300.0f);
}

// Event 1 in a weapon's own rest or walk state is what frees the hero for the next action. The
// match includes the weapon: state 4 belongs to the makarov, so with the ak in the hands it leaves
// busy at 1.
TEST_F(HeroWeaponTest, RestAndWalkEventsEndAnAction) {
  struct Row {
    int weapon, state;
    int busyAfter;
    const char* reason;
  };
  const Row rows[] = {
      {game::kWeaponMakarov, 10, 0, "the makarov's rest"},
      {game::kWeaponMakarov, 2, 0, "the makarov's walk"},
      {game::kWeaponBrick, 43, 1, "the brick's walk ends nothing"},
      {game::kWeaponBrick, 47, 0, "the brick's rest"},
      {game::kWeaponAk, 4, 1, "another weapon's state"},
  };
  for (const Row& row : rows) {
    Hold(row.weapon);
    Hero()->busy = 1;
    Event(1, row.state);
    EXPECT_EQ(Hero()->busy, row.busyAfter) << row.reason;
  }
  Hold(game::kWeaponMini);
  Event(1, 91);
  EXPECT_EQ(Model(0), "request 1") << "the mini's rest resets its model, busy or not";
}

// The ladder blocks events as well as keys, so a shot begun before climbing neither spends a round
// nor does damage.
TEST_F(HeroWeaponTest, NoEventsOnALadder) {
  Hold(game::kWeaponMakarov, 3);
  Target(300.0f);
  Hero()->onLadder = 1;
  Event(10, 4);
  EXPECT_EQ(game::WeaponTable[game::kWeaponMakarov].loaded, 3);
  EXPECT_TRUE(sentDamage.empty());
}

}  // namespace

namespace {

// In the arsenal part an entry reads weapon:loaded/reserve, so 5:8/16 is the makarov with 8 loaded
// and 16 left. In the second dump busy is still 1 from the shot, because the put-away state 3 has
// no row in SetHandsState's table.
TEST_F(HeroWeaponTest, DumpstateCarriesTheWeapons) {
  Hold(game::kWeaponMakarov, 8, 16);
  Hero()->SetHandsState(4);
  std::string line;
  Hero()->DescribeFields(line);
  EXPECT_NE(line.find(" arms=4 busy=1 switching=0 pending=-1 arsenal=1:0/0,5:8/16"), std::string::npos) << line;
  game::WeaponTable[game::kWeaponKnife].owned = 1;
  // The knife takes over slot 0, yet the fists remain in the expected line: the list follows
  // ownership and not the slot map.
  game::SlotWeaponMap[0] = game::kWeaponKnife;
  Hero()->SelectWeapon(game::kWeaponKnife);
  line.clear();
  Hero()->DescribeFields(line);
  EXPECT_NE(line.find(" arms=3 busy=1 switching=255 pending=2 arsenal=1:0/0,2:0/0,5:8/16"), std::string::npos)
      << line;
}

}  // namespace
