// A monster's voice on a real sound manager (the loopback device): the voice kept
// while it plays the name asked for, replaced otherwise, and released with the monster.
#include <gtest/gtest.h>

#include "MonsterFixture.h"
#include "sound/SoundTestKit.h"

namespace {

using core::vec3_t;
using game::ai::MonsterAI;

// Runs the monster fixture with a real sound manager behind the context. The manager is owned here
// and reads its files from memory, while the context holds a bare pointer, so the order of setting
// up and tearing down matters.
class MonsterVoiceTest : public test::MonsterTest {
 protected:
  void SetUp() override {
    test::MonsterTest::SetUp();
    soundtest::UseQuietOpenAl();
    files.files["roar.ogg"] = soundtest::Tone(kRate, 1, kRate * 2, 300.0f);
    files.files["Roar.ogg"] = soundtest::Tone(kRate, 1, kRate * 2, 500.0f);
    manager = std::make_unique<sound::SoundManager>(files.Opener(), sound::SoundSettings{}, &host);
    ASSERT_TRUE(manager->InitLoopbackDevice(kRate));
    // Set once the device is running, and before a test spawns its monster.
    context.sound = manager.get();
  }
  // The scene goes while the manager still exists, and the context's pointer is cleared before the
  // manager dies, so the base's TearDown finds no dangling one.
  void TearDown() override {
    theScene.reset();  // the monsters release their voices first
    context.sound = nullptr;
    manager.reset();
    test::MonsterTest::TearDown();
  }
  static constexpr int kRate = 22050;
  // Declared before the manager that uses them: members are destroyed in reverse order, so the
  // files and the host outlive it.
  soundtest::MemoryFiles files;
  soundtest::RecordingHost host;
  std::unique_ptr<sound::SoundManager> manager;
};

TEST_F(MonsterVoiceTest, TheVoiceIsKeptWhileItPlaysTheNameAskedFor) {
  MonsterAI* monster = SpawnMonster("m", vec3_t(0, 0, 40));
  Frame(16);
  monster->PlayVoice(nullptr, sound::SND_GRP_MONSTERS, 1.0f);
  EXPECT_EQ(monster->voice, 0) << "no name: nothing";
  monster->PlayVoice("roar", sound::SND_GRP_MONSTERS, 1.0f);
  const int first = monster->voice;
  ASSERT_GT(first, 0);
  EXPECT_TRUE(manager->IsSourcePlaying(first));
  monster->PlayVoice("roar", sound::SND_GRP_MONSTERS, 1.0f);
  EXPECT_EQ(monster->voice, first) << "the same name still playing: kept";
  monster->PlayVoice("Roar", sound::SND_GRP_MONSTERS, 1.0f);
  EXPECT_NE(monster->voice, first) << "names compare case-sensitively";
  EXPECT_FALSE(manager->IsSourcePlaying(first)) << "the old voice stopped and released";
  const int second = monster->voice;
  // Stopped behind the monster's back: the name still matches, but the voice no longer plays, so
  // the next call has to start one rather than keep it.
  manager->StopSource(second);
  monster->PlayVoice("Roar", sound::SND_GRP_MONSTERS, 1.0f);
  EXPECT_TRUE(manager->IsSourcePlaying(monster->voice)) << "a stopped voice of that name starts again";
  monster->StopVoice();
  EXPECT_EQ(monster->voice, 0);
  monster->PlayVoice("roar", sound::SND_GRP_MONSTERS, 1.0f);
  // Copied out because the monster that holds the number is gone after the deletion.
  const int last = monster->voice;
  Scene().DeleteObjectNow(monster->owner);
  EXPECT_FALSE(manager->IsSourcePlaying(last)) << "released with the monster";
}

}  // namespace
