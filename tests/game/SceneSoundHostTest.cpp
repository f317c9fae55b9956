// The scene's sound host: owner positions on the main thread and, while a level load
// holds the frame up, from the watchdog thread; EM_SOUND to the owner. The threaded test
// runs under ThreadSanitizer.
#include "game/SceneSoundHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "scene/SceneFixture.h"

namespace {

using core::vec3_t;

class SceneSoundHostTest : public test::SceneTest {
 protected:
  void SetUp() override {
    test::SceneTest::SetUp();
    host = std::make_unique<game::SceneSoundHost>(Scene());
  }
  void TearDown() override {
    host.reset();
    test::SceneTest::TearDown();
  }
  std::unique_ptr<game::SceneSoundHost> host;
};

TEST_F(SceneSoundHostTest, AnOwnerStandsAtItsBoneZeroCentreAndAChildNodeAtItsObjects) {
  scene::GAME_OBJECT* speaker = MakeObject("speaker", 1, vec3_t(4, 5, 6));
  (void)speaker->SetBoneCenter(0, vec3_t(1, 0, 0));
  speaker->UpdateBones(2);
  auto* emitter = new scene::LINK;
  speaker->Attach(emitter);
  scene::GAME_OBJECT* boneless = MakeObject("boneless", 0);
  const struct {
    const scene::LINK* owner;
    vec3_t position;
  } rows[] = {{speaker, {5, 5, 6}}, {emitter, {5, 5, 6}}, {boneless, {0, 0, 0}}};
  for (const auto& row : rows) {
    const vec3_t position = host->OwnerPosition(row.owner);
    EXPECT_EQ(position.x, row.position.x);
    EXPECT_EQ(position.y, row.position.y);
    EXPECT_EQ(position.z, row.position.z);
  }
  delete speaker;
  delete boneless;
}

TEST_F(SceneSoundHostTest, ASoundEndReachesItsOwnerAsEmSound) {
  scene::GAME_OBJECT* speaker = MakeObject("speaker");
  Scene().Add(speaker, scene::kListDynamic);
  scene::message got{};
  Spy(speaker).onEvent = [&](const scene::message& m) { got = m; };
  host->PostSoundEnd(speaker, vec3_t(1.5f, -2, 3), 77);
  Scene().DispatchMessages();
  EXPECT_EQ(got.message_id, scene::EM_SOUND);
  float x;
  std::memcpy(&x, &got.lparam, sizeof x);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(got.i[2], 77);
}

// The watchdog asks while the main thread makes, moves and deletes objects: it only
// ever reads what the main thread kept, never a node.
TEST_F(SceneSoundHostTest, TheWatchdogGetsKeptPositionsWhileTheMainThreadDeletesObjects) {
  hooks.releaseSounds = [this](const scene::LINK* const* owners, int count) { host->Forget(owners, count); };
  MakeScene();
  host = std::make_unique<game::SceneSoundHost>(Scene());
  std::atomic<const void*> owner{nullptr};
  std::atomic<bool> isDone{false};
  std::atomic<int> asked{0};
  std::thread watchdog([&] {
    while (!isDone.load()) {
      const vec3_t position = host->OwnerPosition(owner.load());
      EXPECT_TRUE(position.x == 0.0f || position.x == 8.0f) << position.x;
      asked.fetch_add(1);
    }
  });
  for (int i = 0; i < 300; ++i) {
    scene::GAME_OBJECT* object = MakeObject("noisy", 1, vec3_t(8, 0, 0));
    Scene().Add(object, scene::kListDynamic);
    EXPECT_EQ(host->OwnerPosition(object).x, 8.0f);
    owner.store(object);
    if (i % 2 == 0) {
      Scene().DeleteObjectNow(object);
    } else {
      object->Delete();
    }
    while (i < 5 && asked.load() < i) std::this_thread::yield();  // make sure they meet
  }
  isDone.store(true);
  watchdog.join();
  EXPECT_GT(asked.load(), 0);
}

}  // namespace
