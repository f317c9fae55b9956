// The pickable items: where they offer themselves to "hero", how often, what they carry,
// what a clone starts with, and that they save nothing; with a "hero" whose controller
// only records the offers.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ControllerFactory.h"
#include "game/GameFixture.h"
#include "game/PickableWeapon.h"
#include "game/ScriptTimer.h"
#include "objects/ObjectContext.h"
#include "scene/SerialStream.h"

namespace {

using core::vec3_t;
using game::PickableWeaponController;

// Records each EM_COLLISION: lparam, rparam and i[8].
class OfferLog : public scene::ObjectController {
 public:
  void OnEvent(scene::message* m) override {
    if (m->message_id == scene::EM_COLLISION) offers.push_back({m->lparam, m->rparam, m->i[8]});
  }
  // The item's class comes from lparam, its handle from rparam and its ammunition from i[8].
  struct Offer {
    int32_t itemClass, item, amount;
  };
  std::vector<Offer> offers;
};

// Drives items in two ways: Send calls the controller directly, so a test can count single ticks,
// while Frame runs the scene's queue and timers. The hero is optional, and a test that wants one
// makes it before the item gets its EM_CREATE, since that is when the item looks for it.
class PickableWeaponTest : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    context.scene = &Scene();
    objects::InstallObjectContext(&context);
  }
  void TearDown() override {
    // The scene goes first, while the object context is still installed. The context is then
    // uninstalled before the fixture member it points to is destroyed.
    theScene.reset();
    objects::InstallObjectContext(nullptr);
    GameTest::TearDown();
  }
  // The "hero" at position with a controller that records offers.
  OfferLog& MakeHero(vec3_t position) {
    hero = new scene::GAME_OBJECT;
    hero->SetName("hero");
    (void)hero->MakeBones(1);
    (void)hero->SetBonePosition(0, position);
    auto* log = new OfferLog;
    hero->SetController(log);
    log->SetOwner(hero);
    Scene().Add(hero, scene::kListDynamic);
    return *log;
  }
  // Sends no EM_CREATE: until the test sends or posts one, the item has neither looked for a hero
  // nor started its timer.
  scene::GAME_OBJECT* MakeItem(const char* scriptName, vec3_t position, int itemClass = 50) {
    auto* item = new scene::GAME_OBJECT;
    item->SetName("item");
    (void)item->MakeBones(1);
    (void)item->SetBonePosition(0, position);
    item->objectClass = itemClass;
    item->CreateController(scriptName, nullptr);
    Scene().Add(item, scene::kListDynamic);
    return item;
  }
  static PickableWeaponController* ItemOf(scene::GAME_OBJECT* item) {
    return game::ControllerCast<PickableWeaponController>(item->GetController());
  }
  // Bypasses the queue, so the event is handled before the call returns and no frame, and with it
  // no timer tick, comes in between.
  static void Send(scene::GAME_OBJECT* item, int id) {
    scene::message m = scene::MakeMessage(id, item->Handle());
    item->GetController()->OnEvent(&m);
  }
  // The EM_COLLISION records posted since the last call.
  int TakeOffers() {
    // Scans the queue from where the last call stopped. This works only while the queue grows, so
    // tests that use it run no frame between two calls.
    int count = 0;
    for (size_t i = seen; i < Scene().Queue().size(); ++i) {
      if (Scene().Queue()[i].message_id == scene::EM_COLLISION) ++count;
    }
    seen = Scene().Queue().size();
    return count;
  }
  objects::ObjectContext context;
  scene::GAME_OBJECT* hero = nullptr;
  size_t seen = 0;
};

TEST_F(PickableWeaponTest, AnItemOffersItselfInsideTheBoxAroundTheHero) {
  struct Row {
    vec3_t offset;  // item minus hero
    bool isOffered;
    const char* reason;
  };
  // The box is not symmetric. On x and y the item must be less than 80 away; on z it may be less
  // than 80 below, but 170 above still counts and 180 does not.
  const Row rows[] = {
      {{79, 0, 170}, true, "79 aside and 170 above"},
      {{-79, -79, -79}, true, "just inside every lower side"},
      {{0, 0, 180}, false, "180 above is out"},
      {{0, 0, -80}, false, "80 below is out"},
      {{80, 0, 0}, false, "80 aside is out"},
      {{0, -80, 0}, false, "80 aside on y is out"},
  };
  // Away from the origin, so that a test against the item's absolute position instead of its
  // offset from the hero would fail.
  const vec3_t body(1000, -500, 40);
  (void)MakeHero(body);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    scene::GAME_OBJECT* item = MakeItem(
        "_picableweapon_5", vec3_t(body.x + row.offset.x, body.y + row.offset.y, body.z + row.offset.z), 52);
    // The hero's handle is taken here, so the hero has to be in the scene already.
    Send(item, scene::EM_CREATE);
    (void)TakeOffers();
    Send(item, scene::EM_TIME);
    ASSERT_EQ(TakeOffers(), row.isOffered ? 1 : 0);
    if (row.isOffered) {
      const scene::message& offer = Scene().Queue().back();
      EXPECT_EQ(offer.p_target, hero->Handle());
      EXPECT_EQ(offer.lparam, 52) << "the item's class";
      EXPECT_EQ(static_cast<uint32_t>(offer.rparam), item->Handle());
      EXPECT_EQ(offer.i[8], 5) << "the ammunition carried";
      EXPECT_EQ(ItemOf(item)->cooldown, game::kOfferCooldownTicks);
    }
    Scene().DeleteObjectNow(item);
  }
}

TEST_F(PickableWeaponTest, AnOfferComesAgainAfterItsCooldown) {
  struct Row {
    int32_t cooldown;
    const char* reason;
  };
  const Row rows[] = {{game::kOfferCooldownTicks, "after a refused offer"},
                      {game::kDropCooldownTicks, "a weapon the hero just dropped"}};
  (void)MakeHero(vec3_t());
  scene::GAME_OBJECT* item = MakeItem("_picableweapon", vec3_t(10, 10, 10));
  Send(item, scene::EM_CREATE);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    // Set by hand, which also overwrites the cooldown left by the offer that ended the previous
    // row.
    ItemOf(item)->cooldown = row.cooldown;
    (void)TakeOffers();
    // A cooldown of N gives N silent ticks; the offer comes on tick N + 1, not on the one that
    // brings the counter to zero.
    for (int tick = 0; tick < row.cooldown; ++tick) Send(item, scene::EM_TIME);
    EXPECT_EQ(TakeOffers(), 0) << row.cooldown << " silent ticks";
    Send(item, scene::EM_TIME);
    EXPECT_EQ(TakeOffers(), 1) << "then the offer";
  }
}

TEST_F(PickableWeaponTest, WithoutAHeroAnItemOnlyPulsesAndSpins) {
  scene::GAME_OBJECT* item = MakeItem("_picableweapon", vec3_t());
  Send(item, scene::EM_CREATE);
  EXPECT_EQ(ItemOf(item)->hero, 0u);
  (void)TakeOffers();
  // Each tick adds 0.1 to the phase, so 16 ticks end at 1.6.
  for (int tick = 0; tick < 16; ++tick) Send(item, scene::EM_TIME);
  EXPECT_EQ(TakeOffers(), 0);
  EXPECT_NEAR(ItemOf(item)->phase, 1.6f, 1e-4);
  // The 16th tick ran at phase 1.5.
  vec3_t rotation;
  ASSERT_TRUE(item->GetBoneRotation(0, rotation));
  // The angle is eight times the phase, here 12 degrees. The scale below swings by a tenth with
  // the sine of the same phase, here to about 1.1.
  EXPECT_NEAR(rotation.z, 1.5f * 8.0f, 1e-3);
  const scene::Bone* bone = item->FindBone(0);
  ASSERT_NE(bone, nullptr);
  EXPECT_NEAR(bone->scale.x, 1.0f + 0.1f * std::sin(1.5f), 1e-5);
  EXPECT_NEAR(bone->scale.z, bone->scale.x, 1e-6);
}

TEST_F(PickableWeaponTest, ItemsTickOnTheirOwnTimerAndOfferToTheHero) {
  OfferLog& log = MakeHero(vec3_t(0, 0, 0));
  scene::GAME_OBJECT* item = MakeItem("_picableweapon_7", vec3_t(20, 0, 0), 61);
  scene::message create = scene::MakeMessage(scene::EM_CREATE, item->Handle());
  (void)Scene().PostMessage(create);
  Frame(10);
  const game::ScriptTimer* timer = nullptr;
  // Goes through the whole chain but keeps the first timer found.
  for (const scene::ANILINK* link = item->GetAniLink(); link; link = link->GetChild()) {
    if (!timer) timer = game::ScriptTimer::FromLink(link);
  }
  ASSERT_NE(timer, nullptr);
  EXPECT_GE(timer->Interval(), 18);
  EXPECT_LE(timer->Interval(), 22);
  EXPECT_LT(timer->RepeatCount(), 0) << "for as long as the item exists";
  // 100 ms at 18 to 22 ms a tick make four or five ticks, so a missing cooldown would show as more
  // than one offer.
  for (int frame = 0; frame < 10; ++frame) Frame(10);
  ASSERT_EQ(log.offers.size(), 1u) << "once, then the cooldown";
  EXPECT_EQ(log.offers[0].itemClass, 61);
  EXPECT_EQ(static_cast<uint32_t>(log.offers[0].item), item->Handle());
  EXPECT_EQ(log.offers[0].amount, 7);
}

TEST_F(PickableWeaponTest, TheScriptnameGivesTheAmountAndACloneStartsAfresh) {
  struct Row {
    const char* scriptName;
    int amount;
    const char* reason;
  };
  const Row rows[] = {{"_picableweapon", -1, "no number: one clip"},
                      {"_picableweapon_12", 12, "what a dropped ak carries"},
                      {"_picableweaponx", -1, "no separator: no number"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    scene::GAME_OBJECT* item = MakeItem(row.scriptName, vec3_t());
    ASSERT_NE(ItemOf(item), nullptr);
    EXPECT_EQ(ItemOf(item)->amount, row.amount);
    Scene().DeleteObjectNow(item);
  }

  (void)MakeHero(vec3_t(5000, 0, 0));
  auto* pooled = new scene::GAME_OBJECT;
  pooled->SetName("item_ak");
  (void)pooled->MakeBones(1);
  pooled->CreateController("_picableweapon_12", nullptr);
  // The template's running values are made different from fresh ones, so that copying them into
  // the clone would show.
  ItemOf(pooled)->phase = 3.0f;
  ItemOf(pooled)->cooldown = 50;
  Scene().Add(pooled, scene::kListPool);
  scene::GAME_OBJECT* copy = Scene().CloneObject("item_ak");
  ASSERT_NE(copy, nullptr);
  PickableWeaponController* cloned = ItemOf(copy);
  ASSERT_NE(cloned, nullptr);
  EXPECT_EQ(cloned->amount, 12);
  EXPECT_EQ(cloned->phase, 0.0f);
  EXPECT_EQ(cloned->cooldown, 0);
  EXPECT_EQ(cloned->hero, 0u) << "no lookup before its EM_CREATE";
  EXPECT_STREQ(cloned->name, "_picableweapon_12");
  // Delivers the clone's EM_CREATE, which looks up the hero and hangs a timer on the copy.
  Frame(10);
  EXPECT_EQ(cloned->hero, hero->Handle()) << "its EM_CREATE came with the clone";
  bool hasTimer = false;
  for (const scene::ANILINK* link = copy->GetAniLink(); link; link = link->GetChild()) {
    hasTimer = hasTimer || game::ScriptTimer::FromLink(link);
  }
  EXPECT_TRUE(hasTimer);
}

// The item keeps its ammunition in its scriptname: its variables are empty, and bytes
// read into it change nothing.
TEST_F(PickableWeaponTest, AnItemSavesNothingAndReadsBackTheSame) {
  PickableWeaponController item(12);
  // The direction is a global setting that decides whether Serialize reads or writes, so it is set
  // before each change of direction.
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  scene::SerialStream written;
  item.Serialize(&written);
  EXPECT_EQ(written.Size(), 0);
  scene::SerialStream garbage;
  garbage.FromHex("0102030405060708");
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  item.Serialize(&garbage);
  EXPECT_EQ(item.amount, 12);
  scene::SetSerialDirection(scene::SerialDirection::Writing);
  scene::SerialStream again;
  item.Serialize(&again);
  EXPECT_EQ(again.Size(), written.Size());
}

}  // namespace
