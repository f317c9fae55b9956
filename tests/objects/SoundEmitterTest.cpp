// The sound emitter on OpenAL Soft's loopback device: what its element makes of the
// source, that the first update starts it, what a clone and a failed sound do, and that
// its element comes back the same through a save and a load.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "objects/ObjectContext.h"
#include "objects/SoundEmitter.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "sound/SoundLocal.h"
#include "sound/SoundTestKit.h"

namespace {

using objects::SoundEmitter;

constexpr int kRate = 44100;

class SoundEmitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    soundtest::UseQuietOpenAl();
    files.files["hum.ogg"] = soundtest::Tone(kRate, 1, kRate / 2, 440.0f);  // 0.5 s
    manager = std::make_unique<sound::SoundManager>(files.Opener(), sound::SoundSettings{}, &host);
    ASSERT_TRUE(manager->InitLoopbackDevice(kRate));
    context.sound = manager.get();
    objects::InstallObjectContext(&context);
  }
  void TearDown() override {
    object.reset();
    objects::InstallObjectContext(nullptr);
  }
  // An emitter read from text, hanging on the test's object.
  SoundEmitter& Read(const std::string& text) {
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse(text)) << document.ErrorText();
    auto* emitter = new SoundEmitter(object.get());
    object->Attach(emitter);
    EXPECT_TRUE(emitter->LoadXml(*document.Root()));
    return *emitter;
  }
  sound::SoundSource Slot(int handle) {
    std::lock_guard<std::mutex> lock(manager->Internals().busy);
    return manager->Internals().sources[sound::HandleSlot(handle)];
  }
  std::vector<float> Render(int frameCount) {
    std::vector<int16_t> stereo(static_cast<size_t>(frameCount) * 2);
    manager->RenderLoopback(stereo.data(), frameCount);
    return soundtest::LeftChannel(stereo);
  }

  soundtest::MemoryFiles files;
  soundtest::RecordingHost host;
  std::unique_ptr<sound::SoundManager> manager;
  objects::ObjectContext context;
  std::unique_ptr<scene::GAME_OBJECT> object = std::make_unique<scene::GAME_OBJECT>();
};

TEST_F(SoundEmitterTest, ElementSetsTheSourceItMakes) {
  struct Case {
    const char* element;
    int loopDelayMs, group;
    float volume;
    bool isLooping, isPositional;
    int flags;
    const char* why;
  };
  const Case cases[] = {
      {R"(<sound_emitter sound="hum" looping="0"/>)", 0, 0, 1.0f, true, true, 8 | 16 | 2,
       "looping 0 loops without a pause"},
      {R"(<sound_emitter sound="hum" looping="250"/>)", 250, 0, 1.0f, true, true, 8 | 16 | 2, "a pause between loops"},
      {R"(<sound_emitter sound="hum"/>)", -1, 0, 1.0f, false, true, 8 | 16, "no looping attribute plays once"},
      {R"(<sound_emitter sound="hum" looping="-5"/>)", -5, 0, 1.0f, false, true, 8 | 16, "negative plays once"},
      {R"(<sound_emitter sound="hum" group="12"/>)", -1, 7, 1.0f, false, true, 8 | 16, "group 8 or more is 7"},
      {R"(<sound_emitter sound="hum" group="7"/>)", -1, 7, 1.0f, false, true, 8 | 16, "group 7 stays"},
      {R"(<sound_emitter sound="hum" group="-3"/>)", -1, 0, 1.0f, false, true, 8 | 16, "a negative group is 0"},
      {R"(<sound_emitter sound="hum" volume="-1"/>)", -1, 0, 0.0f, false, true, 8 | 16, "a negative volume is 0"},
      {R"(<sound_emitter sound="hum" volume="0.25"/>)", -1, 0, 0.25f, false, true, 8 | 16, "volume kept"},
      {R"(<sound_emitter sound="hum" volume="1e39"/>)", -1, 0, 0.0f, false, true, 8 | 16, "an endless volume is 0"},
      {R"(<sound_emitter sound="hum" global="0"/>)", -1, 0, 1.0f, false, false, 8 | 16 | 4,
       "not global plays at the listener"},
      {R"(<sound_emitter sound="hum" global="3" stream="1"/>)", -1, 0, 1.0f, false, true, 8 | 16 | 1,
       "any non-zero is on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SoundEmitter& emitter = Read(c.element);
    ASSERT_NE(emitter.source, 0);
    EXPECT_EQ(emitter.loopDelayMs, c.loopDelayMs);
    EXPECT_EQ(emitter.group, c.group);
    EXPECT_EQ(emitter.volume, c.volume);
    EXPECT_EQ(emitter.SourceFlags(), c.flags);
    const sound::SoundSource slot = Slot(emitter.source);
    EXPECT_EQ(slot.isLooping, c.isLooping);
    EXPECT_EQ(slot.isPositional, c.isPositional);
    EXPECT_EQ(slot.group, c.group);
    EXPECT_EQ(slot.owner, object.get()) << "the parent owns the sound";
    EXPECT_TRUE(emitter.isStartPending);
    emitter.Delete();
  }
}

TEST_F(SoundEmitterTest, FirstUpdateStartsTheSoundAndALoopGoesOnPastItsLength) {
  SoundEmitter& emitter = Read(R"(<sound_emitter sound="hum" looping="0" global="0"/>)");
  EXPECT_FALSE(manager->IsSourcePlaying(emitter.source)) << "made, not started";
  EXPECT_LT(soundtest::Rms(Render(kRate / 10), 0, kRate / 10), 0.01);
  scene::LINK::UpdateTree(object.get(), 10);
  EXPECT_FALSE(emitter.isStartPending);
  EXPECT_TRUE(manager->IsSourcePlaying(emitter.source));
  const std::vector<float> out = Render(kRate * 3 / 2);
  EXPECT_NEAR(soundtest::ToneFrequency(out, kRate, kRate + 20000, kRate), 440.0, 1.0)
      << "the 0.5 s sound still sounds a second later";
  emitter.Pause();
  EXPECT_FALSE(manager->IsSourcePlaying(emitter.source));
  emitter.Resume();
  EXPECT_TRUE(manager->IsSourcePlaying(emitter.source));
}

TEST_F(SoundEmitterTest, OneShotPlaysOnceAndKeepsItsSlot) {
  SoundEmitter& emitter = Read(R"(<sound_emitter sound="hum" global="0"/>)");
  scene::LINK::UpdateTree(object.get(), 10);
  const std::vector<float> out = Render(kRate);
  EXPECT_NEAR(static_cast<double>(soundtest::SoundEnd(out, 0.01f)), kRate / 2, 64.0);
  manager->Update(100);
  EXPECT_EQ(manager->SourceFileName(emitter.source), "hum") << "persistent: the slot stays";
  EXPECT_NE(emitter.SaveXML().find("looping=\"-1\""), std::string::npos);
}

TEST_F(SoundEmitterTest, NotGlobalIsHeardWhereverTheParentStands) {
  host.Place(object.get(), core::vec3_t(100000.0f, 0.0f, 0.0f));
  SoundEmitter& emitter = Read(R"(<sound_emitter sound="hum" looping="0" global="0"/>)");
  scene::LINK::UpdateTree(object.get(), 10);
  manager->Update(20);
  EXPECT_GT(soundtest::Rms(Render(kRate / 4), 0, kRate / 4), 0.1);
  EXPECT_TRUE(manager->IsSourcePlaying(emitter.source));
}

TEST_F(SoundEmitterTest, CloneAndFailedSoundAreSilentAndPauseWithoutASourceDoesNothing) {
  SoundEmitter& playing = Read(R"(<sound_emitter sound="hum" looping="0" group="3" global="0"/>)");
  scene::LINK::UpdateTree(object.get(), 10);
  std::unique_ptr<scene::LINK> clone(playing.Clone());
  auto& copy = static_cast<SoundEmitter&>(*clone);
  EXPECT_EQ(copy.source, 0);
  EXPECT_EQ(copy.group, 0) << "a clone takes the defaults";
  EXPECT_EQ(copy.SaveXML().find("sound="), std::string::npos);
  SoundEmitter& missing = Read(R"(<sound_emitter sound="nothing" looping="0"/>)");
  EXPECT_EQ(missing.source, 0);
  EXPECT_FALSE(missing.isStartPending);
  EXPECT_EQ(missing.SaveXML().find("sound="), std::string::npos);
  for (SoundEmitter* silent : {&copy, &missing}) {
    silent->Pause();
    silent->Update(20);
    EXPECT_TRUE(manager->IsSourcePlaying(playing.source)) << "another emitter's sound is left alone";
    silent->Resume();
  }
  clone.reset();
  EXPECT_TRUE(manager->IsSourcePlaying(playing.source)) << "a clone's end frees nobody's slot";
}

TEST_F(SoundEmitterTest, SaveLoadAndSaveAgainAreIdentical) {
  const SoundEmitter& first =
      Read(R"(<sound_emitter parent_bone_id="2" sound="hum" looping="40" global="0" stream="1" group="5" volume="0.5"/>)");
  const std::string saved = first.SaveXML();
  EXPECT_EQ(saved,
            "<sound_emitter parent_bone_id=\"2\" looping=\"40\" global=\"0\" stream=\"1\" group=\"5\" "
            "volume=\"0.500000\" sound=\"hum\" />\n\r");
  const SoundEmitter& second = Read(saved.substr(0, saved.size() - 2));
  EXPECT_NE(second.source, first.source) << "a fresh source";
  EXPECT_EQ(second.SaveXML(), saved);
}

TEST_F(SoundEmitterTest, DeletedEmitterFreesItsSlotButNotOneAnotherOwnerTookSince) {
  SoundEmitter& emitter = Read(R"(<sound_emitter sound="hum" looping="0"/>)");
  const int handle = emitter.source;
  emitter.Delete();
  EXPECT_EQ(manager->SourceFileName(handle), "");
  SoundEmitter& released = Read(R"(<sound_emitter sound="hum" looping="0"/>)");
  manager->ReleaseByOwner(object.get());  // what the scene does before the object goes
  int other = 0;
  const int reused = manager->CreateSource(&other, "hum", 0, sound::SND_PERSISTENT, -1, {});
  ASSERT_EQ(sound::HandleSlot(reused), sound::HandleSlot(released.source)) << "the freed slot is taken again";
  released.Delete();
  EXPECT_EQ(manager->SourceFileName(reused), "hum");
}

}  // namespace
