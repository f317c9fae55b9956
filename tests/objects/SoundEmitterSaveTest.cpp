// The sound emitter through the scene's own save entry points, on the loopback device:
// a level's looping hum is heard, the game is saved and loaded again, and the hum comes
// back from the loaded emitter (started again at its first update) while the old
// source is gone; the scene saved again writes the same document.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objects/ObjectContext.h"
#include "objects/SoundEmitter.h"
#include "scene/SceneFileFixture.h"
#include "sound/SoundLocal.h"
#include "sound/SoundTestKit.h"
#include "sound/WaveFile.h"

namespace {

constexpr int kRate = 44100;

class SoundEmitterSaveTest : public test::SceneFileTest {
 protected:
  void SetUp() override {
    soundtest::UseQuietOpenAl();
    files.files["hum.ogg"] = soundtest::Tone(kRate, 1, kRate, 440.0f);  // one second
    manager = std::make_unique<sound::SoundManager>(files.Opener(), sound::SoundSettings{}, &host);
    ASSERT_TRUE(manager->InitLoopbackDevice(kRate));
    SceneFileTest::SetUp();
    // As main wires them: the scene releases a deleted chain's sounds, saves are allowed.
    hooks.releaseSounds = [this](const scene::LINK* const* owners, int ownerCount) {
      const std::vector<sound::SoundOwner> soundOwners(owners, owners + ownerCount);
      manager->ReleaseByOwners(soundOwners.data(), ownerCount);
    };
    hooks.isSaveEnabled = [] { return true; };
    MakeScene();
    objects::RegisterSoundEmitterKind(services);
    context.sound = manager.get();
    objects::InstallObjectContext(&context);
  }
  void TearDown() override {
    theScene.reset();
    objects::InstallObjectContext(nullptr);
    SceneFileTest::TearDown();
  }
  // The amplitude of the hum in the next quarter second of the mix.
  double HumAmplitude() {
    std::vector<int16_t> stereo(kRate / 2);
    manager->RenderLoopback(stereo.data(), kRate / 4);
    const std::vector<float> left = soundtest::LeftChannel(stereo);
    return soundtest::ToneAmplitude(left, 0, left.size(), 440.0, kRate);
  }
  objects::SoundEmitter* Emitter() {
    scene::GAME_OBJECT* const speaker = Find("speaker");
    return speaker ? static_cast<objects::SoundEmitter*>(speaker->GetChild()) : nullptr;
  }

  soundtest::MemoryFiles files;
  soundtest::RecordingHost host;
  std::unique_ptr<sound::SoundManager> manager;
  objects::ObjectContext context;
};

TEST_F(SoundEmitterSaveTest, TheLoopComesBackAfterASaveAndALoad) {
  Scene().LoadLevelFromText("<scene><dynamic_objects>" +
                            test::ObjectXml("name=\"speaker\"", 0.0f,
                                            R"(<sound_emitter sound="hum" looping="0" global="0" group="2"/>)") +
                            "</dynamic_objects></scene>");
  Scene().DispatchMessages();
  ASSERT_NE(Emitter(), nullptr);
  const int firstSource = Emitter()->source;
  ASSERT_NE(firstSource, 0);
  EXPECT_LT(HumAmplitude(), 0.01) << "silent until the first update";
  scene::LINK::UpdateTree(Find("speaker"), 100);
  EXPECT_GT(HumAmplitude(), 0.1);

  ASSERT_TRUE(Scene().SaveGame(scene::kQuickSaveSlot));
  const std::string saved = Scene().WriteSceneXml();
  EXPECT_NE(saved.find(R"(sound="hum")"), std::string::npos) << saved;
  // As the quick-load key does: the load message clears the scene, then loads the file.
  Scene().QuickLoad();
  Scene().DispatchMessages();
  Scene().DispatchMessages();
  ASSERT_NE(Emitter(), nullptr);
  EXPECT_TRUE(Emitter()->isStartPending) << "a loaded emitter starts at its first update";
  EXPECT_EQ(manager->SourceFileName(Emitter()->source), "hum");
  if (Emitter()->source != firstSource) {
    EXPECT_EQ(manager->SourceFileName(firstSource), "") << "the old emitter's source went with its object";
  }
  EXPECT_LT(HumAmplitude(), 0.01) << "the old sound stopped with the old level";
  scene::LINK::UpdateTree(Find("speaker"), 200);
  EXPECT_GT(HumAmplitude(), 0.1) << "the loop is back";
  EXPECT_EQ(Scene().WriteSceneXml(), saved) << "saved again, the same document";
}

}  // namespace
