// The policeman's voice checked by the names he asks the sound manager for (no sound
// files: every open is recorded and refused): the ache when a hit leaves him alive, none
// when it kills him, and the shouts on about 27 of 600 attack checks.
#include <gtest/gtest.h>

#include <algorithm>

#include "PoliceFixture.h"
#include "sound/SoundTestKit.h"

namespace {

using core::vec3_t;

class PoliceVoiceTest : public test::PoliceTest {
 protected:
  void SetUp() override {
    test::PoliceTest::SetUp();
    soundtest::UseQuietOpenAl();
    manager = std::make_unique<sound::SoundManager>(
        [this](const char* name) -> std::unique_ptr<sound::SoundFile> {
          asked.push_back(name);
          return nullptr;
        },
        sound::SoundSettings{}, &host);
    ASSERT_TRUE(manager->InitLoopbackDevice(22050));
    context.sound = manager.get();
  }
  void TearDown() override {
    theScene.reset();
    context.sound = nullptr;
    manager.reset();
    test::PoliceTest::TearDown();
  }
  int Asked(const std::string& what) const {
    const auto isAsked = [&](const std::string& name) { return name.find(what) != std::string::npos; };
    return static_cast<int>(std::count_if(asked.begin(), asked.end(), isAsked));
  }
  soundtest::RecordingHost host;
  std::unique_ptr<sound::SoundManager> manager;
  std::vector<std::string> asked;
};

TEST_F(PoliceVoiceTest, HeAchesWhenAHitLeavesHimAliveAndNotWhenItKills) {
  game::ai::PoliceAI* police = SpawnPolice("p", vec3_t(-700, 0, 40));
  ASSERT_NE(police, nullptr);
  asked.clear();
  Hit(*police, 5, 10.0f, 3);
  EXPECT_EQ(Asked("01_Police_ache"), 1);
  Hit(*police, 5, 500.0f, 3);
  EXPECT_EQ(Asked("01_Police_ache"), 1) << "dead: no ache";
}

TEST_F(PoliceVoiceTest, HeShoutsOnAboutTwentySevenOfSixHundredAttackChecksWhileHeSeesTheEnemy) {
  game::ai::PoliceAI* police = SpawnPolice("p", vec3_t(-700, 0, 40));
  ASSERT_NE(police, nullptr);
  asked.clear();
  // 600 away, straight ahead: each think step checks the attack (and shouts or not), then
  // runs on (the stub walker moves nothing).
  int checks = 0;
  for (int tick = 0; tick < 600; ++tick) {
    police->aiActive = 1;
    police->StopVoice();
    Tick(police->owner);
    checks += police->seesEnemy == 1 ? 1 : 0;
  }
  const int shouts = Asked("01_police_mochi__pidora") + Asked("01_Police_zahodi_sleva") +
                     Asked("01_Police_zajac_mutant");
  ASSERT_EQ(checks, 600);
  EXPECT_GT(shouts, checks * 27 / 600 / 3) << checks;
  EXPECT_LT(shouts, checks * 27 / 600 * 3 + 3) << checks;
}

}  // namespace
