// The pickups the build wrote into the play level ("map play"), loaded by the scene's own
// loader with the real controllers: each item is a pickable item of its class carrying
// one clip, lies apart from the others and from the ways the hero's tests walk, and
// offers itself to a "hero" standing on it; the pool holds the items a swap drops.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "GameFixture.h"
#include "game/PickableWeapon.h"
#include "objects/ObjectContext.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(KORVEL_SOURCE_DIR) / "data";

struct ItemRow {
  const char* name;
  int itemClass;
};

constexpr ItemRow kItems[] = {
    {"pickup_makarov", 50}, {"pickup_makarov_bullets", 41}, {"pickup_health", 40}, {"pickup_key", 49},
    {"pickup_glimmo", 75},  {"pickup_knife", 65},           {"pickup_katana", 70},
};

// Records the class code of each item offered to it.
class OfferLog : public scene::ObjectController {
 public:
  void OnEvent(scene::message* m) override {
    if (m->message_id == scene::EM_COLLISION) offered.push_back(m->lparam);
  }
  std::vector<int> offered;
};

class SamplePlayItemsTest : public test::GameTest {
 protected:
  void SetUp() override {
    if (!fs::exists(kData / "start_level_play.xml")) GTEST_SKIP() << "the sample game is not built";
    GameTest::SetUp();
    context.scene = &Scene();
    objects::InstallObjectContext(&context);
    // The level without its includes: the items, not the hero's kit, are what is read.
    fs::copy(kData / "start_level_play.xml", root / "start_level_play.xml");
    Scene().LoadLevel("start_level_play.xml");
  }
  void TearDown() override {
    if (IsSkipped()) return;
    theScene.reset();
    objects::InstallObjectContext(nullptr);
    GameTest::TearDown();
  }
  static game::PickableWeaponController* ItemOf(const scene::GAME_OBJECT* object) {
    return object ? game::ControllerCast<game::PickableWeaponController>(object->GetController()) : nullptr;
  }
  objects::ObjectContext context;
};

TEST_F(SamplePlayItemsTest, TheItemsAreApartAndOfferThemselvesToAHeroOnThem) {
  auto* hero = new scene::GAME_OBJECT;
  hero->SetName("hero");
  (void)hero->MakeBones(1);
  auto* log = new OfferLog;
  hero->SetController(log);
  log->SetOwner(hero);
  Scene().Add(hero, scene::kListDynamic);
  Frame(10);  // every item's EM_CREATE finds the hero

  for (const ItemRow& row : kItems) {
    SCOPED_TRACE(row.name);
    const scene::GAME_OBJECT* item = Find(row.name);
    ASSERT_NE(item, nullptr) << LogText();
    EXPECT_EQ(item->objectClass, row.itemClass);
    ASSERT_NE(ItemOf(item), nullptr);
    EXPECT_EQ(ItemOf(item)->amount, -1) << "one clip";
    EXPECT_EQ(ItemOf(item)->hero, hero->Handle());
    core::vec3_t at;
    ASSERT_TRUE(item->GetBonePosition(0, at));
    // The hero's tests walk ahead along y 256 from x 128, and right along x 128 down to
    // the -y wall.
    EXPECT_TRUE(std::fabs(at.y - 256.0f) >= game::kOfferSide || at.z > 100.0f) << "off the way ahead";
    EXPECT_TRUE(std::fabs(at.x - 128.0f) >= game::kOfferSide || at.y >= 256.0f + game::kOfferSide)
        << "off the way right";
    for (const ItemRow& other : kItems) {
      core::vec3_t there;
      if (&other == &row || !Find(other.name)->GetBonePosition(0, there)) continue;
      const bool isApart = std::fabs(at.x - there.x) >= game::kOfferSide ||
                           std::fabs(at.y - there.y) >= game::kOfferSide || std::fabs(at.z - there.z) >= 80.0f;
      EXPECT_TRUE(isApart) << "offered together with " << other.name;
    }
  }

  // The hero on the makarov, just below it: it alone offers itself.
  core::vec3_t makarov;
  ASSERT_TRUE(Find("pickup_makarov")->GetBonePosition(0, makarov));
  (void)hero->SetBonePosition(0, core::vec3_t(makarov.x, makarov.y, 0.0f));
  for (int frame = 0; frame < 10; ++frame) Frame(10);
  ASSERT_FALSE(log->offered.empty());
  for (int itemClass : log->offered) EXPECT_EQ(itemClass, 50);
}

TEST_F(SamplePlayItemsTest, ThePoolHoldsTheItemsASwapDrops) {
  for (const char* name : {"item_knife", "item_katana", "item_makarov"}) {
    const scene::GAME_OBJECT* item = nullptr;
    for (const scene::GAME_OBJECT* object : Scene().Pool().objects) {
      if (std::string(object->name) == name) item = object;
    }
    ASSERT_NE(item, nullptr) << name;
    EXPECT_NE(ItemOf(item), nullptr) << name << ": a dropped weapon lies as a pickable item";
  }
}

}  // namespace
